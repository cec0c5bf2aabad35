#include "tree_layout.h"

#include <algorithm>
#include <string>

namespace hx::tree {
namespace {

// The connector of a node, as chosen by what follows it and whether it is the collection's
// first node. A leaf's connector is a plain image in every style; a parent's is a toggle in
// styles 6 and 7. Parents drawn without a next sibling set their LastSibling.
struct ConnectorRow {
  bool hasChildren;
  bool continues;           // parent: has a next sibling; leaf: is not the last
  bool first;               // the collection's first node
  std::string_view plain;   // styles 4 and 5
  std::string_view open;    // styles 6 and 7, node Expanded
  std::string_view closed;  // styles 6 and 7, node not Expanded
  bool setsLastSibling;
};

constexpr ConnectorRow kConnectors[] = {
    {true, false, true, "tv_dotsbt.gif", "tv_minusdotsbt.gif", "tv_plusdotsbt.gif", true},
    {true, false, false, "tv_dotsb.gif", "tv_minusdotsb.gif", "tv_plusdotsb.gif", true},
    {true, true, true, "tv_dotst.gif", "tv_minusdotst.gif", "tv_plusdotst.gif", false},
    {true, true, false, "tv_dots.gif", "tv_minusdots.gif", "tv_plusdots.gif", false},
    {false, false, true, "tv_dotsb.gif", "tv_dotsb.gif", "tv_dotsb.gif", false},
    {false, false, false, "tv_dotsb.gif", "tv_dotsb.gif", "tv_dotsb.gif", false},
    {false, true, true, "tv_dotst.gif", "tv_dotst.gif", "tv_dotst.gif", false},
    {false, true, false, "tv_dots.gif", "tv_dots.gif", "tv_dots.gif", false},
};

const ConnectorRow& ConnectorFor(bool hasChildren, bool continues, bool first) {
  return *std::find_if(std::begin(kConnectors), std::end(kConnectors), [&](const auto& row) {
    return row.hasChildren == hasChildren && row.continues == continues && row.first == first;
  });
}

}  // namespace

TreeWalk::TreeWalk(const ASPNodes& nodes, std::int32_t style, std::int32_t effectiveLineStyle)
    : nodes_(nodes), style_(style), effectiveLineStyle_(effectiveLineStyle) {}

std::optional<VisibleNode> TreeWalk::Next() {
  while (next_ < static_cast<std::size_t>(nodes_.Count())) {
    ASPNode& node = NodeAt(nodes_, next_++);
    if (!IsVisible(node)) continue;
    VisibleNode visible{&node, {}};
    if (style_ >= tvwTreelinesText && style_ <= tvwTreelinesPlusMinusPictureText) {
      visible.lines = LinesOf(node);
    }
    return visible;
  }
  return std::nullopt;
}

// Shown when a root, itself open, or its parent open: the parent alone decides, not the
// ancestors above it.
bool TreeWalk::IsVisible(const ASPNode& node) const {
  const NodeFields& f = Internal(node);
  if (f.level == 0 || f.expanded) return true;
  const ASPNode* parent = FindNode(nodes_, f.parentKey);
  if (!parent) throw AutomationError(ErrorCode::NotFound, f.parentKey);
  return Internal(*parent).expanded;
}

TreeLines TreeWalk::LinesOf(ASPNode& node) const {
  NodeFields& f = Internal(node);
  TreeLines lines;
  // Under tvwTreeLines a root has neither columns nor connector; its text or picture toggles.
  const bool rootLines = effectiveLineStyle_ == tvwRootLines;
  if (f.level == 0 && !rootLines) return lines;

  for (const ASPNode* a = f.parent; a; a = Internal(*a).parent) {
    lines.columns.push_back(Internal(*a).lastSibling ? LineColumn::Space : LineColumn::Line);
  }
  std::reverse(lines.columns.begin(), lines.columns.end());
  // Under tvwTreeLines the root's column is left out.
  if (!rootLines && !lines.columns.empty()) lines.columns.erase(lines.columns.begin());

  const bool hasChildren = f.children > 0;
  const bool continues = hasChildren ? HasNextSibling(node) : !IsLastLeaf(node);
  const ConnectorRow& row = ConnectorFor(hasChildren, continues, f.listPosition == 1);
  const bool toggles =
      style_ == tvwTreelinesPlusMinusText || style_ == tvwTreelinesPlusMinusPictureText;
  lines.connector = !toggles ? row.plain : f.expanded ? row.open : row.closed;
  lines.toggle = toggles && hasChildren;
  if (row.setsLastSibling) f.lastSibling = true;
  return lines;
}

// The first later node at the same level, or the last node of the collection, decides: a
// sibling is at the same level under the same Relative.
bool TreeWalk::HasNextSibling(const ASPNode& node) const {
  const NodeFields& f = Internal(node);
  const std::int32_t count = nodes_.Count();
  for (std::int32_t position = f.listPosition + 1;; ++position) {
    const NodeFields& m = Internal(At(position));
    if (m.level == f.level || m.listPosition >= count) {
      return m.level == f.level && m.parentKey == f.parentKey;
    }
  }
}

bool TreeWalk::IsLastLeaf(const ASPNode& node) const {
  const NodeFields& f = Internal(node);
  return f.listPosition >= nodes_.Count() || Internal(At(f.listPosition + 1)).level < f.level;
}

// The node at a 1-based position; beyond the collection is the collection's out-of-range error.
const ASPNode& TreeWalk::At(std::int32_t position) const {
  if (position < 1 || position > nodes_.Count()) {
    throw AutomationError(ErrorCode::OutOfRange, std::to_string(position));
  }
  return NodeAt(nodes_, static_cast<std::size_t>(position - 1));
}

std::vector<VisibleNode> LayoutTree(const ASPNodes& nodes, std::int32_t style,
                                    std::int32_t effectiveLineStyle) {
  std::vector<VisibleNode> visible;
  TreeWalk walk(nodes, style, effectiveLineStyle);
  while (auto next = walk.Next()) visible.push_back(std::move(*next));
  return visible;
}

}  // namespace hx::tree
