// Which nodes a render draws and the tree-line images in front of each, as plain data.

#include <gtest/gtest.h>

#include "tree_layout.h"
#include "tree_test_support.h"

namespace {

using hx::tree::Internal;
using hx::tree::LineColumn;
using treetest::Build;
using treetest::Row;

constexpr LineColumn L = LineColumn::Line;
constexpr LineColumn S = LineColumn::Space;

struct Drawn {
  std::string text;
  std::vector<LineColumn> columns;
  std::string connector;
  bool toggle;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  out << d.text << " [";
  for (LineColumn c : d.columns) out << (c == L ? "|" : " ");
  return out << "] " << d.connector << (d.toggle ? " toggle" : "");
}

// The positions the request-state pass writes before every render.
void Number(const hx::ASPNodes& nodes) {
  std::int32_t position = 0;
  for (const auto& node : nodes) Internal(*node).listPosition = ++position;
}

std::vector<Drawn> Layout(const hx::ASPNodes& nodes, std::int32_t style, std::int32_t lineStyle) {
  Number(nodes);
  std::vector<Drawn> drawn;
  for (const auto& v : hx::tree::LayoutTree(nodes, style, lineStyle)) {
    drawn.push_back(
        {v.node->Text(), v.lines.columns, std::string(v.lines.connector), v.lines.toggle});
  }
  return drawn;
}

void Open(const hx::ASPNodes& nodes, std::initializer_list<const char*> keys) {
  for (const char* key : keys) Internal(*nodes.Item(key)).expanded = true;
}

// Roots A (open, leaves A1 and A2) and B (a leaf).
const std::vector<Row> kExample = {
    {"", "a", "A"}, {"a", "a1", "A1"}, {"a", "a2", "A2"}, {"", "b", "B"}};

TEST(TreeLayout, ConnectorsAndColumnsOfTheExampleTree) {
  hx::ASPNodes nodes;
  Build(nodes, kExample);
  Open(nodes, {"a"});
  EXPECT_EQ(Layout(nodes, 7, hx::tvwRootLines),
            (std::vector<Drawn>{{"A", {}, "tv_minusdotst.gif", true},
                                {"A1", {L}, "tv_dots.gif", false},
                                {"A2", {L}, "tv_dotsb.gif", false},
                                {"B", {}, "tv_dotsb.gif", false}}));
  EXPECT_FALSE(Internal(*nodes.Item("a")).lastSibling);
  // Styles 4 and 5 draw the parent's connector plain.
  EXPECT_EQ(Layout(nodes, 4, hx::tvwRootLines)[0], (Drawn{"A", {}, "tv_dotst.gif", false}));
  // Under tvwTreeLines roots get nothing and children no root column.
  EXPECT_EQ(Layout(nodes, 6, hx::tvwTreeLines),
            (std::vector<Drawn>{{"A", {}, "", false},
                                {"A1", {}, "tv_dots.gif", false},
                                {"A2", {}, "tv_dotsb.gif", false},
                                {"B", {}, "", false}}));
  // Styles without tree lines compute none.
  EXPECT_EQ(Layout(nodes, 3, hx::tvwRootLines)[1], (Drawn{"A1", {}, "", false}));

  nodes.Remove("b");
  EXPECT_EQ(Layout(nodes, 7, hx::tvwRootLines),
            (std::vector<Drawn>{{"A", {}, "tv_minusdotsbt.gif", true},
                                {"A1", {S}, "tv_dots.gif", false},
                                {"A2", {S}, "tv_dotsb.gif", false}}));
  EXPECT_TRUE(Internal(*nodes.Item("a")).lastSibling);
}

TEST(TreeLayout, ConnectorTable) {
  // r1 (first, children, next sibling r2) > c1 (children, next sibling c2) > g (leaf, last);
  // c2 (closed, children, last child); r2 (leaf, last); and a cousin case under r3.
  hx::ASPNodes nodes;
  Build(nodes, {{"", "r1", "r1"},
                {"r1", "c1", "c1"},
                {"c1", "g", "g"},
                {"r1", "c2", "c2"},
                {"c2", "h", "h"},
                {"", "r2", "r2"},
                {"", "r3", "r3"},
                {"r3", "x", "x"},
                {"x", "x1", "x1"},
                {"", "r4", "r4"},
                {"r4", "y", "y"}});
  Open(nodes, {"r1", "c1", "r3", "r4"});
  const auto drawn = Layout(nodes, 6, hx::tvwRootLines);
  EXPECT_EQ(drawn, (std::vector<Drawn>{
                       {"r1", {}, "tv_minusdotst.gif", true},
                       {"c1", {L}, "tv_minusdots.gif", true},
                       {"g", {L, L}, "tv_dotsb.gif", false},
                       {"c2", {L}, "tv_plusdotsb.gif", true},  // closed last child
                       {"r2", {}, "tv_dots.gif", false},       // a leaf with a node after it
                       {"r3", {}, "tv_minusdots.gif", true},
                       // x's next node at its level is y, a cousin: no next sibling.
                       {"x", {L}, "tv_plusdotsb.gif", true},
                       {"r4", {}, "tv_minusdotsb.gif", true},
                       {"y", {S}, "tv_dotsb.gif", false},
                   }));
  for (const char* key : {"c2", "x", "r4"}) EXPECT_TRUE(Internal(*nodes.Item(key)).lastSibling);
  for (const char* key : {"r1", "c1", "r3", "g", "r2"}) {
    EXPECT_FALSE(Internal(*nodes.Item(key)).lastSibling) << key;
  }
  // The same closed last child in style 4 is plain, and still a last sibling.
  EXPECT_EQ(Layout(nodes, 4, hx::tvwRootLines)[3], (Drawn{"c2", {L}, "tv_dotsb.gif", false}));
}

TEST(TreeLayout, OneColumnPerAncestorLevel) {
  hx::ASPNodes nodes;
  Build(nodes, {{"", "r", "r"}, {"r", "a", "a"}, {"a", "b", "b"}, {"b", "deep", "deep"}});
  Open(nodes, {"r", "a", "b"});
  EXPECT_EQ(Layout(nodes, 7, hx::tvwRootLines).back().columns.size(), 3u);
  EXPECT_EQ(Layout(nodes, 7, hx::tvwTreeLines).back().columns.size(), 2u);
  // The only root is first and last: blank columns below it.
  EXPECT_EQ(Layout(nodes, 7, hx::tvwRootLines).back().columns, (std::vector{S, S, S}));
}

TEST(TreeLayout, VisibilityLooksAtTheParentAlone) {
  hx::ASPNodes nodes;
  Build(nodes, {{"", "r", "r"}, {"r", "c", "c"}, {"c", "g", "g"}, {"c", "g2", "g2"}});
  // r is closed, but its child c is itself open: c and c's children are drawn.
  Open(nodes, {"c"});
  std::vector<std::string> texts;
  for (const auto& d : Layout(nodes, 0, hx::tvwRootLines)) texts.push_back(d.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"r", "c", "g", "g2"}));
  Internal(*nodes.Item("c")).expanded = false;
  EXPECT_EQ(Layout(nodes, 0, hx::tvwRootLines).size(), 1u);
}

TEST(TreeLayout, NodesMissingFromTheCollection) {
  // A parent whose only child was removed, last in the collection: the search for its next
  // sibling runs past the end.
  hx::ASPNodes nodes;
  Build(nodes, {{"", "r", "r"}, {"", "p", "p"}, {"p", "q", "q"}});
  nodes.Remove("q");
  EXPECT_EQ(treetest::FailureOf([&] { Layout(nodes, 7, hx::tvwRootLines); }),
            hx::ErrorCode::OutOfRange);
  // Styles without tree lines never search.
  EXPECT_EQ(Layout(nodes, 3, hx::tvwRootLines).size(), 2u);

  // A child whose parent was removed cannot be tested for visibility.
  hx::ASPNodes orphans;
  Build(orphans, {{"", "r", "r"}, {"r", "c", "c"}});
  orphans.Remove("r");
  EXPECT_EQ(treetest::FailureOf([&] { Layout(orphans, 0, hx::tvwRootLines); }),
            hx::ErrorCode::NotFound);
}

}  // namespace
