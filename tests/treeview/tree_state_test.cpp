// The request-state pass: what each request opens and selects, and the query text the new
// page's toggle links carry forward.

#include <gtest/gtest.h>

#include <set>

#include "request_state.h"
#include "tree_test_support.h"

namespace {

using treetest::Page;
using treetest::Row;
using Query = std::vector<std::pair<std::string, std::string>>;

// Three roots with children; c has a child of its own.
const std::vector<Row> kTree = {{"", "r1", "Root1"}, {"r1", "c", "Child"}, {"c", "g", "Grand"},
                                {"", "r2", "Root2"}, {"r2", "d", "D"},     {"", "r3", "Root3"},
                                {"r3", "e", "E"}};

std::set<std::string> OpenKeys(hx::ASPNodes& nodes) {
  std::set<std::string> open;
  for (const auto& node : nodes) {
    if (node->Expanded()) open.insert(node->Key());
  }
  return open;
}

struct Outcome {
  std::set<std::string> open;
  std::string selected;
  std::string fullPath;
  std::string stateQuery;
};

Outcome Serve(Page& page, const std::function<void(Page&)>& setUp = {}) {
  treetest::Build(page.Nodes(), kTree);
  if (setUp) setUp(page);
  page.tree.ViewSource();
  const auto selected = page.tree.SelectedItem();
  return {OpenKeys(page.Nodes()), selected ? selected->Key() : "(none)",
          selected ? selected->FullPath() : "", page.Fields().stateQuery};
}

void ExpectOutcome(const Outcome& actual, const Outcome& expected, const std::string& name) {
  EXPECT_EQ(actual.open, expected.open) << name;
  EXPECT_EQ(actual.selected, expected.selected) << name;
  EXPECT_EQ(actual.fullPath, expected.fullPath) << name;
  EXPECT_EQ(actual.stateQuery, expected.stateQuery) << name;
}

TEST(RequestState, RequestSequence) {
  const struct {
    const char* name;
    Query query;
    Outcome expected;
  } cases[] = {
      {"first request", {}, {{}, "r1", "Root1", ""}},
      {"open r1", {{"sNode", "r1"}, {"Exp", "Y"}}, {{"r1"}, "r1", "Root1", "?Node=r1"}},
      // r1 is implied by its open descendant c and dropped.
      {"open c inside r1",
       {{"Node", "r1"}, {"sNode", "c"}, {"Exp", "Y"}},
       {{"r1", "c"}, "c", "Root1\\Child", "?Node=c"}},
      {"close c",
       {{"Node", "c"}, {"sNode", "c"}, {"Exp", "N"}},
       {{"r1"}, "c", "Root1\\Child", "?Node=r1"}},
      // Closing c forgets what was open below it.
      {"close c with g open",
       {{"Node", "g"}, {"sNode", "c"}, {"Exp", "N"}},
       {{"r1"}, "c", "Root1\\Child", "?Node=r1"}},
      {"another branch stays open",
       {{"Node", "r2"}, {"sNode", "c"}, {"Exp", "Y"}},
       {{"r1", "c", "r2"}, "c", "Root1\\Child", "?Node=r2&Node=c"}},
      {"lower-case y is not Y", {{"sNode", "r1"}, {"Exp", "y"}}, {{}, "r1", "Root1", ""}},
      {"an sNode naming no node", {{"sNode", "zz"}, {"Exp", "Y"}}, {{}, "r1", "Root1", ""}},
      // Without a click the Node values open their nodes and the first node is selected.
      {"Node values without sNode",
       {{"Node", "g"}, {"Node", "e"}},
       {{"r1", "c", "g", "r3", "e"}, "r1", "Root1", "?Node=g&Node=e&Node=r1"}},
      // A bookmark from before the tree changed opens nothing and is not carried forward.
      {"stale Node value",
       {{"Node", "gone"}, {"sNode", "r1"}, {"Exp", "Y"}},
       {{"r1"}, "r1", "Root1", "?Node=r1"}},
  };
  for (const auto& c : cases) {
    Page page(c.query);
    ExpectOutcome(Serve(page), c.expected, c.name);
  }
}

TEST(RequestState, ClickedNodeWhoseKeyChangedAfterAdd) {
  // Its toggle link carries the current key, under which the collection does not know it; the
  // click still selects and opens the node that was drawn.
  Page page({{"sNode", "renamed"}, {"Exp", "Y"}});
  const Outcome outcome = Serve(page, [](Page& p) { p.Nodes().Item("c")->Key("renamed"); });
  ExpectOutcome(outcome, {{"r1", "renamed"}, "renamed", "Root1\\Child", "?Node=renamed"},
                "renamed key");
}

TEST(RequestState, ClosedFullPathOnlyForTheClickedNode) {
  // "close c": the FullPath is built for the clicked node even when it closes.
  Page page({{"Node", "c"}, {"sNode", "c"}, {"Exp", "N"}});
  const Outcome outcome = Serve(page);
  EXPECT_EQ(outcome.fullPath, "Root1\\Child");
  for (const auto& node : page.Nodes()) {
    if (node->Key() != "c") {
      EXPECT_EQ(node->FullPath(), "") << node->Key();
    }
  }
}

TEST(RequestState, FirstRequestToggleLink) {
  Page page;
  treetest::Build(page.Nodes(), kTree);
  const std::string markup = page.tree.ViewSource();
  EXPECT_NE(markup.find("HREF=\"tree.asp?sNode=r1&Exp=Y\""), std::string::npos);
}

TEST(RequestState, SingleSelectOpensOnlyTheClickedBranch) {
  Page page({{"Node", "r2"}, {"sNode", "c"}, {"Exp", "Y"}});
  ExpectOutcome(Serve(page, [](Page& p) { p.tree.SingleSelect(true); }),
                {{"r1", "c"}, "c", "Root1\\Child", "?Node=r2&Node=c"}, "single select");
}

TEST(RequestState, ScriptQueryStringFollowsTheState) {
  {
    Page page;
    const Outcome outcome = Serve(page, [](Page& p) { p.tree.QueryString("&id=5"); });
    EXPECT_EQ(outcome.stateQuery, "?id=5");
    EXPECT_EQ(page.Fields().queryString, "id=5");
    EXPECT_NE(page.tree.ViewSource().find("HREF=\"tree.asp?id=5&sNode=r2&Exp=Y\""),
              std::string::npos);
  }
  const struct {
    const char* queryString;
    Query query;
    const char* stateQuery;
  } cases[] = {
      {"id=5", {{"sNode", "r1"}, {"Exp", "Y"}}, "?Node=r1&id=5"},
      {"&id=5", {{"sNode", "r1"}, {"Exp", "Y"}}, "?Node=r1&id=5"},
      {"   ", {{"sNode", "r1"}, {"Exp", "Y"}}, "?Node=r1"},
      {" &a=1", {}, "? &a=1"},  // only a leading "&" goes, blanks stay
  };
  for (const auto& c : cases) {
    Page page(c.query);
    EXPECT_EQ(Serve(page, [&](Page& p) { p.tree.QueryString(c.queryString); }).stateQuery,
              c.stateQuery)
        << c.queryString;
  }
}

TEST(RequestState, EnsureVisibleMarks) {
  // A marked node opens its ancestors and closes again; its parent becomes SelectedItem.
  {
    Page page;
    ExpectOutcome(Serve(page, [](Page& p) { p.Nodes().Item("g")->EnsureVisible(); }),
                  {{"r1", "c"}, "c", "", "?Node=c"}, "marked grandchild");
  }
  // Marked and clicked: it stays open unless the click closes it.
  {
    Page page({{"sNode", "g"}, {"Exp", "Y"}});
    ExpectOutcome(Serve(page, [](Page& p) { p.Nodes().Item("g")->EnsureVisible(); }),
                  {{"r1", "c", "g"}, "g", "Root1\\Child\\Grand", "?Node=g"}, "marked and clicked");
  }
  {
    Page page({{"sNode", "g"}, {"Exp", "N"}});
    ExpectOutcome(Serve(page, [](Page& p) { p.Nodes().Item("g")->EnsureVisible(); }),
                  {{"r1", "c"}, "g", "Root1\\Child\\Grand", "?Node=c"}, "marked, clicked closed");
  }
}

TEST(RequestState, SecondShowInOneRequestKeepsFullPath) {
  Page page({{"sNode", "g"}, {"Exp", "Y"}});
  treetest::Build(page.Nodes(), kTree);
  const std::string first = page.tree.ViewSource();
  EXPECT_EQ(page.tree.SelectedItem()->FullPath(), "Root1\\Child\\Grand");
  page.tree.PathSeparator(" / ");
  page.tree.ViewSource();
  EXPECT_EQ(page.tree.SelectedItem()->FullPath(), "Root1 / Child / Grand");
  page.tree.PathSeparator("\\");
  EXPECT_EQ(page.tree.ViewSource(), first);
}

TEST(RequestState, LineStyleForcedForStylesWithoutToggleImages) {
  const struct {
    std::int32_t style, lineStyle, effective;
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 0}, {7, 0, 0}, {0, 1, 1}, {1, 5, 5}};
  for (const auto& c : cases) {
    Page page;
    Serve(page, [&](Page& p) {
      p.tree.Style(c.style);
      p.tree.LineStyle(c.lineStyle);
    });
    EXPECT_EQ(page.Fields().effectiveLineStyle, c.effective) << c.style << "/" << c.lineStyle;
    EXPECT_EQ(page.tree.LineStyle(), c.lineStyle);
    // It stays forced until the script writes LineStyle again.
    page.tree.Style(7);
    page.tree.ViewSource();
    EXPECT_EQ(page.Fields().effectiveLineStyle, c.effective);
    page.tree.LineStyle(c.lineStyle);
    EXPECT_EQ(page.Fields().effectiveLineStyle, c.lineStyle);
  }
}

