// The modern markup, read as a browser would rather than against golden pieces: every style
// under both line styles parsed into elements, checked for HTML5 elements and attributes only,
// every element closed, the lists nested as the nodes are, every toggle named by its content,
// the selected node marked, and page colours reaching a style attribute only when they are
// colours. Texts are escaped by default in this markup.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tree_test_support.h"

namespace {

using treetest::Build;
using treetest::Page;

// One element of the parsed markup.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<Element*> children;  // texts too, as elements named #text
  Element* parent = nullptr;
  std::string text;  // of a #text
};

// Parses the markup the tree writes into elements, failing the test on anything a browser
// would have to repair: an unknown element, an unquoted or upper-case attribute, a closing tag
// that does not close the innermost open element, an element left open.
class Document {
 public:
  explicit Document(const std::string& markup) {
    root_.name = "#root";
    Element* current = &root_;
    std::size_t at = 0;
    while (at < markup.size()) {
      const std::size_t tag = markup.find('<', at);
      if (tag != at) AddText(markup.substr(at, tag - at), current);
      if (tag == std::string::npos) break;
      const std::size_t end = markup.find('>', tag);
      if (end == std::string::npos) {
        ADD_FAILURE() << "unterminated tag at " << tag;
        break;
      }
      const std::string inside = markup.substr(tag + 1, end - tag - 1);
      at = end + 1;
      if (inside.starts_with("/")) {
        const std::string name = inside.substr(1);
        EXPECT_EQ(name, current->name) << "misnested </" << name << "> at " << tag;
        if (current->parent) current = current->parent;
        continue;
      }
      Element* element = Open(inside, current);
      if (element->name != "img") current = element;
    }
    EXPECT_EQ(current, &root_) << "left open: <" << current->name << ">";
  }

  const Element& Root() const { return root_; }

  template <class Visit>
  void Each(Visit visit) const {
    Walk(root_, visit);
  }

 private:
  Element* Open(const std::string& inside, Element* parent) {
    static const std::set<std::string> kElements = {"nav", "ul", "li", "a", "img", "span", "b"};
    static const std::set<std::string> kAttributes = {
        "class", "href",   "id",  "aria-label", "aria-expanded", "aria-current", "src",
        "width", "height", "alt", "title",      "target",        "style"};
    elements_.emplace_back();
    Element& element = elements_.back();
    std::istringstream parts(inside);
    parts >> element.name;
    EXPECT_TRUE(kElements.contains(element.name)) << "element <" << element.name << ">";
    std::size_t at = element.name.size();
    while (true) {
      at = inside.find_first_not_of(' ', at);
      if (at == std::string::npos) break;
      const std::size_t equals = inside.find('=', at);
      const std::string name = inside.substr(at, equals - at);
      EXPECT_TRUE(kAttributes.contains(name)) << "attribute " << name << " on " << element.name;
      EXPECT_FALSE(element.attributes.contains(name)) << "repeated " << name;
      if (equals == std::string::npos || equals + 1 >= inside.size() || inside[equals + 1] != '"') {
        ADD_FAILURE() << "attribute " << name << " not quoted in <" << inside << ">";
        break;
      }
      const std::size_t close = inside.find('"', equals + 2);
      element.attributes[name] = inside.substr(equals + 2, close - equals - 2);
      at = close + 1;
    }
    element.parent = parent;
    parent->children.push_back(&element);
    return &element;
  }

  void AddText(std::string text, Element* parent) {
    elements_.emplace_back();
    elements_.back().name = "#text";
    elements_.back().text = std::move(text);
    elements_.back().parent = parent;
    parent->children.push_back(&elements_.back());
  }

  template <class Visit>
  static void Walk(const Element& element, Visit& visit) {
    for (const Element* child : element.children) {
      visit(*child);
      Walk(*child, visit);
    }
  }

  Element root_;
  std::deque<Element> elements_;  // stable addresses
};

bool HasClass(const Element& element, const std::string& name) {
  const auto found = element.attributes.find("class");
  if (found == element.attributes.end()) return false;
  std::istringstream classes(found->second);
  std::string each;
  while (classes >> each) {
    if (each == name) return true;
  }
  return false;
}

// What a reader gets from an element: its text and the ALT of its images, nested ones included.
std::string Content(const Element& element) {
  std::string content = element.text;
  for (const Element* child : element.children) {
    content += child->name == "img" ? child->attributes.at("alt") : Content(*child);
  }
  return content;
}

std::string LastWord(const std::string& shown);

// The node an item stands for: its text is the last word it shows outside its own list.
std::string NodeOf(const Element& item) {
  std::string shown;
  for (const Element* child : item.children) {
    if (child->name != "ul") shown += " " + Content(*child);
  }
  return LastWord(shown);
}

std::string LastWord(const std::string& shown) {
  std::istringstream words(shown);
  std::string last;
  for (std::string word; words >> word;) last = word;
  return last;
}

