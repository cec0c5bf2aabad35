/*
 * Each node is a thin face over its fields in state_, which live in a block shared with the rest
 * of its collection. Strings pass through that block's text store, and links to other nodes are
 * handed out as handles made from the block. ASPNodes::Add fills in the index, level and links
 * read here. Expanded and Selected leave page defaults that WithPageDefaults turns into request
 * values, while EnsureVisible marks the node for the request pass itself. Describe binds the
 * members to their script names.
 */
#include "hx/class_builder.h"
#include "tree_internal.h"

namespace hx {

ASPNode::~ASPNode() = default;

// Set by Add to the count at that moment plus one, so it is not the display position: a fourth
// node added under the first one has Index 4 but stands second.
std::int32_t ASPNode::Index() const {
  return state_->index;
}
std::shared_ptr<ASPNode> ASPNode::Child() const {
  return tree::Handle(*state_->block, state_->child);
}
std::shared_ptr<ASPNode> ASPNode::Parent() const {
  return tree::Handle(*state_->block, state_->parent);
}
// The node at the front of the collection when this one was added, not its own topmost ancestor:
// with roots A and B, a child of B has A as its Root.
std::shared_ptr<ASPNode> ASPNode::Root() const {
  return tree::Handle(*state_->block, state_->root);
}
// Reads the state the request pass works out, not the page default that the setter stores, so the
// two can differ.
bool ASPNode::Expanded() const {
  return state_->expanded;
}
namespace {

// Counted in the block, so that a tree without defaults never looks for them.
void CountPageDefault(tree::NodeFields& f, bool before) {
  // A node counts once however many defaults it has: Expanded(true) then Selected(true) raises the
  // count by 1 in total, and it drops again when both are off.
  const bool after = f.pageExpanded || f.pageSelected;
  if (after && !before) ++f.block->pageDefaults;
  if (!after && before) --f.block->pageDefaults;
}

}  // namespace

void ASPNode::Expanded(bool value) {
  // Taken before the field changes; afterwards the transition could no longer be told.
  const bool before = state_->pageExpanded || state_->pageSelected;
  state_->pageExpanded = value;
  CountPageDefault(*state_, before);
}
bool ASPNode::Selected() const {
  return state_->pageSelected;
}
// Other nodes keep their own mark; when several are selected, WithPageDefaults takes the first in
// collection order.
void ASPNode::Selected(bool value) {
  const bool before = state_->pageExpanded || state_->pageSelected;
  state_->pageSelected = value;
  CountPageDefault(*state_, before);
}
bool ASPNode::Bold() const {
  return state_->bold;
}
void ASPNode::Bold(bool value) {
  state_->bold = value;
}
void ASPNode::ExpandedImage(std::string value) {
  tree::SetText(*state_, state_->expandedImage, value);
}
const std::string& ASPNode::ExpandedImage() const {
  return state_->block->texts.Materialize(state_->expandedImage);
}
// Nothing is computed here. The request pass stores the path for the clicked node, the Text of its
// ancestors and its own joined by the tree's separator: B under A with "/" gives "A/B".
const std::string& ASPNode::FullPath() const {
  return state_->block->texts.Materialize(tree::FullPathOf(*state_));
}
const std::string& ASPNode::ForeColor() const {
  return state_->block->texts.Materialize(state_->foreColor);
}
void ASPNode::ForeColor(std::string value) {
  tree::SetText(*state_, state_->foreColor, value);
}
std::int32_t ASPNode::Children() const {
  return state_->children;
}
void ASPNode::Target(std::string value) {
  tree::SetText(*state_, state_->target, value);
}
const std::string& ASPNode::Target() const {
  return state_->block->texts.Materialize(state_->target);
}
void ASPNode::URL(std::string value) {
  tree::SetText(*state_, state_->url, value);
}
const std::string& ASPNode::URL() const {
  return state_->block->texts.Materialize(state_->url);
}
void ASPNode::Image(std::string value) {
  tree::SetText(*state_, state_->image, value);
}
const std::string& ASPNode::Image() const {
  return state_->block->texts.Materialize(state_->image);
}
void ASPNode::Text(std::string value) {
  tree::SetText(*state_, state_->text, value);
}
const std::string& ASPNode::Text() const {
  return state_->block->texts.Materialize(state_->text);
}
void ASPNode::Key(std::string value) {
  // The collection still finds the node under the key it was added with.
  frame::TextStore& texts = state_->block->texts;
  // Only the first change saves the old key: added as "a", then renamed "b" and "c", the node
  // stays indexed under "a". A node in no collection has no such key to keep.
  if (state_->entry && !state_->keyChanged) {
    // Has to come before the Assign below, which overwrites the key being saved.
    texts.Share(state_->block->indexedKeys.try_emplace(state_).first->second, state_->key);
    state_->keyChanged = true;
  }
  texts.Assign(state_->key, value);
}
const std::string& ASPNode::Key() const {
  return state_->block->texts.Materialize(state_->key);
}
void ASPNode::ToolTipText(std::string value) {
  tree::SetText(*state_, state_->toolTipText, value);
}
const std::string& ASPNode::ToolTipText() const {
  return state_->block->texts.Materialize(state_->toolTipText);
}
// Only a mark: the request pass opens the ancestors of a marked node, and closes the node itself
// again unless it is the clicked one.
void ASPNode::EnsureVisible() {
  state_->expanded = true;
}
void ASPNode::DHTML(std::string value) {
  tree::SetText(*state_, state_->dhtml, value);
}
const std::string& ASPNode::DHTML() const {
  return state_->block->texts.Materialize(state_->dhtml);
}
void ASPNode::Expandable(bool value) {
  state_->expandable = value;
}
bool ASPNode::Expandable() const {
  return state_->expandable;
}

// Children follow their parent in display order, before the first later node that is not
// deeper than the parent. A node taken out of the collection has its children looked for in
// the whole collection.
std::vector<std::shared_ptr<ASPNode>> ASPNode::ChildNodes() const {
  std::vector<std::shared_ptr<ASPNode>> children;
  const auto* items = state_->block->items;
  // The items pointer is null once the collection is destroyed, though a held node lives on.
  if (!items || state_->children == 0) return children;
  std::size_t first = 0;
  std::size_t end = static_cast<std::size_t>(items->Count());
  if (state_->entry) {
    first = items->PositionOf(state_->entry) + 1;
    const ASPNode* stop = nullptr;
    // For A, A1, A1a, A2, B with A and B as roots, A stands at 0 and the stop is B at 4, so
    // positions 1 to 3 are scanned. Without a stop the subtree runs to the end of the collection.
    if (const auto* after = items->FirstAfterAtMost(first - 1, state_->level)) stop = after->get();
    if (stop) end = items->PositionOf(tree::Internal(*stop).entry);
  }
  for (std::size_t position = first; position < end; ++position) {
    const std::shared_ptr<ASPNode>& node = items->At(position);
    // The range also holds deeper descendants, such as A1a above. Comparing the parent by address
    // rather than by key keeps this right after a Key change.
    if (tree::Internal(*node).parent == this) children.push_back(node);
  }
  return children;
}

// Tags sit in a side map of the block, keyed by the node's fields; a node without an entry reads
// as an empty Variant.
Variant ASPNode::Tag() const {
  const auto found = state_->block->tags.find(state_);
  return found == state_->block->tags.end() ? Variant() : found->second;
}
void ASPNode::Tag(Variant value) {
  auto& tags = state_->block->tags;
  // Storing an empty value erases the entry, which reads back the same and keeps the map to nodes
  // that have a tag.
  if (value.IsEmpty()) {
    tags.erase(state_);
  } else {
    tags.insert_or_assign(state_, std::move(value));
  }
}

const ClassInfo& ASPNode::Describe() const {
  // Built on the first call and shared by all nodes. Members with no Let, such as Index and
  // FullPath, are bound for reading only, and assigning an object to Tag goes through the same
  // setter as a plain value.
  static const ClassInfo info =
      ClassBuilder<ASPNode>("ASPNode", "{1864F18B-83C0-4E5A-9FF6-040725D50967}",
                            "{4DAC0908-F4A1-4FB9-B3F3-DCCB3A336CDA}")
          .Get("Index", &ASPNode::Index)
          .Get("Child", &ASPNode::Child)
          .Get("Parent", &ASPNode::Parent)
          .Get("Root", &ASPNode::Root)
          .Get("Expanded", &ASPNode::Expanded)
          .Get("Bold", &ASPNode::Bold)
          .Let("Bold", &ASPNode::Bold)
          .Let("ExpandedImage", &ASPNode::ExpandedImage)
          .Get("ExpandedImage", &ASPNode::ExpandedImage)
          .Get("FullPath", &ASPNode::FullPath)
          .Get("ForeColor", &ASPNode::ForeColor)
          .Let("ForeColor", &ASPNode::ForeColor)
          .Get("Children", &ASPNode::Children)
          .Let("Target", &ASPNode::Target)
          .Get("Target", &ASPNode::Target)
          .Let("URL", &ASPNode::URL)
          .Get("URL", &ASPNode::URL)
          .Let("Image", &ASPNode::Image)
          .Get("Image", &ASPNode::Image)
          .Let("Text", &ASPNode::Text)
          .Get("Text", &ASPNode::Text)
          .Default()
          .Let("Key", &ASPNode::Key)
          .Get("Key", &ASPNode::Key)
          .Let("ToolTipText", &ASPNode::ToolTipText)
          .Get("ToolTipText", &ASPNode::ToolTipText)
          .Method("EnsureVisible", &ASPNode::EnsureVisible)
          .Let("DHTML", &ASPNode::DHTML)
          .Get("DHTML", &ASPNode::DHTML)
          .Let("Expandable", &ASPNode::Expandable)
          .Get("Expandable", &ASPNode::Expandable)
          .Let("Expanded", &ASPNode::Expanded)
          .Let("Selected", &ASPNode::Selected)
          .Get("Selected", &ASPNode::Selected)
          .Get("Tag", &ASPNode::Tag)
          .Let("Tag", &ASPNode::Tag)
          .Set("Tag", [](ASPNode& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Build();
  return info;
}

}  // namespace hx
