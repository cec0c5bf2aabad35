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
    : nodes_(nodes), style_(style), effectiveLineStyle_(effectiveLineStyle) {
  order_.reserve(static_cast<std::size_t>(nodes.Count()));
  for (const auto& node : Internal(nodes).entries) order_.push_back(node.get());
  // Only the tree-line styles ask for next siblings.
  if (style_ < tvwTreelinesText || style_ > tvwTreelinesPlusMinusPictureText) return;
  for (std::size_t p = 0; p < order_.size() && numbered_; ++p) {
    numbered_ = Internal(*order_[p]).listPosition == static_cast<std::int32_t>(p + 1);
  }
  if (!numbered_) return;
  nextOfLevel_.assign(order_.size(), -1);
  std::vector<std::int32_t> laterAt;  // by level: the nearest later position seen so far
  for (std::size_t p = order_.size(); p-- > 0;) {
    const auto level = static_cast<std::size_t>(std::max(0, Internal(*order_[p]).level));
    if (level >= laterAt.size()) laterAt.resize(level + 1, -1);
    nextOfLevel_[p] = laterAt[level];
    laterAt[level] = static_cast<std::int32_t>(p);
  }
}

const VisibleNode* TreeWalk::Next() {
  while (next_ < order_.size()) {
    ASPNode& node = *order_[next_++];
    if (!IsVisible(node)) continue;
    current_.node = &node;
    if (style_ >= tvwTreelinesText && style_ <= tvwTreelinesPlusMinusPictureText) {
      LinesOf(node, current_.lines);
    }
    return &current_;
  }
  return nullptr;
}

// Shown when a root, itself open, or its parent open: the parent alone decides, not the
// ancestors above it.
bool TreeWalk::IsVisible(const ASPNode& node) {
  const NodeFields& f = Internal(node);
  if (f.level == 0 || f.expanded) return true;
  if (!lastParentKey_ || *lastParentKey_ != f.parentKey) {
    lastParent_ = FindNode(nodes_, f.parentKey);
    lastParentKey_ = &f.parentKey;
  }
  if (!lastParent_) throw AutomationError(ErrorCode::NotFound, f.parentKey);
  return Internal(*lastParent_).expanded;
}

void TreeWalk::LinesOf(ASPNode& node, TreeLines& lines) const {
  NodeFields& f = Internal(node);
  lines.columns.clear();
  lines.connector = {};
  lines.toggle = false;
  // Under tvwTreeLines a root has neither columns nor connector; its text or picture toggles.
  const bool rootLines = effectiveLineStyle_ == tvwRootLines;
  if (f.level == 0 && !rootLines) return;

  for (const ASPNode* a = f.parent; a; a = Internal(*a).parent) {
    lines.columns.push_back(Internal(*a).lastSibling ? LineColumn::Space : LineColumn::Line);
  }
  std::reverse(lines.columns.begin(), lines.columns.end());
  // Under tvwTreeLines the root's column is left out.
  if (!rootLines && !lines.columns.empty()) lines.columns.erase(lines.columns.begin());

  const bool hasChildren = HasChildren(f);
  const bool continues = hasChildren ? HasNextSibling(node) : !IsLastLeaf(node);
  const ConnectorRow& row = ConnectorFor(hasChildren, continues, f.listPosition == 1);
  const bool toggles =
      style_ == tvwTreelinesPlusMinusText || style_ == tvwTreelinesPlusMinusPictureText;
  lines.connector = !toggles ? row.plain : f.expanded ? row.open : row.closed;
  lines.toggle = toggles && hasChildren;
  if (row.setsLastSibling) f.lastSibling = true;
}

// The first later node at the same level, or the last node of the collection, decides: a
// sibling is at the same level under the same Relative.
bool TreeWalk::HasNextSibling(const ASPNode& node) const {
  const NodeFields& f = Internal(node);
  const auto count = static_cast<std::int32_t>(order_.size());
  // An Expandable node without children added ends the search when it is the last node, as in
  // the whole tree, where only its own descendants would follow it.
  if (f.children == 0 && f.listPosition >= count) return false;
  if (numbered_) {
    // Beyond the last node is the collection's out-of-range error, as the scan would meet it.
    if (f.listPosition >= count) At(f.listPosition + 1);
    const std::int32_t later = nextOfLevel_[static_cast<std::size_t>(f.listPosition - 1)];
    return later >= 0 &&
           Internal(*order_[static_cast<std::size_t>(later)]).parentKey == f.parentKey;
  }
  for (std::int32_t position = f.listPosition + 1;; ++position) {
    const NodeFields& m = Internal(At(position));
    if (m.level == f.level || m.listPosition >= count) {
      return m.level == f.level && m.parentKey == f.parentKey;
    }
  }
}

bool TreeWalk::IsLastLeaf(const ASPNode& node) const {
  const NodeFields& f = Internal(node);
  const auto count = static_cast<std::int32_t>(order_.size());
  return f.listPosition >= count || Internal(At(f.listPosition + 1)).level < f.level;
}

// The node at a 1-based position; beyond the collection is the collection's out-of-range error.
const ASPNode& TreeWalk::At(std::int32_t position) const {
  if (position < 1 || position > static_cast<std::int32_t>(order_.size())) {
    throw AutomationError(ErrorCode::OutOfRange, std::to_string(position));
  }
  return *order_[static_cast<std::size_t>(position - 1)];
}

std::vector<VisibleNode> LayoutTree(const ASPNodes& nodes, std::int32_t style,
                                    std::int32_t effectiveLineStyle) {
  std::vector<VisibleNode> visible;
  TreeWalk walk(nodes, style, effectiveLineStyle);
  while (const VisibleNode* next = walk.Next()) visible.push_back(*next);
  return visible;
}

}  // namespace hx::tree