// A open with A1 (open: A1a, A1b) and A2; B closed with B1; C a leaf. Texts are the keys in
// capitals, so that an item's last word names its node.
void BuildExample(Page& page) {
  Build(page.Nodes(), {{"", "a", "A"},
                       {"a", "a1", "A1"},
                       {"a1", "a1a", "A1A"},
                       {"a1", "a1b", "A1B"},
                       {"a", "a2", "A2"},
                       {"", "b", "B"},
                       {"b", "b1", "B1"},
                       {"", "c", "C"}});
  page.Nodes().Item("a")->Image("folder.svg");
  page.Nodes().Item("a")->ExpandedImage("open.svg");
  page.Nodes().Item("a1b")->Image("file.svg");
  page.Nodes().Item("a1b")->ToolTipText("tip");
  page.Nodes().Item("a2")->URL("a2.asp");
  page.Nodes().Item("b")->Image("folder.svg");
  page.Nodes().Item("c")->URL("c.asp");
  page.Nodes().Item("c")->Bold(true);
}

// The shown nodes' parents, child first, in document order: what the nesting must give.
const std::vector<std::pair<std::string, std::string>> kShownParents = {
    {"A", ""}, {"A1", "A"}, {"A1A", "A1"}, {"A1B", "A1"}, {"A2", "A"}, {"B", ""}, {"C", ""}};

std::string Markup(Page& page) {
  page.tree.Show();
  std::string all;
  for (const std::string& piece : page.Writes()) all += piece;
  return all;
}

TEST(TreeModern, EveryStyleAndLineStyleIsValidNestedAndNamed) {
  for (std::int32_t style = hx::tvwTextOnly; style <= hx::tvwTreelinesPlusMinusPictureText;
       ++style) {
    for (const std::int32_t lineStyle : {hx::tvwTreeLines, hx::tvwRootLines}) {
      SCOPED_TRACE("style " + std::to_string(style) + " line style " + std::to_string(lineStyle));
      Page page({{"sNode", "a1"}, {"Exp", "Y"}});
      BuildExample(page);
      page.tree.Markup(hx::hxModern);
      page.tree.Style(style);
      page.tree.LineStyle(lineStyle);
      const Document document(Markup(page));

      // The wrapper: a named landmark holding one list, its classes naming the style's parts.
      ASSERT_EQ(document.Root().children.size(), 1u);
      const Element& nav = *document.Root().children.front();
      EXPECT_EQ(nav.name, "nav");
      EXPECT_EQ(nav.attributes.at("aria-label"), "Tree");
      EXPECT_TRUE(HasClass(nav, "hx-tree"));
      EXPECT_TRUE(HasClass(nav, "hx-style-" + std::to_string(style)));
      EXPECT_EQ(HasClass(nav, "hx-pictures"), (style & 1) != 0);
      EXPECT_EQ(HasClass(nav, "hx-plus"), (style & 2) != 0);
      EXPECT_EQ(HasClass(nav, "hx-lines"), (style & 4) != 0);
      const bool rootLines = page.Fields().effectiveLineStyle == hx::tvwRootLines;
      EXPECT_EQ(HasClass(nav, "hx-rootlines"), rootLines);
      EXPECT_EQ(HasClass(nav, "hx-treelines"), !rootLines);

      std::vector<std::pair<std::string, std::string>> parents;
      std::vector<std::string> toggles;
      std::vector<std::string> current;
      int pictures = 0;
      document.Each([&](const Element& e) {
        // Lists hold items only, items stand in lists, links hold no links.
        if (e.name == "ul") {
          EXPECT_TRUE(e.parent->name == "nav" || e.parent->name == "li");
        }
        if (e.name == "li") {
          EXPECT_EQ(e.parent->name, "ul");
          const Element* outer = e.parent->parent;
          parents.emplace_back(NodeOf(e), outer->name == "li" ? NodeOf(*outer) : "");
        }
        if (e.name == "a") {
          for (const Element* up = e.parent; up; up = up->parent) EXPECT_NE(up->name, "a");
          EXPECT_FALSE(e.attributes.at("href").empty());
        }
        if (e.name == "img") {
          ++pictures;
          EXPECT_EQ(e.attributes.at("width"), "16");
          EXPECT_EQ(e.attributes.at("height"), "16");
          EXPECT_TRUE(e.attributes.contains("alt"));
        }
        if (e.attributes.contains("aria-expanded")) {
          EXPECT_EQ(e.name, "a");
          const std::string name = Content(e);
          toggles.push_back(name);
          const std::string& expanded = e.attributes.at("aria-expanded");
          EXPECT_TRUE(expanded == "true" ? name.starts_with("Close ") : name.starts_with("Open "))
              << name;
        }
        if (e.attributes.contains("aria-current")) {
          EXPECT_TRUE(HasClass(e, "hx-selected"));
          current.push_back(Content(e));
        }
      });
      EXPECT_EQ(parents, kShownParents);
      // Every shown parent has one toggle, named by its content: the words and its text.
      std::sort(toggles.begin(), toggles.end());
      EXPECT_EQ(toggles, (std::vector<std::string>{"Close A", "Close A1", "Open B"}));
      ASSERT_EQ(current.size(), 1u);
      EXPECT_EQ(LastWord(current.front()), "A1");
      // The picture styles draw A (open: its ExpandedImage), A1B and B.
      EXPECT_EQ(pictures, (style & 1) != 0 ? 3 : 0);
    }
  }
}

