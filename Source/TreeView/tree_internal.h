#pragma once

// What the TreeView library's own code shares: the nodes' shared block and the accessors to the
// fields that have no automation member. Not installed.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hx/treeview.h"

namespace hx::tree {

// Every node a collection creates lives here until the last reference to any of them (the
// collection's, or one a script kept) goes away. Parent, Child and Root are plain pointers into
// the block, so they keep naming their node after it was removed from the collection, and the
// parent/child cycles cost no reference count.
struct NodeBlock : std::enable_shared_from_this<NodeBlock> {
  std::vector<std::unique_ptr<ASPNode>> nodes;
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
  return node.fields_;
}
inline const NodeFields& Internal(const ASPNode& node) {
  return node.fields_;
}
inline NodesFields& Internal(ASPNodes& nodes) {
  return nodes.fields_;
}
inline const NodesFields& Internal(const ASPNodes& nodes) {
  return nodes.fields_;
}
inline TreeViewFields& Internal(ASPTreeView& tree) {
  return tree.fields_;
}
inline const TreeViewFields& Internal(const ASPTreeView& tree) {
  return tree.fields_;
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
