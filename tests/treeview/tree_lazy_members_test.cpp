// The members for trees built lazily: RequestedKeys, Expandable in the render, StateQuery and
// LinkFor after it, and the C++ conveniences Add(NodeSpec) and ChildNodes.

#include <gtest/gtest.h>

#include <map>

#include "tree_test_support.h"

namespace {

using treetest::Build;
using treetest::FailureOf;
using treetest::Page;
using Pieces = std::vector<std::string>;

// The return relies on the implicit conversion of hx::ASPRequestedKeys to a vector of strings, so
// each use of Keys tests that conversion too.
std::vector<std::string> Keys(const hx::ASPRequestedKeys& keys) {
  return keys;
}

// What a page script reads as tree.RequestedKeys: a collection object of its own.
std::shared_ptr<hx::ASPRequestedKeys> KeysByName(hx::ASPTreeView& tree) {
  const hx::Variant keys = hx::Invoke(tree, "RequestedKeys", hx::InvokeKind::Get);
  return std::dynamic_pointer_cast<hx::ASPRequestedKeys>(keys.ToObject());
}

TEST(RequestedKeys, SNodeThenNodeValuesEachOnce) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"Exp", "Y"}}, {}},
      {{{"Node", "b"}, {"sNode", "a"}, {"Node", "c"}}, {"a", "b", "c"}},
      // Repeats by exact text go; another letter case is another text; empty texts name nothing.
      {{{"sNode", "a"}, {"Node", "a"}, {"Node", "A"}, {"Node", "b"}, {"Node", "b"}, {"Node", ""}},
       {"a", "A", "b"}},
      {{{"sNode", ""}, {"Node", "x y"}}, {"x y"}},
  };
  for (const Case& c : cases) {
    Page page(c.query);
    EXPECT_EQ(page.tree.RequestedKeys(), c.keys);
    const auto keys = KeysByName(page.tree);
    ASSERT_TRUE(keys);
    EXPECT_EQ(Keys(*keys), c.keys);
    ASSERT_EQ(keys->Count(), static_cast<std::int32_t>(c.keys.size()));
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(keys->Item(static_cast<std::int32_t>(i + 1)), c.keys[i]);
    }
    EXPECT_EQ(FailureOf([&] { keys->Item(0); }), hx::ErrorCode::OutOfRange);
    EXPECT_EQ(FailureOf([&] { keys->Item(keys->Count() + 1); }), hx::ErrorCode::OutOfRange);
    std::vector<std::string> enumerated;
    const auto each = keys->NewEnum();
    while (auto next = each->Next()) enumerated.push_back(next->ToText());
    EXPECT_EQ(enumerated, c.keys);
  }
}

TEST(RequestedKeys, NeedTheRequestNotTheNodes) {
  hx::ASPTreeView unbound;
  EXPECT_EQ(FailureOf([&] { unbound.RequestedKeys(); }), hx::ErrorCode::ObjectNotSet);
  Page page({{"sNode", "k"}, {"Exp", "N"}});
  EXPECT_EQ(page.Nodes().Count(), 0);
  EXPECT_EQ(page.tree.RequestedKeys(), std::vector<std::string>{"k"});
  EXPECT_EQ(Keys(*KeysByName(page.tree)), std::vector<std::string>{"k"});
}

// The README's loop, reading the keys straight from the call: they live as long as the loop.
TEST(RequestedKeys, LoopStraightOverTheCall) {
  Page page({{"sNode", "projects/apollo/reports-of-the-year"}, {"Node", "projects"}});
  const hx::ASPTreeView* tree = &page.tree;
  std::vector<std::string> read;
  for (const std::string& key : tree->RequestedKeys()) read.push_back(key);
  EXPECT_EQ(read, (std::vector<std::string>{"projects/apollo/reports-of-the-year", "projects"}));
}

