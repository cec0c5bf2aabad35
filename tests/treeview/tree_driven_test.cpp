// The tree driven from code: Expanded and Selected as the page's defaults for a request without
// tree state, ReadState before the render, NodeLinks in every style, and StateName.

#include <gtest/gtest.h>

#include <set>

#include "tree_test_support.h"

namespace {

using treetest::Build;
using treetest::Page;
using Query = std::vector<std::pair<std::string, std::string>>;

// The tree is r1 with c1 and c2, g1 under c1, and r2 with d1. Each row gives the parent's key, the
// node's key and its text, parents ahead of their children. The open sets, queries and links
// expected below depend on this shape.
const std::vector<treetest::Row> kRows = {
    {"", "r1", "Root one"},    {"r1", "c1", "Child one"}, {"c1", "g1", "Grandchild"},
    {"r1", "c2", "Child two"}, {"", "r2", "Root two"},    {"r2", "d1", "Leaf"},
};

// The tests call this before they check state, unless ReadState has run, because rendering also
// reads the request into the nodes.
std::string Body(Page& page) {
  return page.tree.ViewSource();
}

// A set, so a comparison checks which nodes are open and not their order in the collection.
std::set<std::string> OpenKeys(hx::ASPNodes& nodes) {
  std::set<std::string> open;
  for (const auto& node : nodes) {
    if (node->Expanded()) open.insert(node->Key());
  }
  return open;
}

// Each case builds two pages from the same rows: one with defaults written on its nodes, one given
// the equivalent request. Their markup must match, and the literal values then pin down what both
// answer, so an error shared by the two pages still shows.
TEST(PageDefaults, ReadAsTheRequestTheyStandFor) {
  struct Case {
    std::string name;
    std::vector<std::string> selected;  // nodes written Selected, in this order
    std::vector<std::string> expanded;  // nodes written Expanded
    Query request;                      // what the request carries
    Query standsFor;                    // the request the page then answers as if it came
    // Without an sNode or a node written Selected, this is r1, the first root.
    std::string selectedKey;
    std::set<std::string> open;
    // With c1 open, r1 is open too but is not named: r1, c1 and r2 give ?Node=r2&Node=c1.
    std::string stateQuery;
    // Adds sNode and Exp to the open nodes only when a selection was made. With r2 merely expanded
    // it stays &Node=r2, although SelectedItem answers r1.
    std::string linkState;
  };
  const Case cases[] = {
      {"nothing set", {}, {}, {}, {}, "r1", {}, "", ""},
      {"selected and expanded",
       {"c1"},
       {"c1"},
       {},
       {{"sNode", "c1"}, {"Exp", "Y"}},
       "c1",
       {"r1", "c1"},
       "?Node=c1",
       "&Node=c1&sNode=c1&Exp=Y"},
      {"selected alone",
       {"c2"},
       {},
       {},
       {{"sNode", "c2"}, {"Exp", "N"}},
       "c2",
       {"r1"},
       "?Node=r1",
       "&Node=r1&sNode=c2&Exp=N"},
      {"expanded alone", {}, {"r2"}, {}, {{"Node", "r2"}}, "r1", {"r2"}, "?Node=r2", "&Node=r2"},
      {"selected and others expanded",
       {"c1"},
       {"c1", "r2"},
       {},
       {{"sNode", "c1"}, {"Exp", "Y"}, {"Node", "r2"}},
       "c1",
       {"r1", "c1", "r2"},
       "?Node=r2&Node=c1",
       "&Node=r2&Node=c1&sNode=c1&Exp=Y"},
      {"first selected wins",
       {"c2", "d1"},
       {},
       {},
       {{"sNode", "c2"}, {"Exp", "N"}},
       "c2",
       {"r1"},
       "?Node=r1",
       "&Node=r1&sNode=c2&Exp=N"},
      // A request with tree state wins: the visitor closed what the page opened.
      {"a click wins",
       {"c1"},
       {"c1"},
       {{"Node", "c1"}, {"sNode", "c1"}, {"Exp", "N"}},
       {{"Node", "c1"}, {"sNode", "c1"}, {"Exp", "N"}},
       "c1",
       {"r1"},
       "?Node=r1",
       "&Node=r1&sNode=c1&Exp=N"},
      {"Node values alone win",
       {"c1"},
       {"c1"},
       {{"Node", "r2"}},
       {{"Node", "r2"}},
       "r1",
       {"r2"},
       "?Node=r2",
       "&Node=r2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page driven(c.request);
    Build(driven.Nodes(), kRows);
    // The order of these writes counts: c2 and then d1 must leave c2 selected.
    for (const std::string& key : c.selected) driven.Nodes().Item(key)->Selected(true);
    for (const std::string& key : c.expanded) driven.Nodes().Item(key)->Expanded(true);
    Page plain(c.standsFor);
    Build(plain.Nodes(), kRows);

    EXPECT_EQ(Body(driven), Body(plain));
    EXPECT_EQ(driven.tree.SelectedItem()->Key(), c.selectedKey);
    EXPECT_EQ(OpenKeys(driven.Nodes()), c.open);
    EXPECT_EQ(driven.tree.StateQuery(), c.stateQuery);
    EXPECT_EQ(driven.tree.LinkState(), c.linkState);
  }
}

// One page renders first and supplies the expected markup and link; the other calls ReadState and
// must give the same answers before its own render.
TEST(ReadState, AnswersBeforeTheRenderAndTheRenderWritesWhatItRead) {
  const Query click = {{"Node", "r2"}, {"sNode", "c1"}, {"Exp", "Y"}};
  Page shown(click);
  Build(shown.Nodes(), kRows);
  const std::string expected = Body(shown);
  const std::string link = shown.tree.LinkFor("d1");

  Page read(click);
  Build(read.Nodes(), kRows);
  read.tree.ReadState();
  // r2 comes from Node and c1 from the click with Exp=Y.
  EXPECT_EQ(read.tree.StateQuery(), "?Node=r2&Node=c1");
  EXPECT_EQ(read.tree.LinkFor("d1"), link);
  EXPECT_EQ(read.tree.SelectedItem()->Key(), "c1");
  read.tree.ReadState();  // once only: a second pass would take the open nodes for marks
  EXPECT_EQ(Body(read), expected);
  // After the render a second Show runs the pass again, as it always has.
  EXPECT_EQ(Body(read), Body(shown));
}

// Covers 16 pages, eight styles by two line styles. Each is rendered twice with only NodeLinks
// changed in between, so a difference in the links comes from that switch.
TEST(NodeLinks, EveryNodeTextWithoutAUrlSelectsItInEveryStyle) {
  for (std::int32_t style = 0; style <= 7; ++style) {
    for (const std::int32_t lineStyle : {hx::tvwTreeLines, hx::tvwRootLines}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " line style " << lineStyle);
      Page page({{"sNode", "r2"}, {"Exp", "Y"}});
      Build(page.Nodes(), kRows);
      page.Nodes().Add(hx::NodeSpec{.key = "r3", .text = "Third", .url = "own.html"});
      page.tree.Style(style);
      page.tree.LineStyle(lineStyle);
      const std::string without = Body(page);
      page.tree.NodeLinks(true);
      const std::string with = Body(page);
      // The node with a URL keeps it; the open root and the leaf link to selecting them.
      EXPECT_NE(with.find("HREF=\"own.html\""), std::string::npos);
      for (const char* key : {"r2", "d1"}) {
        const std::string text = page.Nodes().Item(key)->Text();
        // The text must sit directly before the closing tag, which shows that the text itself is
        // inside a link.
        EXPECT_NE(with.find("&nbsp;" + text + "</A>"), std::string::npos) << key << "\n" << with;
      }
      EXPECT_EQ(without.find("&nbsp;Leaf</A>"), std::string::npos);
      EXPECT_NE(with.find("HREF=\"" + page.tree.LinkFor("d1") + "\""), std::string::npos);
      // Selecting the leaf keeps r2 open through Node=r2 and carries Exp=N.
      EXPECT_EQ(page.tree.LinkFor("d1"), "tree.asp?Node=r2&sNode=d1&Exp=N");
    }
  }
}

TEST(NodeLinks, TheSelectedNodesLinkIsMarkedInTheAccessibleMarkup) {
  Page page({{"sNode", "d1"}, {"Exp", "N"}});
  Build(page.Nodes(), kRows);
  page.tree.AccessibleMarkup(true);
  page.tree.NodeLinks(true);
  const std::string body = Body(page);
  EXPECT_NE(body.find("<A Class=\"hx-selected\" aria-current=\"true\" HREF=\"tree.asp?Node=r2&"
                      "sNode=d1&Exp=N\" >"),
            std::string::npos)
      << body;
  // The mark moves to the link itself, so no marked SPAN may remain beside it.
  EXPECT_EQ(body.find("<SPAN Class=\"hx-selected\""), std::string::npos);
}

// The request carries two states. The unprefixed sNode=r2 is a decoy: if the tree read it, r2
// would be open and selected.
TEST(StateName, PrefixesEveryParameterTheTreeReadsAndWrites) {
  Page page({{"sNode", "r2"}, {"Exp", "Y"}, {"t1Node", "r1"}, {"t1sNode", "c1"}, {"t1Exp", "Y"}});
  Build(page.Nodes(), kRows);
  page.tree.StateName("t1");
  page.tree.QueryString("x=1");
  const std::string body = Body(page);
  EXPECT_EQ(OpenKeys(page.Nodes()), (std::set<std::string>{"r1", "c1"}));
  EXPECT_EQ(page.tree.StateQuery(), "?t1Node=c1&x=1");
  EXPECT_EQ(page.tree.LinkState(), "&t1Node=c1&t1sNode=c1&t1Exp=Y");
  EXPECT_EQ(page.tree.StateParameters(), "t1sNode,t1Exp,t1Node");
  // The page's own x=1 goes between the open nodes and the new selection.
  EXPECT_EQ(page.tree.LinkFor("d1"), "tree.asp?t1Node=c1&x=1&t1sNode=d1&t1Exp=N");
  EXPECT_NE(body.find("HREF=\"tree.asp?t1Node=c1&x=1&t1sNode=r2&t1Exp=Y\""), std::string::npos)
      << body;
  // The prefixed name cannot match here, since t1 stands between the separator and sNode.
  EXPECT_EQ(body.find("?sNode="), std::string::npos);
  EXPECT_EQ(body.find("&sNode="), std::string::npos);
  // The selected key comes first, then the Node value; r2 from the unprefixed state is absent.
  EXPECT_EQ(page.tree.RequestedKeys(), (std::vector<std::string>{"c1", "r1"}));
}

}  // namespace
