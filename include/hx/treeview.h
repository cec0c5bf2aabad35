#pragma once

// The TreeView control: ASPTreeView, its node collection ASPNodes and the nodes, ASPNode.
// The collection keeps its nodes in depth-first display order as they are added; the control
// reads the request's query string into the nodes' open/selected state and writes the tree as
// HTML with toggle links that carry that state to the next request.

#include <cstdint>
#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/frame/keyed_collection.h"
#include "hx/frame/page_frame.h"
#include "hx/object.h"
#include "hx/variant.h"

namespace hx {

// Which parts a node line has.
enum HxTreeStyle : std::int32_t {
  tvwTextOnly = 0,
  tvwPictureText = 1,
  tvwPlusMinusText = 2,
  tvwPlusPictureText = 3,
  tvwTreelinesText = 4,
  tvwTreelinesPictureText = 5,
  tvwTreelinesPlusMinusText = 6,
  tvwTreelinesPlusMinusPictureText = 7,
};

// Whether root nodes get tree lines and toggles of their own.
enum HxTreeLineStyle : std::int32_t {
  tvwTreeLines = 0,
  tvwRootLines = 1,
};

// Where Nodes.Add places a node relative to another.
enum HxTreeRelationship : std::int32_t {
  tvwChild = 4,
};

class ASPNode;
class ASPNodes;
class ASPTreeView;

// The library's own view of its objects. Only the library (and its tests) define and use these
// accessors; scripts and programs see the automation members alone.
namespace tree {

// The one allocation that holds every node a collection ever created.
struct NodeBlock;
// The collection's nodes grouped by their exact Relative text, for Add's sibling search.
struct SiblingIndex;

struct NodeFields {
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

struct NodesFields {
  std::shared_ptr<NodeBlock> block;
  frame::KeyedCollection<ASPNode> items;
  std::shared_ptr<SiblingIndex> siblings;
  ASPNode* lastAdded = nullptr;
};

struct TreeViewFields {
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
};

NodeFields& Internal(ASPNode& node);
const NodeFields& Internal(const ASPNode& node);
NodesFields& Internal(ASPNodes& nodes);
const NodesFields& Internal(const ASPNodes& nodes);
TreeViewFields& Internal(ASPTreeView& tree);
const TreeViewFields& Internal(const ASPTreeView& tree);

}  // namespace tree

// One node of the tree, handed out by ASPNodes.Add; scripts cannot create one.
class HX_API ASPNode : public Object {
 public:
  ~ASPNode() override;

  std::int32_t Index() const { return fields_.index; }
  std::shared_ptr<ASPNode> Child() const;
  std::shared_ptr<ASPNode> Parent() const;
  std::shared_ptr<ASPNode> Root() const;
  bool Expanded() const { return fields_.expanded; }
  bool Bold() const { return fields_.bold; }
  void Bold(bool value) { fields_.bold = value; }
  void ExpandedImage(std::string value) { fields_.expandedImage = std::move(value); }
  const std::string& ExpandedImage() const { return fields_.expandedImage; }
  const std::string& FullPath() const { return fields_.fullPath; }
  const std::string& ForeColor() const { return fields_.foreColor; }
  void ForeColor(std::string value) { fields_.foreColor = std::move(value); }
  std::int32_t Children() const { return fields_.children; }
  void Target(std::string value) { fields_.target = std::move(value); }
  const std::string& Target() const { return fields_.target; }
  void URL(std::string value) { fields_.url = std::move(value); }
  const std::string& URL() const { return fields_.url; }
  void Image(std::string value) { fields_.image = std::move(value); }
  const std::string& Image() const { return fields_.image; }
  void Text(std::string value) { fields_.text = std::move(value); }
  const std::string& Text() const { return fields_.text; }
  // Changing the key does not re-key the collection, which finds the node under its old key.
  void Key(std::string value) { fields_.key = std::move(value); }
  const std::string& Key() const { return fields_.key; }
  void ToolTipText(std::string value) { fields_.toolTipText = std::move(value); }
  const std::string& ToolTipText() const { return fields_.toolTipText; }
  // Marks the node open; the next Show opens its ancestors (and closes it again unless clicked).
  void EnsureVisible() { fields_.expanded = true; }
  void DHTML(std::string value) { fields_.dhtml = std::move(value); }
  const std::string& DHTML() const { return fields_.dhtml; }

  const ClassInfo& Describe() const override;

 private:
  friend class ASPNodes;
  friend tree::NodeFields& tree::Internal(ASPNode&);
  friend const tree::NodeFields& tree::Internal(const ASPNode&);

