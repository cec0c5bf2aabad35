// EncodeTexts on each control: outside text sent through every property but DHTML, in every
// view or style, classic and accessible, comes out neither raw nor live. The markup is read as a
// browser tokenises it: any tag, attribute or script address the page did not ask for fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hx/listview.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"
#include "hx/treeview.h"

namespace {

using hx::Variant;

const std::string kMarkupPayload = "\"'<x>";
const std::string kScriptPayload = "javascript:alert(1)";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The five references the controls write, decoded, as a browser reads an attribute value.
std::string Decoded(std::string_view value) {
  std::string out;
  for (std::size_t at = 0; at < value.size(); ++at) {
    bool replaced = false;
    for (const auto& [reference, c] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                       {"&lt;", '<'},
                                       {"&gt;", '>'},
                                       {"&quot;", '"'},
                                       {"&#39;", '\''}}) {
      if (value.substr(at, reference.size()) == reference) {
        out += c;
        at += reference.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += value[at];
  }
  return out;
}

// Whether a browser follows the address without running anything: relative, or http, https or
// mailto. Leading blanks and controls and every tab and line break are dropped first.
bool IsPlainAddress(std::string_view address) {
  std::string cleaned;
  for (const char c : address) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (cleaned.empty() && static_cast<unsigned char>(c) <= ' ') continue;
    cleaned += c;
  }
  const std::size_t colon = cleaned.find(':');
  if (colon == std::string::npos || cleaned.find_first_of("/?#") < colon) return true;
  const std::string scheme = Lower(cleaned.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// What is wrong with the markup, one line per fault: an element or attribute none of the three
// controls writes, an address attribute whose value runs a script, the payload as it was sent.
std::vector<std::string> Faults(const std::string& markup, const std::string& payload) {
  static const std::set<std::string> elements = {"table", "tr", "td", "th",   "a",    "img",
                                                 "font",  "b",  "br", "nobr", "span", "nav"};
  static const std::set<std::string> attributes = {
      "class",      "href",         "src",           "alt",          "title",       "target",
      "width",      "height",       "border",        "cellpadding",  "cellspacing", "bordercolor",
      "bgcolor",    "color",        "align",         "valign",       "nowrap",      "style",
      "background", "name",         "abbr",          "scope",        "role",        "aria-label",
      "aria-sort",  "aria-current", "aria-expanded", "aria-disabled"};
  std::vector<std::string> faults;
  // A text without markup characters is the same escaped: only its place can make it live.
  const bool markupPayload = payload.find_first_of("\"'<>&") != std::string::npos;
  if (markupPayload && markup.find(payload) != std::string::npos) {
    faults.push_back("the payload raw");
  }
  std::size_t at = 0;
  while ((at = markup.find('<', at)) != std::string::npos) {
    ++at;
    if (at < markup.size() && markup[at] == '/') ++at;
    std::size_t end = at;
    while (end < markup.size() && std::isalpha(static_cast<unsigned char>(markup[end]))) ++end;
    if (end == at) continue;  // "<" in text, as in the calendar's arrows
    const std::string element = Lower(markup.substr(at, end - at));
    if (!elements.contains(element)) faults.push_back("element <" + element + ">");
    at = end;
    // The attributes, as the tokeniser splits them, up to the tag's ">".
    while (at < markup.size() && markup[at] != '>') {
      if (std::isspace(static_cast<unsigned char>(markup[at])) || markup[at] == '/') {
        ++at;
        continue;
      }
      const std::size_t nameStart = at;
      while (at < markup.size() && !std::isspace(static_cast<unsigned char>(markup[at])) &&
             markup[at] != '=' && markup[at] != '>' && markup[at] != '/') {
        ++at;
      }
      const std::string name = Lower(markup.substr(nameStart, at - nameStart));
      std::string value;
      if (at < markup.size() && markup[at] == '=') {
        ++at;
        if (at < markup.size() && (markup[at] == '"' || markup[at] == '\'')) {
          const std::size_t close = markup.find(markup[at], at + 1);
          value = markup.substr(at + 1, close - at - 1);
          at = close == std::string::npos ? markup.size() : close + 1;
        } else {
          const std::size_t valueStart = at;
          while (at < markup.size() && !std::isspace(static_cast<unsigned char>(markup[at])) &&
                 markup[at] != '>') {
            ++at;
          }
          value = markup.substr(valueStart, at - valueStart);
        }
      }
      if (!attributes.contains(name)) faults.push_back("attribute " + name + " on " + element);
      if (name == "href" && !IsPlainAddress(Decoded(value))) {
        faults.push_back("a script address: " + value);
      }
    }
  }
  return faults;
}

// Every fault of every markup, each with where it was found.
class EncodeTexts : public ::testing::Test {
 protected:
  void Check(const std::string& markup, const std::string& payload, const std::string& where) {
    for (const std::string& fault : Faults(markup, payload))
      ADD_FAILURE() << where << ": " << fault;
    ++checked;
  }

  int checked = 0;
};

// The scanner itself: the payload through a control that does not encode is found, both ways.
TEST_F(EncodeTexts, TheScanFindsWhatAControlWithoutItWrites) {
  auto context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView view;
  view.OnStartPage(context);
  view.ListItems()->Add(Variant::Missing(), Variant::Missing(), kMarkupPayload);
  EXPECT_EQ(Faults(view.ViewSource(), kMarkupPayload),
            (std::vector<std::string>{"the payload raw", "element <x>"}));
  view.ListItems()->Item(Variant(1))->Text("files");
  view.ListItems()->Item(Variant(1))->URL(kScriptPayload);
  EXPECT_EQ(Faults(view.ViewSource(), kScriptPayload),
            (std::vector<std::string>{"a script address: " + kScriptPayload}));
  view.ListItems()->Item(Variant(1))->ToolTipText(kMarkupPayload);
  EXPECT_FALSE(Faults(view.ViewSource(), kMarkupPayload).empty());
  EXPECT_EQ(Faults("<A HREF=\"x\" 'onclick=\"y\">", "z"),
            (std::vector<std::string>{"attribute 'onclick on a"}));
  EXPECT_EQ(Faults("<A HREF=\" \tJava\nScript:x\"><A HREF=\"a.asp?javascript:x\">", "z"),
            (std::vector<std::string>{"a script address:  \tJava\nScript:x"}));
}

TEST_F(EncodeTexts, ListView) {
  for (const std::string& payload : {kMarkupPayload, kScriptPayload}) {
    for (int viewNumber = 0; viewNumber < 4; ++viewNumber) {
      for (const bool accessible : {false, true}) {
        auto context = std::make_shared<hx::MemoryContext>();
        context->request->url = "/app/files.asp";
        hx::ASPListView view;
        view.OnStartPage(context);
        view.EncodeTexts(true);
        view.AccessibleMarkup(accessible);
        view.View(static_cast<hx::lvwASPListView>(viewNumber));
        view.ImagePath(payload);
        view.Picture(payload);
        view.Class(payload);
        view.BackColor(payload);
        view.StateName(payload);
        view.QueryString(payload);
        view.AllowSorting(true);
        view.AllowPaging(true);
        view.PageSize(2);
        view.Sorted(true);
        for (int k = 0; k < 2; ++k) {
          const Variant text(payload);
          const auto header = view.ColumnHeaders()->Add(Variant::Missing(), text, text);
          header->Icon(payload);
        }
        for (int i = 0; i < 3; ++i) {
          const Variant text(payload);
          const auto item =
              view.ListItems()->Add(Variant::Missing(), text, text, text, text, text, text, text);
          item->ForeColor(payload);
          item->Bold(true);
          item->Ghosted(i == 1);
          const auto subItem =
              item->ListSubItems()->Add(Variant::Missing(), text, text, text, text);
          subItem->ForeColor(payload);
        }
        const std::string where = "View " + std::to_string(viewNumber) +
                                  (accessible ? " accessible" : "") + ", payload " + payload;
        Check(view.ViewSource(), payload, where);
        // The pager's second page, its links and the header's with the list's state.
        context->request->query = {{payload + "Page", "2"}};
        Check(view.ViewSource(), payload, where + ", page 2");
      }
    }
  }
  EXPECT_EQ(checked, 32);
}

TEST_F(EncodeTexts, TreeView) {
  for (const std::string& payload : {kMarkupPayload, kScriptPayload}) {
    for (std::int32_t style = 0; style < 8; ++style) {
      for (const bool accessible : {false, true}) {
        auto context = std::make_shared<hx::MemoryContext>();
        context->request->url = "/app/tree.asp";
        hx::ASPTreeView tree;
        tree.OnStartPage(context);
        tree.EncodeTexts(true);
        tree.AccessibleMarkup(accessible);
        tree.Style(style);
        tree.LineStyle(hx::tvwRootLines);
        tree.AutoScrolling(true);
        tree.ImagePath(payload);
        tree.Class(payload);
        tree.QueryString(payload);
        tree.PathSeparator(payload);
        const auto nodes = tree.Nodes();
        const Variant text(payload);
        const Variant none = Variant::Missing();
        const Variant child(hx::tvwChild);
        // A root with a child and a grandchild, the child with a link of its own, and a root
        // alone: toggle links, node links, pictures and tree lines.
        const auto root = nodes->Add(none, none, Variant(payload + "1"), text, text, text);
        const auto middle = nodes->Add(Variant(payload + "1"), child, Variant(payload + "2"), text,
                                       text, text, text, text, text);
        nodes->Add(Variant(payload + "2"), child, Variant(payload + "3"), text, text, text, text,
                   text, text);
        nodes->Add(none, none, Variant(payload + "4"), text, text, text, none, none, text);
        for (const auto& node : {root, middle}) {
          node->ForeColor(payload);
          node->Bold(true);
          node->ToolTipText(payload);
        }
        context->request->query = {{"sNode", payload + "2"}, {"Exp", "Y"}};
        const std::string where = "Style " + std::to_string(style) +
                                  (accessible ? " accessible" : "") + ", payload " + payload;
        Check(tree.ViewSource(), payload, where);
      }
    }
  }
  EXPECT_EQ(checked, 32);
}

TEST_F(EncodeTexts, MonthView) {
  hx::SetTodaySource([] { return hx::Date::FromYmd(1999, 9, 15); });
  for (const std::string& payload : {kMarkupPayload, kScriptPayload}) {
    for (const bool accessible : {false, true}) {
      auto context = std::make_shared<hx::MemoryContext>();
      context->request->url = "/app/calendar.asp";
      hx::ASPMonthView calendar;
      calendar.OnStartPage(context);
      calendar.EncodeTexts(true);
      calendar.AccessibleMarkup(accessible);
      calendar.RedirectURL(payload);
      calendar.RedirectTarget(payload);
      calendar.Class(payload);
      calendar.TrailingForeColor(payload);
      calendar.TitleForeColor(payload);
      calendar.TitleBackColor(payload);
      calendar.MonthBackColor(payload);
      calendar.QueryString(payload);
      for (const char* date : {"9/7/1999", "9/15/1999"}) {
        const auto day = calendar.Days()->Add(Variant(date));
        day->Marked(true);
        day->URL(payload);
        day->Class(payload);
        day->ToolTipText(payload);
      }
      Check(calendar.ViewSource(), payload,
            std::string(accessible ? "accessible" : "classic") + ", payload " + payload);
    }
  }
  hx::SetTodaySource(nullptr);
  EXPECT_EQ(checked, 4);
}

// Sorting reads the values as set: escaped, "'" would sort before "&".
TEST_F(EncodeTexts, SortingUsesTheTextsAsSet) {
  auto context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView view;
  view.OnStartPage(context);
  view.EncodeTexts(true);
  for (const char* text : {"'b", "<c", "&a"}) {
    view.ListItems()->Add(Variant::Missing(), Variant::Missing(), text);
  }
  view.Sorted(true);
  const std::string markup = view.ViewSource();
  const std::size_t ampersand = markup.find("&amp;a");
  const std::size_t apostrophe = markup.find("&#39;b");
  const std::size_t less = markup.find("&lt;c");
  ASSERT_NE(less, std::string::npos);
  EXPECT_LT(ampersand, apostrophe);
  EXPECT_LT(apostrophe, less);
}

}  // namespace
