#pragma once

// What the TreeView library's own code shares: the state behind each public class, the nodes'
// shared block and the accessors to the fields that have no automation member. Not installed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hx/frame/keyed_collection.h"
#include "hx/frame/page_frame.h"
#include "hx/frame/pool.h"
#include "hx/frame/text_store.h"
#include "hx/markup.h"
#include "hx/tree_texts.h"
#include "hx/treeview.h"

namespace hx::tree {
struct NodeBlock;
class SiblingIndex;
}  // namespace hx::tree

namespace hx {

// The key the collection finds a node under: the one it was added with.
std::string_view IndexedKey(const ASPNode& node);

// A node's fields and the node itself, in one place of its block's pool: the node points back at
// the fields it is part of. The texts live in the block's text store.
struct ASPNode::State {
  explicit State(tree::NodeBlock& owner) : node(*this), block(&owner) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();

  static State& Of(ASPNode& node) { return *node.state_; }
  static const State& Of(const ASPNode& node) { return *node.state_; }

  ASPNode node;
  tree::NodeBlock* block;
  // The node's entry while it is in the collection.
  const frame::KeyedCollection<ASPNode>::Slot* entry = nullptr;
  // Nodes of the same block: alive as long as the block is.
  ASPNode* root = nullptr;
  ASPNode* parent = nullptr;
  ASPNode* child = nullptr;
  // Links of the node's group in the sibling index, while it is in the collection.
  State* groupLeft = nullptr;
  State* groupRight = nullptr;
  State* groupUp = nullptr;
  // Pointers first, then texts, numbers and flags: no padding between them. FullPath and a
  // changed Key's indexed key are kept beside the nodes (NodeBlock), since few nodes have them.
  frame::StoredText parentKey;  // the Relative given to Add
  frame::StoredText key;
  frame::StoredText text;
  frame::StoredText image;
  frame::StoredText expandedImage;
  frame::StoredText url;
  frame::StoredText target;
  frame::StoredText toolTipText;
  frame::StoredText foreColor;
  frame::StoredText dhtml;
  std::int32_t relationship = 0;
  std::int32_t children = 0;
  std::int32_t level = 0;
  std::int32_t listPosition = 0;
  std::int32_t index = 0;
  bool bold = false;
  bool expanded = false;
  // One byte for the three flags that have no member pointer, so the node keeps its size.
  bool expandable : 1 = false;  // children not added yet: drawn as a parent all the same
  bool lastSibling : 1 = false;
  bool keyChanged : 1 = false;  // Key changed while in the collection: see NodeBlock::indexedKeys
  // The page's defaults for a request without tree state (Expanded and Selected written).
  bool pageExpanded : 1 = false;
  bool pageSelected : 1 = false;
};

struct ASPNodes::State {
  static State& Of(ASPNodes& nodes) { return *nodes.state_; }
  static const State& Of(const ASPNodes& nodes) { return *nodes.state_; }

  // Takes the node out of the sibling index and the changed keys too.
  void Remove(const Variant& indexKey);

  std::shared_ptr<tree::NodeBlock> block;
  frame::KeyedCollection<ASPNode> entries;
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
  bool encodeTexts = false;
  bool encodeTextsSet = false;  // the page wrote EncodeTexts: modern markup's default gives way
  std::int32_t markup = hxClassic;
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
  std::string stateName;  // in front of sNode, Exp and Node when set
  bool nodeLinks = false;
  // The request pass: run by ReadState or Show; a ReadState's pass is the next Show's.
  bool passRun = false;
  bool readPending = false;
  std::vector<std::string> passNodeValues;  // the Node values the last pass read
  bool selectionNamed = false;              // its sNode (or the page's default) found a node
  // The words of the render running: the page's, or the process's (Show sets them first).
  const TreeTexts* words = &CurrentTreeTexts();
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
// The nodes' texts live in the block's store, so they too outlive the collection.
struct NodeBlock : std::enable_shared_from_this<NodeBlock> {
  frame::TextStore texts;  // declared first, so that it goes after the nodes
  // FullPath of the nodes that have one (a render sets it on the node it selects).
  std::unordered_map<const NodeFields*, frame::StoredText> fullPaths;
  // The key each node whose Key changed while in the collection was added under.
  std::unordered_map<const NodeFields*, frame::StoredText> indexedKeys;
  // The Tag of the nodes that have one.
  std::unordered_map<const NodeFields*, Variant> tags;
  frame::Pool<NodeFields> nodes;
  // The collection's entries while it exists, for a node's ChildNodes.
  const frame::KeyedCollection<ASPNode>* items = nullptr;
  // How many nodes have Expanded or Selected written True: without any, the request pass need
  // not look for the page's defaults.
  std::size_t pageDefaults = 0;

