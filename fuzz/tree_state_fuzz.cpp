// fuzz-libs: hxtree
// The TreeView's request-state pass and render on a small fixed tree, with arbitrary sNode,
// Exp and Node values and the page's defaults. Input: a style byte, a flags byte, then
// parameters one per line, the first character naming it (s: sNode, e: Exp, S: the key of a
// node written Selected, X: one written Expanded, anything else: Node) and the rest its value.
// Any failure must be an automation error, and the markup, classic and modern, must stay
// well-formed with every toggle address made of URL-safe characters only.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hx/memory_page.h"
#include "hx/treeview.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool UrlSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~%?&=#/").find(c) != std::string_view::npos;
}

// Tags close where they should; no attribute value holds a bracket; toggle addresses are safe.
void CheckMarkup(const std::string& markup) {
  bool inTag = false;
  bool inQuote = false;
  for (const char c : markup) {
    if (!inTag) {
      Check(c != '>');
      inTag = c == '<';
    } else if (c == '"') {
      inQuote = !inQuote;
    } else if (inQuote) {
      Check(c != '<' && c != '>');
    } else {
      Check(c != '<');
      inTag = c != '>';
    }
  }
  Check(!inTag && !inQuote);
  for (const std::string_view href : {"HREF=\"tree.asp", "href=\"tree.asp"}) {
    for (std::size_t at = markup.find(href); at != std::string::npos;
         at = markup.find(href, at + 1)) {
      const std::size_t start = at + href.size();
      for (std::size_t i = start; markup[i] != '"'; ++i) Check(UrlSafe(markup[i]));
    }
  }
}

std::size_t CountOf(std::string_view markup, std::string_view tag) {
  std::size_t count = 0;
  for (std::size_t at = markup.find(tag); at != std::string_view::npos;
       at = markup.find(tag, at + 1)) {
    ++count;
  }
  return count;
}

// The modern markup besides: every list and item it opens it closes. Its addresses are
// attribute-escaped, so each "&amp;" stands for the "&" the browser reads.
void CheckModernMarkup(const std::string& markup) {
  std::string decoded = markup;
  for (std::size_t at = decoded.find("&amp;"); at != std::string::npos;
       at = decoded.find("&amp;", at + 1)) {
    decoded.erase(at + 1, 4);
  }
  CheckMarkup(decoded);
  Check(CountOf(markup, "<ul>") == CountOf(markup, "</ul>"));
  Check(CountOf(markup, "<li") == CountOf(markup, "</li>"));
}

void BuildTree(hx::ASPNodes& nodes, bool removeOnlyChild, bool removeParent) {
  const hx::Variant none = hx::Variant::Missing();
  nodes.Add(none, none, "r", "Root");
  nodes.Add("r", hx::tvwChild, "c 1", "Child one");
  nodes.Add("c 1", hx::tvwChild, "g&1", "Grand");
  nodes.Add("r", hx::tvwChild, "#x\"", "Child two");
  nodes.Add("#x\"", hx::tvwChild, "\xC3\xA9", "Accent");
  nodes.Add(none, none, "A", "Second root")->Image("folder.gif");
  nodes.Add("a", hx::tvwChild, "a1", "Lower-case parent");
  nodes.Add("A", hx::tvwChild, "a2", "Upper-case parent")->URL("a2.asp");
  nodes.Add(none, none, "p", "Parent");
  nodes.Add("p", hx::tvwChild, "q", "Only child");
  if (removeOnlyChild) nodes.Remove("q");
  if (removeParent) nodes.Remove("C 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t style = data[0];
  const std::uint8_t flags = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/app/tree.asp";
  std::vector<std::pair<char, std::string>> defaults;  // 'S' or 'X', and a key
  std::size_t start = 0;
  while (start < rest.size()) {
    const std::size_t end = std::min(rest.find('\n', start), rest.size());
    const std::string_view line = rest.substr(start, end - start);
    if (!line.empty() && (line[0] == 'S' || line[0] == 'X')) {
      defaults.emplace_back(line[0], std::string(line.substr(1)));
    } else if (!line.empty()) {
      const char* name = line[0] == 's' ? "sNode" : line[0] == 'e' ? "Exp" : "Node";
      context->request->query.emplace_back(name, std::string(line.substr(1)));
    }
    start = end + 1;
  }

  hx::ASPTreeView tree;
  tree.OnStartPage(context);
  tree.ImagePath("img");
  tree.Style(style % 10);  // 8 and 9 lie outside the styles
  tree.LineStyle(flags & 1);
  tree.AutoScrolling((flags & 2) != 0);
  tree.SingleSelect((flags & 4) != 0);
  if (flags & 8) tree.Class("tree");
  const bool removeOnlyChild = (flags & 16) != 0;
  const bool removeParent = (style & 0x40) != 0;
  BuildTree(*tree.Nodes(), removeOnlyChild, removeParent);
  if (flags & 32) tree.Nodes()->Item(1 + (flags >> 6))->EnsureVisible();
  if (style & 0x80) tree.QueryString("&id=5");
  tree.NodeLinks((style & 0x20) != 0);
  for (const auto& [kind, key] : defaults) {
    try {
      const auto node = tree.Nodes()->Item(key);
      kind == 'S' ? node->Selected(true) : node->Expanded(true);
    } catch (const hx::AutomationError&) {
      // A key of no node: the page's default names nothing.
    }
  }
  if (style & 0x10) {
    try {
      tree.ReadState();
      Check(tree.LinkState().empty() || tree.LinkState().front() == '&');
    } catch (const hx::AutomationError&) {
      Check(removeOnlyChild || removeParent);
    }
  }

  // Twice in one request, as a page that shows the tree and then its source would; then twice
  // more in the modern markup, which draws no lines and so fails only without a parent.
  for (int pass = 0; pass < 2; ++pass) {
    try {
      CheckMarkup(tree.ViewSource());
    } catch (const hx::AutomationError&) {
      // Only a tree that lost a node may fail: a parent's only child (in the tree-line
      // styles), or the parent of a node still in the collection.
      Check((removeOnlyChild && style % 10 >= 4 && style % 10 <= 7) || removeParent);
    }
  }
  tree.Markup(hx::hxModern);
  for (int pass = 0; pass < 2; ++pass) {
    try {
      CheckModernMarkup(tree.ViewSource());
    } catch (const hx::AutomationError&) {
      Check(removeParent);
    }
  }
  return 0;
}