  explicit ASPNode(tree::NodeBlock& block) : block_(&block) {}
  // A counted reference to a node of this node's block (none for nullptr).
  std::shared_ptr<ASPNode> Handle(ASPNode* node) const;

  tree::NodeBlock* block_;
  tree::NodeFields fields_;
};

// The TreeView's nodes, in display order: every node is followed by its descendants.
class HX_API ASPNodes : public Object {
 public:
  ASPNodes();
  ~ASPNodes() override;

  // Creates a node, links it under the node keyed Relative (if given) and inserts it after its
  // parent's last descendant. Arguments that are missing or do not convert are left out, but
  // a Key that does not convert fails the Add (an omitted one generates a key).
  std::shared_ptr<ASPNode> Add(
      const Variant& Relative = Variant::Missing(),
      const Variant& Relationship = Variant::Missing(), const Variant& Key = Variant::Missing(),
      const Variant& Text = Variant::Missing(), const Variant& Image = Variant::Missing(),
      const Variant& ExpandedImage = Variant::Missing(), const Variant& URL = Variant::Missing(),
      const Variant& Target = Variant::Missing(), const Variant& ToolTipText = Variant::Missing());
  // A number is a 1-based position, a text a key (ignoring letter case).
  std::shared_ptr<ASPNode> Item(const Variant& indexKey) const;
  std::int32_t Count() const { return fields_.items.Count(); }
  void Remove(const Variant& indexKey);
  std::shared_ptr<Enumerator> NewEnum() const { return fields_.items.NewEnum(); }

  auto begin() const { return fields_.items.begin(); }
  auto end() const { return fields_.items.end(); }

  const ClassInfo& Describe() const override;

 private:
  friend tree::NodesFields& tree::Internal(ASPNodes&);
  friend const tree::NodesFields& tree::Internal(const ASPNodes&);

  // Steps of Add after the parent is linked: finds the place and inserts the node there.
  void InsertChild(ASPNode& node, std::shared_ptr<ASPNode> handle);

  tree::NodesFields fields_;
};

// The creatable TreeView control, HXTREE.ASPTreeView.
class HX_API ASPTreeView : public Object {
 public:
  ASPTreeView();
  ~ASPTreeView() override;

  // Only the clicked node's branch is open; Node query values open nothing.
  void SingleSelect(bool value) { fields_.singleSelect = value; }
  bool SingleSelect() const { return fields_.singleSelect; }
  // Joins the texts of the selected node's FullPath.
  void PathSeparator(std::string value) { fields_.pathSeparator = std::move(value); }
  const std::string& PathSeparator() const { return fields_.pathSeparator; }
  // Toggle links carry an anchor that brings the browser back to the clicked node.
  void AutoScrolling(bool value) { fields_.autoScrolling = value; }
  bool AutoScrolling() const { return fields_.autoScrolling; }
  // Folder of every image; a "/" is appended when missing.
  void ImagePath(std::string value);
  const std::string& ImagePath() const { return fields_.imagePath; }
  // Style-sheet class written into the wrapper and the node links.
  void Class(std::string value) { fields_.className = std::move(value); }
  const std::string& Class() const { return fields_.className; }
  // HxTreeStyle; any whole number is stored.
  void Style(std::int32_t value) { fields_.style = value; }
  std::int32_t Style() const { return fields_.style; }
  // HxTreeLineStyle; any whole number is stored. A write also sets the line style renders use.
  void LineStyle(std::int32_t value);
  std::int32_t LineStyle() const { return fields_.lineStyle; }

  // Reading creates an empty collection when none is held.
  std::shared_ptr<ASPNodes> Nodes();
  // Takes the collection and clears every node's Expanded, LastSibling and FullPath. None is
  // taken too (a later read creates an empty collection), then fails with ObjectNotSet.
  void Nodes(std::shared_ptr<ASPNodes> nodes);
  // The node the last render selected, or none.
  std::shared_ptr<ASPNode> SelectedItem() const { return fields_.selectedItem; }

  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  void OnEndPage();
  // Reads the request's tree state into the nodes and writes the tree; returns empty.
  Variant Show();
  // The markup Show writes, as text.
  std::string ViewSource();
  // The page's own query text, carried by every toggle link after the tree's state.
  void QueryString(std::string value) { fields_.queryString = std::move(value); }

  const ClassInfo& Describe() const override;

 private:
  friend tree::TreeViewFields& tree::Internal(ASPTreeView&);
  friend const tree::TreeViewFields& tree::Internal(const ASPTreeView&);

  frame::PageFrame frame_;
  tree::TreeViewFields fields_;
};

}  // namespace hx