// A folder whose children were not added: drawn as a parent in every style.
TEST(Expandable, ClosedNodeWithoutChildrenIsDrawnAsAParent) {
  struct Case {
    std::int32_t style;
    std::string piece;  // the line of node "e", a root after "r"
  };
  const Case cases[] = {
      {hx::tvwTextOnly, R"(<A   HREF="tree.asp?sNode=e&Exp=Y" >&nbsp;E</A><BR>)"},
      {hx::tvwPlusMinusText,
       R"(<A  HREF="tree.asp?sNode=e&Exp=Y" ><IMG ALIGN=ABSMIDDLE SRC="img/tv_plus.gif" )"
       R"(WIDTH=16 HEIGHT=20 BORDER=0></A>&nbsp;E<BR>)"},
      {hx::tvwTreelinesText,
       R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
       R"(<A   HREF="tree.asp?sNode=e&Exp=Y" >&nbsp;E</A><BR>)"},
      // The last node of the collection: no next sibling, and no search beyond the end.
      {hx::tvwTreelinesPlusMinusText,
       R"(<A  HREF="tree.asp?sNode=e&Exp=Y" ><IMG ALIGN=ABSMIDDLE SRC="img/tv_plusdotsb.gif" )"
       R"(WIDTH=16 HEIGHT=20 BORDER=0></A>&nbsp;E<BR>)"},
  };
  for (const Case& c : cases) {
    Page page;
    // Both nodes are roots and e comes last, so the styles with tree lines give it the connector
    // of a last sibling, the "dotsb" images.
    Build(page.Nodes(), {{"", "r", "R"}, {"", "e", "E"}});
    page.Nodes().Item("e")->Expandable(true);
    page.tree.Style(c.style);
    page.tree.Show();
    // The writes are the opening tags, r, e and the closing tags, so index 2 is the line of e.
    ASSERT_EQ(page.Writes().size(), 4u);
    EXPECT_EQ(page.Writes()[2], c.piece) << c.style;
    // Expandable changes how the node is drawn, not its child count.
    EXPECT_EQ(page.Nodes().Item("e")->Children(), 0);
  }
}

TEST(Expandable, OpenNodeWithoutChildrenDrawsTheMinusBoxAndNothingBeneath) {
  // The query opens e, so its link now offers Exp=N, while Node=e in the same link carries the
  // current open state. As the first root with r after it, e gets the "dotst" image.
  Page page({{"sNode", "e"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "e", "E"}, {"", "r", "R"}});
  page.Nodes().Item("e")->Expandable(true);
  page.tree.Show();
  const Pieces expected = {
      "<NOBR><SPAN  >",
      R"(<A  HREF="tree.asp?Node=e&sNode=e&Exp=N" ><IMG ALIGN=ABSMIDDLE )"
      R"(SRC="img/tv_minusdotst.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>&nbsp;E<BR>)",
      R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;R<BR>)",
      "</SPAN></NOBR>"};
  EXPECT_EQ(page.Writes(), expected);
  EXPECT_TRUE(page.Nodes().Item("e")->Expanded());
}

// Expandable on a node that has children, or left false, changes no piece in any style.
TEST(Expandable, ChangesNothingOnParentsOrWhenFalse) {
  // Nine styles times three requests: nothing asked for, the parent a opened, and the leaf a1
  // closed. Each combination is rendered three times and compared piece by piece.
  for (std::int32_t style = 0; style <= 8; ++style) {
    for (const auto& query : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {}, {{"sNode", "a"}, {"Exp", "Y"}}, {{"sNode", "a1"}, {"Exp", "N"}}}) {
      // Every call builds a new page and tree, so neither open states nor earlier writes carry
      // over between the renders compared.
      const auto render = [&](bool parentExpandable, bool leafFlagSet) {
        Page page(query);
        Build(page.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"", "b", "B"}});
        page.tree.Style(style);
        page.Nodes().Item("a")->Expandable(parentExpandable);
        // Setting false explicitly must equal never touching the flag.
        if (leafFlagSet) page.Nodes().Item("b")->Expandable(false);
        page.tree.Show();
        return page.Writes();
      };
      const Pieces plain = render(false, false);
      EXPECT_EQ(render(true, false), plain) << style;
      EXPECT_EQ(render(false, true), plain) << style;
    }
  }
}

// A last child drawn as a parent blanks its descendants' column, as it would with children.
TEST(Expandable, LastChildSetsLastSibling) {
  // Only c is opened and its parent r stays closed. c is drawn all the same, because an open node
  // shows even under a closed parent, and its line is write 2, after the opening tags and r.
  Page page({{"sNode", "c"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "r", "R"}, {"r", "c", "C"}});
  page.Nodes().Item("c")->Expandable(true);
  page.tree.Show();
  EXPECT_TRUE(hx::tree::Internal(*page.Nodes().Item("c")).lastSibling);
  EXPECT_NE(page.Writes()[2].find("tv_minusdotsb.gif"), std::string::npos) << page.Writes()[2];
}

