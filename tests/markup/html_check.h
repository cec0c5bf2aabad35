#pragma once

// A strict reader of the modern markup, for the structural tests: it builds the element tree and
// records every fault against HTML5 as the controls use it (an element outside the few the
// controls write, one left open or closed out of order, a presentational attribute, a style
// attribute holding anything but custom properties, a misplaced element, a bare "&").

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace markuptest {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  const Element* parent = nullptr;
  std::string text;  // the text of the element and its descendants

  bool Has(const std::string& attribute) const { return attributes.count(attribute) > 0; }
  std::string Attribute(const std::string& attribute) const {
    const auto found = attributes.find(attribute);
    return found == attributes.end() ? std::string() : found->second;
  }
  bool HasClass(const std::string& hook) const {
    const std::string classes = " " + Attribute("class") + " ";
    return classes.find(" " + hook + " ") != std::string::npos;
  }
  // Every descendant element of that name, in document order.
  std::vector<const Element*> All(const std::string& of) const {
    std::vector<const Element*> found;
    const std::function<void(const Element&)> walk = [&](const Element& element) {
      for (const auto& child : element.children) {
        if (child->name == of) found.push_back(child.get());
        walk(*child);
      }
    };
    walk(*this);
    return found;
  }
};

struct Document {
  Element root;
  std::vector<std::string> faults;
};

namespace detail {

inline const std::set<std::string, std::less<>> kElements = {
    "a", "b",    "caption", "col",   "colgroup", "div", "figcaption", "figure", "img", "li", "nav",
    "p", "span", "table",   "tbody", "td",       "th",  "thead",      "time",   "tr",  "ul"};
inline const std::set<std::string, std::less<>> kVoid = {"img", "col"};
// The attributes the modern markup may write; the presentational ones (align, bgcolor, border,
// cellpadding, nowrap, color, a width on anything but an image...) are none of them.
inline const std::set<std::string, std::less<>> kAttributes = {
    "class", "style",      "href",      "target",       "title",         "alt",
    "src",   "width",      "height",    "scope",        "abbr",          "datetime",
    "dir",   "aria-label", "aria-sort", "aria-current", "aria-disabled", "aria-hidden"};
// Where an element may stand: the names of the parents it allows.
inline const std::map<std::string, std::set<std::string>, std::less<>> kParents = {
    {"caption", {"table"}}, {"colgroup", {"table"}},    {"col", {"colgroup"}}, {"thead", {"table"}},
    {"tbody", {"table"}},   {"tr", {"thead", "tbody"}}, {"th", {"tr"}},        {"td", {"tr"}},
    {"li", {"ul"}},         {"figcaption", {"figure"}}};

inline void CheckAttributes(Document& document, const Element& element) {
  static const std::regex customProperties(
      R"(--hx-[a-z-]+: [^;"<>&]+(; --hx-[a-z-]+: [^;"<>&]+)*)");
  for (const auto& [name, value] : element.attributes) {
    if (!kAttributes.count(name))
      document.faults.push_back("attribute " + name + " on " + element.name);
    if ((name == "width" || name == "height") && element.name != "img") {
      document.faults.push_back("presentational " + name + " on " + element.name);
    }
    if (name == "style" && !std::regex_match(value, customProperties)) {
      document.faults.push_back("style beyond custom properties: " + value);
    }
  }
  if (element.name == "th" && element.Attribute("scope") != "col") {
    document.faults.push_back("th without scope=col");
  }
  if (element.name == "img" && !element.Has("alt")) document.faults.push_back("img without alt");
  if (element.name == "time" &&
      !std::regex_match(element.Attribute("datetime"), std::regex(R"(\d{4}-\d{2}-\d{2})"))) {
    document.faults.push_back("time datetime " + element.Attribute("datetime"));
  }
  const auto parents = kParents.find(element.name);
  if (parents != kParents.end() && !parents->second.count(element.parent->name)) {
    document.faults.push_back(element.name + " inside " + element.parent->name);
  }
  for (const Element* up = element.parent; element.name == "a" && up; up = up->parent) {
    if (up->name == "a") document.faults.push_back("a inside a");
  }
}

// Whether `text` starts with a character reference: "&name;", "&#123;" or "&#x1F;".
inline bool IsReference(std::string_view text) {
  static const std::regex reference(R"(&([a-zA-Z]+|#[0-9]+|#x[0-9a-fA-F]+);)");
  const std::string head(text.substr(0, 40));
  return std::regex_search(head, reference, std::regex_constants::match_continuous);
}

}  // namespace detail

// Reads the markup; faults name what is wrong.
inline Document Parse(std::string_view markup) {
  Document document;
  document.root.name = "#root";
  std::vector<Element*> open{&document.root};
  const auto addText = [&](std::string_view text) {
    for (std::size_t at = text.find('&'); at != std::string_view::npos;
         at = text.find('&', at + 1)) {
      if (!detail::IsReference(text.substr(at))) document.faults.push_back("bare & in text");
    }
    for (Element* element : open) element->text += text;
  };
  std::size_t at = 0;
  while (at < markup.size()) {
    const std::size_t tag = markup.find('<', at);
    addText(markup.substr(at, tag == std::string_view::npos ? std::string_view::npos : tag - at));
    if (tag == std::string_view::npos) break;
    const std::size_t end = markup.find('>', tag);
    if (end == std::string_view::npos) {
      document.faults.push_back("unclosed tag");
      break;
    }
    std::string_view inside = markup.substr(tag + 1, end - tag - 1);
    at = end + 1;
    if (!inside.empty() && inside.front() == '/') {
      const std::string name(inside.substr(1));
      if (open.size() < 2 || open.back()->name != name) {
        document.faults.push_back("</" + name + "> closes " + open.back()->name);
        continue;
      }
      open.pop_back();
      continue;
    }
    auto element = std::make_unique<Element>();
    const std::size_t nameEnd = std::min(inside.find(' '), inside.size());
    element->name = std::string(inside.substr(0, nameEnd));
    if (!detail::kElements.count(element->name)) {
      document.faults.push_back("element " + element->name);
    }
    static const std::regex attribute(R"re(\s+([a-z-]+)(="([^"]*)")?)re");
    const std::string rest(inside.substr(nameEnd));
    std::size_t consumed = 0;
    for (std::sregex_iterator it(rest.begin(), rest.end(), attribute), last; it != last; ++it) {
      if (static_cast<std::size_t>(it->position()) != consumed) break;
      consumed += static_cast<std::size_t>(it->length());
      const std::string value = (*it)[3];
      if (value.find_first_of("<>") != std::string::npos) {
        document.faults.push_back("unescaped < or > in an attribute");
      }
      if (!element->attributes.emplace((*it)[1], value).second) {
        document.faults.push_back("attribute " + std::string((*it)[1]) + " twice");
      }
    }
    if (consumed != rest.size()) document.faults.push_back("unreadable attributes: " + rest);
    element->parent = open.back();
    detail::CheckAttributes(document, *element);
    Element* added = element.get();
    open.back()->children.push_back(std::move(element));
    if (!detail::kVoid.count(added->name)) open.push_back(added);
  }
  for (std::size_t i = 1; i < open.size(); ++i)
    document.faults.push_back(open[i]->name + " left open");
  return document;
}

// The document, after checking that it has no fault.
inline Document Checked(std::string_view markup) {
  Document document = Parse(markup);
  EXPECT_EQ(document.faults, std::vector<std::string>()) << markup;
  return document;
}

}  // namespace markuptest