  // Frees a node's text kept beside it, if it has one.
  void Drop(std::unordered_map<const NodeFields*, frame::StoredText>& side,
            const NodeFields& f) noexcept {
    const auto found = side.find(&f);
    if (found == side.end()) return;
    texts.Release(found->second);
    side.erase(found);
  }
};

// A node's FullPath, made on first use.
inline frame::StoredText& FullPathOf(NodeFields& f) {
  return f.block->fullPaths.try_emplace(&f).first->second;
}

// Sets one of a node's texts.
inline void SetText(NodeFields& f, frame::StoredText& field, std::string_view value) {
  f.block->texts.Assign(field, value);
}

// Add's backward search stops at the last node, in collection order, whose Relative text equals
// the new node's exactly; each group keeps its nodes in that order. Positions never swap, so the
// order of two members stays valid however the collection changes around them.
//
// Each group is a treap by collection position threaded through its nodes' own group links; a
// table open-addressed by the exact text's hash holds each group's root (whose Relative is the
// group's text). So a node costs the index three pointers, and a Relative text no copy.
class SiblingIndex {
 public:
  explicit SiblingIndex(const frame::KeyedCollection<ASPNode>& collection) : items_(collection) {}

  // The last node of the group of `parentKey`, or nullptr for none.
  NodeFields* LastOf(std::string_view parentKey) const;
  // Adds a node of the collection with a Relative to its group. On allocation failure the index
  // is as it was.
  void Insert(NodeFields& f);
  // Takes a node that Insert added out of its group.
  void Erase(NodeFields& f);

 private:
  std::size_t Mask() const { return roots_.size() - 1; }
  // The table place of a group, or of the empty place where it would go.
  std::size_t PlaceOf(std::string_view parentKey) const;
  std::size_t HomeOf(std::string_view parentKey) const;
  void Grow();
  void RemovePlace(std::size_t place);
  void RotateUp(NodeFields& f, std::size_t place);

  const frame::KeyedCollection<ASPNode>& items_;
  std::vector<NodeFields*> roots_;  // at most half full, linear probing
  std::size_t groups_ = 0;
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

// Whether the render escapes the page's texts: as the page set EncodeTexts, else by the markup's
// default (on in modern markup, off in classic).
inline bool EncodesTexts(const TreeViewFields& tree) {
  return tree.encodeTextsSet ? tree.encodeTexts : tree.markup == hxModern;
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
  return *Internal(nodes).entries.At(position);
}

// The node stored under a key (ignoring letter case), or nullptr. Every node of a collection is
// a mutable object of its block; the collection only hands it out as const.
inline ASPNode* FindNode(const ASPNodes& nodes, std::string_view key) {
  return const_cast<ASPNode*>(Internal(nodes).entries.Find(key));
}

}  // namespace hx::tree

namespace hx {

inline std::string_view IndexedKey(const ASPNode& node) {
  const tree::NodeFields& f = tree::Internal(node);
  if (!f.keyChanged) return f.key;
  return f.block->indexedKeys.find(&f)->second;
}

inline ASPNode::State::~State() {
  frame::TextStore& texts = block->texts;
  for (frame::StoredText* field : {&parentKey, &key, &text, &image, &expandedImage, &url, &target,
                                   &toolTipText, &foreColor, &dhtml}) {
    texts.Release(*field);
  }
  block->Drop(block->fullPaths, *this);
  block->Drop(block->indexedKeys, *this);
  block->tags.erase(this);
}

}  // namespace hx
