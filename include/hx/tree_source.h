#pragma once

/// \file
/// Where a tree's nodes come from when the tree pulls them: ASPTreeView::Populate asks a source
/// four questions, for the roots and for the open branches only, so that a page of a large
/// hierarchy (folders, a catalogue) adds exactly the nodes the request can show.
///
///     class Catalogue : public hx::TreeSource { ... };  // the four questions
///     tree->Populate(catalogue);
///     tree->Show();

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/variant.h"

namespace hx {

/// One node as a source answers it: the fields ASPNodes::Add and the node's properties take.
struct TreeNode {
  std::string key{};            ///< unique in the tree; never empty
  std::string text{};           ///< the node's Text
  std::string image{};          ///< the node's Image
  std::string expandedImage{};  ///< the node's ExpandedImage
  std::string url{};            ///< the node's URL
  std::string target{};         ///< the node's Target
  std::string toolTipText{};    ///< the node's ToolTipText
  bool bold = false;            ///< the node's Bold
  std::string foreColor{};      ///< the node's ForeColor
  Variant tag{};                ///< the node's Tag
};

/// A hierarchy that answers for one node at a time. Keys are asked as a request gives them:
/// when the tree's Nodes ignore letter case (the default), a key in another letter case should
/// name the same node, as hx::KeysEqual compares them; the answers carry each node's own key.
class HX_API TreeSource {
 public:
  virtual ~TreeSource();

  /// The root nodes, in the tree's order.
  virtual std::vector<TreeNode> Roots() const = 0;
  /// The children of the node under the key, in the tree's order; none for a leaf, for a node
  /// whose children are not known yet, and for a key that names no node.
  virtual std::vector<TreeNode> Children(std::string_view key) const = 0;
  /// The parent of the node under the key; none for a root and for a key that names no node.
  virtual std::optional<TreeNode> Parent(std::string_view key) const = 0;
  /// Whether the node under the key has children (known or not yet known); drawn with its plus
  /// box while they are left out.
  virtual bool HasChildren(std::string_view key) const = 0;
};

}  // namespace hx