// Show works out the open state that StateQuery returns and that LinkFor puts in front of its own
// sNode and Exp. Here a is open through Node and b1 through sNode with Exp=Y, and the text given
// to QueryString follows them.
TEST(StateQueryAndLinkFor, AfterARender) {
  Page page({{"Node", "a"}, {"sNode", "b1"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "a", "A"},
                       {"a", "a1", "A1"},
                       {"", "b", "B"},
                       {"b", "b1", "B1"},
                       {"b1", "x y", "XY"},
                       {"", "c", "C"}});
  page.tree.QueryString("&id=5");
  // Before the first render the state is empty, even though the request already names open nodes.
  EXPECT_EQ(page.tree.StateQuery(), "");
  page.tree.Show();
  EXPECT_EQ(page.tree.StateQuery(), "?Node=a&Node=b1&id=5");
  struct Case {
    std::string key;
    std::string link;
  };
  // In these cases Exp follows whether the node has children: b1 and b have some and get Y, though
  // b is not in the state query, while c and "x y" have none and get N. The link carries the
  // node's own key, so asking for "B" yields sNode=b, and a space is escaped as %20.
  const Case cases[] = {
      {"b1", "tree.asp?Node=a&Node=b1&id=5&sNode=b1&Exp=Y"},  // open: stays open
      {"B", "tree.asp?Node=a&Node=b1&id=5&sNode=b&Exp=Y"},    // found ignoring case
      {"c", "tree.asp?Node=a&Node=b1&id=5&sNode=c&Exp=N"},    // closed
      {"x y", "tree.asp?Node=a&Node=b1&id=5&sNode=x%20y&Exp=N"},
  };
  for (const Case& c : cases) EXPECT_EQ(page.tree.LinkFor(c.key), c.link) << c.key;
  EXPECT_EQ(FailureOf([&] { page.tree.LinkFor("gone"); }), hx::ErrorCode::NotFound);

  // The setting takes effect without another Show, adding the escaped key as an anchor.
  page.tree.AutoScrolling(true);
  EXPECT_EQ(page.tree.LinkFor("x y"), "tree.asp?Node=a&Node=b1&id=5&sNode=x%20y&Exp=N#x%20y");
}

// r is open but has no children, and e is marked Expandable but has none either. Both get Exp=N,
// so neither the open state nor the flag turns it into Y.
TEST(StateQueryAndLinkFor, OpenLeafGetsN) {
  Page page({{"sNode", "r"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "r", "R"}, {"", "e", "E"}});
  page.Nodes().Item("e")->Expandable(true);
  page.tree.Show();
  EXPECT_TRUE(page.Nodes().Item("r")->Expanded());
  EXPECT_EQ(page.tree.StateQuery(), "?Node=r");
  EXPECT_EQ(page.tree.LinkFor("r"), "tree.asp?Node=r&sNode=r&Exp=N");
  EXPECT_EQ(page.tree.LinkFor("e"), "tree.asp?Node=r&sNode=e&Exp=N");
}

TEST(NodeSpec, NamedArgumentsAddAsThePositionalOnes) {
  Page named;
  auto& nodes = named.Nodes();
  // With neither relative nor relationship given, the node becomes a root.
  nodes.Add(hx::NodeSpec{.key = "guide", .text = "User guide"});
  const auto install = nodes.Add(
      hx::NodeSpec{.relative = "guide", .key = "install", .text = "Installing", .image = "p.gif"});
  // The relative matches "guide" in another letter case. No key is given, so the node gets its
  // position as text, "3" for the third one added.
  nodes.Add(hx::NodeSpec{
      .relative = "GUIDE", .text = "Generated", .url = "u", .target = "t", .toolTipText = "tip"});
  EXPECT_EQ(install->Parent()->Key(), "guide");
  EXPECT_EQ(install->Image(), "p.gif");
  // A relative without a relationship defaults to tvwChild.
  EXPECT_EQ(hx::tree::Internal(*install).relationship, hx::tvwChild);
  const auto generated = nodes.Item("3");
  EXPECT_EQ(generated->Key(), "3");
  EXPECT_EQ(generated->ToolTipText(), "tip");

  Page positional;
  positional.Nodes().Add({}, {}, "guide", "User guide");
  positional.Nodes().Add("guide", hx::tvwChild, "install", "Installing", "p.gif");
  positional.Nodes().Add("GUIDE", hx::tvwChild, {}, "Generated", {}, {}, "u", "t", "tip");
  // Both trees are rendered before "loose" is added below, so they hold the same three nodes and
  // must write the same pieces.
  named.tree.Show();
  positional.tree.Show();
  EXPECT_EQ(named.Writes(), positional.Writes());

  // An explicit relationship is passed on; the failures are Add's.
  const auto loose = nodes.Add(hx::NodeSpec{.relative = "guide", .relationship = 2, .key = "l"});
  // The given 2 is kept and not replaced by the tvwChild default.
  EXPECT_EQ(hx::tree::Internal(*loose).relationship, 2);
  EXPECT_EQ(FailureOf([&] { nodes.Add(hx::NodeSpec{.relative = "none", .key = "n"}); }),
            hx::ErrorCode::NotFound);
  // Keys are compared ignoring case, so "Guide" clashes with "guide".
  EXPECT_EQ(FailureOf([&] { nodes.Add(hx::NodeSpec{.key = "Guide"}); }),
            hx::ErrorCode::DuplicateKey);
}

