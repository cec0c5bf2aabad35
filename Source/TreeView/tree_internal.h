#pragma once

// What the TreeView library's own code shares: the nodes' shared block and the accessors to the
// fields that have no automation member. Not installed.

#include <memory>
#include <string_view>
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
