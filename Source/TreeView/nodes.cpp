#include <optional>
#include <string>

#include "hx/class_builder.h"
#include "hx/frame/collection_base_members.h"
#include "tree_internal.h"

namespace hx {
namespace {

using frame::Placement;

// Add copies its optional arguments one by one; one that is missing or does not convert leaves
// its field as it was and the others still go in. Omitted ones are common, so they are passed
// over before any conversion is tried.
void CopyText(const Variant& argument, tree::NodeFields& f, frame::StoredText& field) {
  if (argument.IsMissing()) return;
  std::string text;
  try {
    text = argument.ToText();
  } catch (const AutomationError&) {
    return;
  }
  tree::SetText(f, field, text);
}

// The Key copy, keeping the conversion's failure: the generated-key test that follows reads
// the argument itself, and there a Key that does not convert fails the Add.
std::optional<AutomationError> CopyKey(const Variant& argument, tree::NodeFields& f) {
  if (argument.IsMissing()) return std::nullopt;
  std::string text;
  try {
    text = argument.ToText();
  } catch (const AutomationError& failure) {
    return failure;
  }
  tree::SetText(f, f.key, text);
  return std::nullopt;
}

void CopyNumber(const Variant& argument, std::int32_t& field) {
  if (argument.IsMissing()) return;
  try {
    field = argument.ToInt32();
  } catch (const AutomationError&) {
  }
}

// Steps of Add after the parent is linked: finds the place and inserts the node there.
void InsertChild(tree::NodesFields& nodes, ASPNode& node, std::shared_ptr<ASPNode> handle);

}  // namespace

template class CollectionBase<ASPNodes, ASPNode>;

ASPNodes::ASPNodes() : state_(std::make_unique<State>()) {
  state_->block = std::make_shared<tree::NodeBlock>();
  state_->block->items = &state_->entries;
  state_->siblings = std::make_shared<tree::SiblingIndex>(state_->entries);
}

void ASPNodes::State::Remove(const Variant& indexKey) {
  const auto* entry = entries.EntryOf(indexKey);
  tree::NodeFields& f = tree::Internal(*entry->element);
  if (!f.parentKey.empty()) siblings->Erase(f);
  f.entry = nullptr;
  entries.RemoveEntry(entry);
  // Out of the collection, the node answers to its Key alone.
  if (f.keyChanged) block->Drop(block->indexedKeys, f);
  f.keyChanged = false;
}

ASPNodes::~ASPNodes() {
  // Nodes a script still holds outlive the collection, and are then in none.
  state_->block->items = nullptr;
}

std::shared_ptr<ASPNode> ASPNodes::Add(const Variant& Relative, const Variant& Relationship,
                                       const Variant& Key, const Variant& Text,
                                       const Variant& Image, const Variant& ExpandedImage,
                                       const Variant& URL, const Variant& Target,
                                       const Variant& ToolTipText) {
  tree::NodeBlock& block = *state_->block;
  tree::NodeFields& f = *block.nodes.New(block);
  ASPNode& node = f.node;
  std::shared_ptr<ASPNode> handle(block.shared_from_this(), &node);

  try {
    CopyText(Relative, f, f.parentKey);
    CopyNumber(Relationship, f.relationship);
    const std::optional<AutomationError> keyFailure = CopyKey(Key, f);
    CopyText(Text, f, f.text);
    CopyText(Image, f, f.image);
    CopyText(ExpandedImage, f, f.expandedImage);
    CopyText(URL, f, f.url);
    CopyText(Target, f, f.target);
    CopyText(ToolTipText, f, f.toolTipText);

    if (keyFailure) throw *keyFailure;
    // Counted only now: an argument's default value may itself have added nodes.
    const std::int32_t count = Count();
    // An omitted Key counts as an empty one.
    if (f.key.empty()) tree::SetText(f, f.key, std::to_string(count + 1));
    f.index = count + 1;
    if (count >= 1) f.root = &tree::NodeAt(*this, 0);

    if (f.parentKey.empty()) {
      f.entry = state_->entries.AddEntry(handle, f.key);
    } else {
      ASPNode* parent = tree::FindNode(*this, f.parentKey);
      if (!parent) throw AutomationError(ErrorCode::NotFound, f.parentKey);
      tree::NodeFields& p = tree::Internal(*parent);
      // Most Relatives are their parent's Key as it stands: one record serves both.
      if (p.key == f.parentKey) block.texts.Share(f.parentKey, p.key);
      ++p.children;
      f.level = p.level + 1;
      f.parent = parent;
      if (p.children == 1) p.child = &node;
      // A Relationship outside 1 to 4 places the node as a child too: left out of the
      // collection, it would be counted by its parent yet never drawn or found.
      InsertChild(*state_, node, handle);
    }
  } catch (...) {
    // The parent's Child may already name the rejected node; then it has to stay in the block.
    const bool named = f.parent && tree::Internal(*f.parent).child == &node;
    if (!named) block.nodes.Delete(&f);
    throw;
  }

  state_->lastAdded = &node;
  return handle;
}

std::shared_ptr<ASPNode> ASPNodes::Add(const NodeSpec& fields) {
  const auto text = [](const std::string& value) {
    return value.empty() ? Variant::Missing() : Variant(value);
  };
  Variant relationship = Variant::Missing();
  if (fields.relationship) {
    relationship = *fields.relationship;
  } else if (!fields.relative.empty()) {
    relationship = std::int32_t{tvwChild};
  }
  return Add(text(fields.relative), relationship, text(fields.key), text(fields.text),
             text(fields.image), text(fields.expandedImage), text(fields.url), text(fields.target),
             text(fields.toolTipText));
}

bool ASPNodes::CaseSensitiveKeys() const {
  return state_->entries.CaseSensitive();
}
void ASPNodes::CaseSensitiveKeys(bool value) {
  state_->entries.CaseSensitive(value);
}

// Puts a new child directly after its parent's last descendant so far. LastAdded moves over
// the nodes the search inspects, and stays where the search left it if the insert fails. The
// backward search for the last sibling reads the sibling index, the forward walk past its
// subtree the collection's least levels: each stops where the step-by-step search would.
namespace {

void InsertChild(tree::NodesFields& nodes, ASPNode& node, std::shared_ptr<ASPNode> handle) {
  tree::NodeFields& f = tree::Internal(node);
  ASPNode*& last = nodes.lastAdded;
  auto& items = nodes.entries;
  tree::SiblingIndex& siblings = *nodes.siblings;
  const auto insert = [&](Placement placement, const ASPNode& neighbour) {
    f.entry =
        items.AddEntry(std::move(handle), f.key, placement, tree::Internal(neighbour).key, f.level);
    try {
      siblings.Insert(f);
    } catch (...) {
      items.RemoveEntry(f.entry);
      f.entry = nullptr;
      throw;
    }
  };
  // Unreachable: a collection with a parent in it has completed an Add.
  if (!last) throw AutomationError(ErrorCode::ObjectNotSet, "LastAdded");

  // The previous node added is a sibling (it has no descendants yet) or the parent.
  if (tree::Internal(*last).parentKey == f.parentKey) return insert(Placement::After, *last);
  if (tree::Internal(*last).key == f.parentKey) return insert(Placement::After, *last);

  // The parent's last child so far; the search ends at the parent when there is none.
  tree::NodeFields* sibling = siblings.LastOf(f.parentKey);
  last = sibling ? &sibling->node : f.parent;

  if (tree::Internal(*last).children == 0) return insert(Placement::After, *last);
  if (!sibling) return insert(Placement::After, *last);

  // Past the sibling's subtree: the first later node that is not deeper than the new one.
  if (const auto* stop = items.FirstAfterAtMost(items.PositionOf(sibling->entry), f.level)) {
    last = stop->get();
    return insert(Placement::Before, *last);
  }
  last = items.At(static_cast<std::size_t>(items.Count() - 1)).get();
  insert(Placement::After, *last);
}

}  // namespace

const ClassInfo& ASPNodes::Describe() const {
  static const ClassInfo info =
      ClassBuilder<ASPNodes>("ASPNodes", "{7C927271-D7E9-45D9-880E-5209D9488509}",
                             "{AFA41209-CC32-4332-9A50-FDA19832263B}")
          .Method(
              "Add",
              static_cast<std::shared_ptr<ASPNode> (ASPNodes::*)(
                  const Variant&, const Variant&, const Variant&, const Variant&, const Variant&,
                  const Variant&, const Variant&, const Variant&, const Variant&)>(&ASPNodes::Add))
          .CollectionMembers()
          .Get("CaseSensitiveKeys", &ASPNodes::CaseSensitiveKeys)
          .Let("CaseSensitiveKeys", &ASPNodes::CaseSensitiveKeys)
          .Build();
  return info;
}

}  // namespace hx