std::vector<std::string> ChildKeys(const hx::ASPNode& node) {
  std::vector<std::string> keys;
  for (const auto& child : node.ChildNodes()) keys.push_back(child->Key());
  return keys;
}

TEST(ChildNodes, TheChildrenInCollectionOrder) {
  using Keys = std::vector<std::string>;
  // Held by a shared_ptr so that the test can destroy the collection while it still holds one of
  // the nodes.
  auto nodes = std::make_shared<hx::ASPNodes>();
  // The children of a are not adjacent: x, a grandchild, stands between a1 and a2 and must not
  // appear among them.
  Build(*nodes, {{"", "a", "A"},
                 {"", "b", "B"},
                 {"a", "a1", "A1"},
                 {"a1", "x", "X"},
                 {"a", "a2", "A2"},
                 {"b", "b1", "B1"}});
  EXPECT_EQ(ChildKeys(*nodes->Item("a")), (Keys{"a1", "a2"}));
  EXPECT_EQ(ChildKeys(*nodes->Item("a1")), Keys{"x"});
  EXPECT_EQ(ChildKeys(*nodes->Item("b")), Keys{"b1"});
  EXPECT_EQ(ChildKeys(*nodes->Item("x")), Keys{});
  // Only children still in the collection; a node taken out still finds its children.
  const auto a = nodes->Item("a");
  nodes->Remove("a2");
  EXPECT_EQ(ChildKeys(*a), Keys{"a1"});
  // Removing a parent leaves a1 in the collection, so a can still find it there.
  nodes->Remove("a");
  EXPECT_EQ(ChildKeys(*a), Keys{"a1"});
  // Children() still counts a2 after its removal, so it can exceed the number of nodes ChildNodes
  // returns.
  EXPECT_EQ(a->Children(), 2);
  // With the collection gone, no node is in one.
  nodes.reset();
  // The node itself is still alive through the shared_ptr, but its children are looked up in the
  // collection, so the result is empty and not a failure.
  EXPECT_EQ(ChildKeys(*a), Keys{});
}

}  // namespace

// A source keyed exactly (a map of its own), under Nodes that ignore letter case: a Node value
// in another letter case names an added node the source cannot find, which the request pass
// opens all the same; Populate adds its children too, as the whole tree has them.
class ExactSource : public hx::TreeSource {
 public:
  std::vector<hx::TreeNode> Roots() const override { return Of(""); }
  std::vector<hx::TreeNode> Children(std::string_view key) const override {
    return Of(std::string(key));
  }
  std::optional<hx::TreeNode> Parent(std::string_view key) const override {
    const auto found = parents_.find(std::string(key));
    if (found == parents_.end() || found->second.empty()) return std::nullopt;
    return hx::TreeNode{.key = found->second, .text = found->second};
  }
  bool HasChildren(std::string_view key) const override { return !Of(std::string(key)).empty(); }

 private:
  std::vector<hx::TreeNode> Of(const std::string& parent) const {
    std::vector<hx::TreeNode> nodes;
    for (const auto& [key, up] : parents_) {
      if (up == parent) nodes.push_back({.key = key, .text = key});
    }
    return nodes;
  }
  std::map<std::string, std::string> parents_{
      {"docs", ""}, {"docs-a", "docs"}, {"docs-a-1", "docs-a"}, {"news", ""}};
};

TEST(Populate, OpensAddedNodesTheSourceMatchesOnlyExactly) {
  const std::vector<std::pair<std::string, std::string>> queries[] = {
      {{"Node", "DOCS"}},
      {{"Node", "DOCS"}, {"Node", "Docs-A"}, {"sNode", "news"}, {"Exp", "Y"}},
  };
  for (const auto& query : queries) {
    Page whole(query);
    Build(whole.Nodes(), {{"", "docs", "docs"},
                          {"docs", "docs-a", "docs-a"},
                          {"docs-a", "docs-a-1", "docs-a-1"},
                          {"", "news", "news"}});
    whole.tree.Show();
    Page populated(query);
    populated.tree.Populate(ExactSource());
    populated.tree.Show();
    EXPECT_EQ(populated.Writes(), whole.Writes());
  }
}
