#pragma once

// Which nodes a render draws, and for the tree-line styles (4 to 7) the images in front of each:
// one line column per ancestor level and the node's connector. Plain data, computed one node at
// a time in collection order, so that a failure leaves the lines before it already emitted.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tree_internal.h"

namespace hx::tree {

// An ancestor's column: a vertical line while that ancestor has siblings below, else blank.
enum class LineColumn : std::uint8_t { Line, Space };

struct TreeLines {
  std::vector<LineColumn> columns;  // the highest ancestor first
  std::string_view connector;       // image file; empty when nothing is drawn at all
  bool toggle = false;              // the connector is the node's plus/minus toggle link
};

struct VisibleNode {
  ASPNode* node = nullptr;
  TreeLines lines;  // styles 4 to 7 only
};

// Walks the collection, first to last. Drawing a node with children as the last child of its
// parent sets its LastSibling, which its descendants' columns read.
//
// The walk takes the collection's order once and, in one backward pass, each node's first later
// node of the same level, so the next-sibling test costs no scan; its answers are only used
// while every node's list position is its place in that order (the request-state pass numbers
// them before each render), else the literal scan runs.
class TreeWalk {
 public:
  TreeWalk(const ASPNodes& nodes, std::int32_t style, std::int32_t effectiveLineStyle);

  // The next node to draw, or nullptr at the end; valid until the next call. A parent that is
  // not in the collection fails with NotFound; a node counted as having children but last in
  // the collection, OutOfRange.
  const VisibleNode* Next();

 private:
  bool IsVisible(const ASPNode& node);
  void LinesOf(ASPNode& node, TreeLines& lines) const;
  bool HasNextSibling(const ASPNode& node) const;
  bool IsLastLeaf(const ASPNode& node) const;
  const ASPNode& At(std::int32_t position) const;

  const ASPNodes& nodes_;
  std::vector<ASPNode*> order_;
  // Per position of order_: the position of the first later node of the same level, or -1.
  std::vector<std::int32_t> nextOfLevel_;
  bool numbered_ = true;
  std::int32_t style_;
  std::int32_t effectiveLineStyle_;
  std::size_t next_ = 0;
  VisibleNode current_;
  // The last Relative looked up: siblings follow each other, and one text always finds the same
  // node while the collection does not change.
  const frame::StoredText* lastParentKey_ = nullptr;
  const ASPNode* lastParent_ = nullptr;
};

// Every node the walk yields, for callers that want them all at once.
std::vector<VisibleNode> LayoutTree(const ASPNodes& nodes, std::int32_t style,
                                    std::int32_t effectiveLineStyle);

}  // namespace hx::tree