TEST(RequestState, ClassTextKeepsTheLastClassSeen) {
  Page page;
  treetest::Build(page.Nodes(), kTree);
  page.tree.ViewSource();
  EXPECT_EQ(page.Fields().classText, "");
  page.tree.Class("menu");
  page.tree.ViewSource();
  EXPECT_EQ(page.Fields().classText, "Class=\"menu\"");
  page.tree.Class("");
  EXPECT_EQ(page.tree.ViewSource().substr(0, 26), "<NOBR><SPAN Class=\"menu\" >");
}

TEST(BuildStateQuery, EncodesKeysAndValues) {
  hx::ASPNodes nodes;
  treetest::Build(nodes, {{"", "a b", "A"}, {"a b", "x&y", "X"}, {"", "q\"", "Q"}});
  hx::tree::Internal(*nodes.Item("q\"")).expanded = true;
  hx::tree::Internal(*nodes.Item("a b")).expanded = true;
  std::string queryString = "&page=2";
  EXPECT_EQ(hx::tree::BuildStateQuery(*nodes.Item("x&y"), nodes, {"q\"", "a b", "x&y", "nope"},
                                      queryString),
            "?Node=q%22&Node=a%20b&page=2");
  EXPECT_EQ(queryString, "page=2");
}

}  // namespace
