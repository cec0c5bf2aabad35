#pragma once

// What the TreeView library's own code shares: the state behind each public class, the nodes'
// shared block and the accessors to the fields that have no automation member. Not installed.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hx/frame/keyed_collection.h"
#include "hx/frame/page_frame.h"
#include "hx/treeview.h"

namespace hx::tree {
struct NodeBlock;
struct SiblingIndex;
}  // namespace hx::tree

namespace hx {

// A node's fields and the node itself, in one allocation of its block: the node points back at
// the fields it is part of.
struct ASPNode::State {
  explicit State(tree::NodeBlock& owner) : node(*this), block(&owner) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  static State& Of(ASPNode& node) { return *node.state_; }
  static const State& Of(const ASPNode& node) { return *node.state_; }

  ASPNode node;
  tree::NodeBlock* block;
  std::string parentKey;  // the Relative given to Add
  std::int32_t relationship = 0;
  std::string key;
  std::string text;
  std::string image;
  std::string expandedImage;
  std::string url;
  std::string target;
  std::string toolTipText;
  std::int32_t children = 0;
  std::int32_t level = 0;
  std::string foreColor;
  std::string fullPath;
  bool bold = false;
  bool expanded = false;
  bool expandable = false;  // children not added yet: drawn as a parent all the same
  std::string dhtml;
  // Nodes of the same block: alive as long as the block is.
  ASPNode* root = nullptr;
  ASPNode* parent = nullptr;
  ASPNode* child = nullptr;
  bool lastSibling = false;
  std::int32_t listPosition = 0;
  std::int32_t index = 0;
  // The node's entry while it is in the collection.
  const frame::KeyedCollection<ASPNode>::Slot* entry = nullptr;
};

struct ASPNodes::State {
  static State& Of(ASPNodes& nodes) { return *nodes.state_; }
  static const State& Of(const ASPNodes& nodes) { return *nodes.state_; }

  std::shared_ptr<tree::NodeBlock> block;
  frame::KeyedCollection<ASPNode> items;
  std::shared_ptr<tree::SiblingIndex> siblings;
  ASPNode* lastAdded = nullptr;
};

struct ASPTreeView::State {
  static State& Of(ASPTreeView& tree) { return *tree.state_; }
  static const State& Of(const ASPTreeView& tree) { return *tree.state_; }

  frame::PageFrame frame;
  std::shared_ptr<ASPNodes> nodes;
  std::shared_ptr<ASPNode> selectedItem;
  std::string imagePath;
  std::string pathSeparator;
  bool autoScrolling = false;
  std::string className;
  std::string classText;  // Class="..." once a render saw Class set
  bool singleSelect = false;
  std::int32_t style = 0;
  std::int32_t effectiveLineStyle = 0;  // what renders use; styles 0 and 1 force root lines
  std::int32_t lineStyle = 0;           // as the script last set it
  std::string stateQuery;               // the query every toggle link carries
  std::string queryString;
  bool accessibleMarkup = false;
};

}  // namespace hx

namespace hx::tree {

using NodeFields = ASPNode::State;
using NodesFields = ASPNodes::State;
using TreeViewFields = ASPTreeView::State;

// Every node a collection creates lives here until the last reference to any of them (the
// collection's, or one a script kept) goes away. Parent, Child and Root are plain pointers into
// the block, so they keep naming their node after it was removed from the collection, and the
// parent/child cycles cost no reference count.
struct NodeBlock : std::enable_shared_from_this<NodeBlock> {
  std::vector<std::unique_ptr<NodeFields>> nodes;
  // The collection's entries while it exists, for a node's ChildNodes.
  const frame::KeyedCollection<ASPNode>* items = nullptr;
};

// Add's backward search stops at the last node, in collection order, whose Relative text equals
// the new node's exactly; each group keeps its nodes in that order. Positions never swap, so the
// order of two members stays valid however the collection changes around them.
struct SiblingIndex {
  using Entry = frame::KeyedCollection<ASPNode>::Slot;
  struct InCollectionOrder {
    const frame::KeyedCollection<ASPNode>* items;
    bool operator()(const Entry* a, const Entry* b) const {
      return items->PositionOf(a) < items->PositionOf(b);
    }
  };
  using Group = std::set<const Entry*, InCollectionOrder>;

  explicit SiblingIndex(const frame::KeyedCollection<ASPNode>& collection) : items(collection) {}

  Group& GroupOf(const std::string& parentKey) {
    return byParentKey.try_emplace(parentKey, InCollectionOrder{&items}).first->second;
  }

  const frame::KeyedCollection<ASPNode>& items;
  std::unordered_map<std::string, Group> byParentKey;
};

inline NodeFields& Internal(ASPNode& node) {
  return NodeFields::Of(node);
}
inline const NodeFields& Internal(const ASPNode& node) {
  return NodeFields::Of(node);
}
inline NodesFields& Internal(ASPNodes& nodes) {
  return NodesFields::Of(nodes);
}
inline const NodesFields& Internal(const ASPNodes& nodes) {
  return NodesFields::Of(nodes);
}
inline TreeViewFields& Internal(ASPTreeView& tree) {
  return TreeViewFields::Of(tree);
}
inline const TreeViewFields& Internal(const ASPTreeView& tree) {
  return TreeViewFields::Of(tree);
}

// Whether the render draws the node as a parent: it has children added, or is Expandable (its
// children were left out). Every has-children question of the render asks this.
inline bool HasChildren(const NodeFields& f) {
  return f.children > 0 || f.expandable;
}

// A counted reference to a node of the block (none for nullptr). Whoever asks holds a reference
// into the block, so the block is alive.
inline std::shared_ptr<ASPNode> Handle(NodeBlock& block, ASPNode* node) {
  if (!node) return nullptr;
  return std::shared_ptr<ASPNode>(block.shared_from_this(), node);
}

// The node at a 0-based position.
inline ASPNode& NodeAt(const ASPNodes& nodes, std::size_t position) {
  return *Internal(nodes).items.At(position);
}

// The node stored under a key (ignoring letter case), or nullptr. Every node of a collection is
// a mutable object of its block; the collection only hands it out as const.
inline ASPNode* FindNode(const ASPNodes& nodes, std::string_view key) {
  return const_cast<ASPNode*>(Internal(nodes).items.Find(key));
}

}  // namespace hx::tree