TEST(TreeModern, TogglesAndLinksCarryTheTreeState) {
  Page page({{"t1sNode", "a1"}, {"t1Exp", "Y"}});
  BuildExample(page);
  page.tree.Markup(hx::hxModern);
  page.tree.StateName("t1");
  page.tree.AutoScrolling(true);
  page.tree.NodeLinks(true);
  const std::string markup = Markup(page);
  // The sign toggle of an open parent closes it; NodeLinks link a text to selecting the node.
  EXPECT_NE(markup.find(R"(<li id="a1"><a class="hx-toggle" href="tree.asp?t1Node=a1&t1sNode=a1)"
                        R"(&t1Exp=N#a1" aria-expanded="true">Close A1</a>)"),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find(R"(<a href="tree.asp?t1Node=a1&t1sNode=a1b&t1Exp=N#a1b">)"
                        R"(<img src="img/file.svg" width="16" height="16" alt="tip">A1B</a>)"),
            std::string::npos)
      << markup;
  // The page's own links, as LinkFor gives them, are the links the text carries.
  EXPECT_NE(markup.find("href=\"" + page.tree.LinkFor("a1b") + "\""), std::string::npos);
}

TEST(TreeModern, ColoursReachTheStyleAttributeOnlyWhenTheyAreColours) {
  const struct {
    const char* foreColor;
    const char* written;  // nullptr: no style attribute at all
  } cases[] = {
      {"#CC0000", "--hx-fore: #CC0000"},
      {"red", "--hx-fore: red"},
      {"rgb(204, 0, 0)", "--hx-fore: rgb(204, 0, 0)"},
      {"red; background:url(x)", nullptr},
      {"expression(alert(1))", nullptr},
      {"#12345", nullptr},
      {"10vh", nullptr},
      {"\" onmouseover=\"alert(1)", nullptr},
  };
  for (const auto& c : cases) {
    Page page;
    Build(page.Nodes(), {{"", "a", "A"}});
    page.Nodes().Item("a")->ForeColor(c.foreColor);
    page.tree.Markup(hx::hxModern);
    const std::string markup = Markup(page);
    std::vector<std::string> styles;
    Document(markup).Each([&](const Element& e) {
      if (e.attributes.contains("style")) styles.push_back(e.attributes.at("style"));
    });
    EXPECT_EQ(styles, c.written ? std::vector<std::string>{c.written} : std::vector<std::string>{})
        << c.foreColor;
  }
}

TEST(TreeModern, TextsAreEscapedUnlessThePageTurnsItOff) {
  const auto render = [](std::optional<bool> encode) {
    Page page;
    Build(page.Nodes(), {{"", "a", "<i>A</i> & B"}});
    page.Nodes().Item("a")->URL("javascript:alert(1)");
    page.tree.Markup(hx::hxModern);
    if (encode) page.tree.EncodeTexts(*encode);
    EXPECT_EQ(page.tree.EncodeTexts(), encode.value_or(true));
    return Markup(page);
  };
  const std::string byDefault = render(std::nullopt);
  EXPECT_NE(
      byDefault.find(
          R"(<a href="#" class="hx-selected" aria-current="true">&lt;i&gt;A&lt;/i&gt; &amp; B</a>)"),
      std::string::npos)
      << byDefault;
  const std::string asSet = render(false);
  EXPECT_NE(
      asSet.find(
          R"x(<a href="javascript:alert(1)" class="hx-selected" aria-current="true"><i>A</i> & B</a>)x"),
      std::string::npos)
      << asSet;
  // The classic markup keeps its default.
  Page classic;
  EXPECT_FALSE(classic.tree.EncodeTexts());
  classic.tree.Markup(hx::hxClassic);
  EXPECT_FALSE(classic.tree.EncodeTexts());
}

TEST(TreeModern, AChildShownWithoutItsParentIsLeftOut) {
  // B1A left open after the pass under the closed B1 (itself hidden under the closed B): the
  // classic markup draws it, as its rule looks at the node and its parent only, but it has no
  // list of B1's to stand in.
  Page page;
  Build(page.Nodes(), {{"", "b", "B"}, {"b", "b1", "B1"}, {"b1", "b1a", "B1A"}, {"", "c", "C"}});
  page.tree.Markup(hx::hxModern);
  page.tree.Style(hx::tvwTextOnly);
  page.tree.ReadState();
  hx::tree::Internal(*page.Nodes().Item("b1a")).expanded = true;
  const std::string markup = Markup(page);
  std::vector<std::pair<std::string, std::string>> parents;
  Document(markup).Each([&](const Element& e) {
    if (e.name != "li") return;
    const Element* outer = e.parent->parent;
    parents.emplace_back(NodeOf(e), outer->name == "li" ? NodeOf(*outer) : "");
  });
  EXPECT_EQ(parents, (std::vector<std::pair<std::string, std::string>>{{"B", ""}, {"C", ""}}))
      << markup;
}

}  // namespace
