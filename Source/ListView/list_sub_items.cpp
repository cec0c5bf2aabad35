/*
 * Implements the sub-item and the collection that an item keeps its sub-items in, and describes
 * both classes to scripts. ASPListSubItems::Add makes a sub-item, gives it the collection's text
 * store, fills it and files it under its index. That store normally comes from the item whose
 * ListSubItems made the collection, so an item and its sub-items share one. Text and ReportIcon
 * are held directly, while the other texts and the Variants wait in an Extras block.
 */
#include <string>

#include "hx/class_builder.h"
#include "hx/frame/collection_base_members.h"
#include "list_internal.h"

namespace hx {

// Instantiates the shared collection members for this pair here, where the State types are
// complete.
template class CollectionBase<ASPListSubItems, ASPListSubItem>;

using list::AssignText;
using list::Internal;

// As with items, state_ stays empty until State::Construct places a State in the same allocation,
// and destroying it needs the full type seen here.
ASPListSubItem::ASPListSubItem() = default;
ASPListSubItem::~ASPListSubItem() = default;

// Reading makes the Extras block, because the returned reference needs a stored field behind it.
// Key and ForeColor do the same, so code that only renders can use the accessors on State, which
// allocate nothing.
const std::string& ASPListSubItem::ToolTipText() const {
  return state_->texts->Materialize(state_->MadeExtras().toolTipText);
}
// An empty text makes no Extras when there are none yet.
void ASPListSubItem::ToolTipText(std::string value) {
  list::AssignSeldom(*state_, &State::Extras::toolTipText, value);
}
const std::string& ASPListSubItem::Text() const {
  return state_->texts->Materialize(state_->text);
}
void ASPListSubItem::Text(std::string value) {
  state_->texts->Assign(state_->text, value);
}
// Answers an unset Tag with an empty Variant and leaves Extras unmade.
Variant ASPListSubItem::Tag() const {
  return state_->extras ? state_->extras->tag : Variant();
}
// Any value makes Extras, an empty Variant included.
void ASPListSubItem::Tag(Variant value) {
  state_->MadeExtras().tag = std::move(value);
}
Variant ASPListSubItem::SortValue() const {
  return state_->extras ? state_->extras->sortValue : Variant();
}
void ASPListSubItem::SortValue(Variant value) {
  state_->MadeExtras().sortValue = std::move(value);
}
const std::string& ASPListSubItem::ReportIcon() const {
  return state_->texts->Materialize(state_->reportIcon);
}
void ASPListSubItem::ReportIcon(std::string value) {
  state_->texts->Assign(state_->reportIcon, value);
}
const std::string& ASPListSubItem::Key() const {
  return state_->texts->Materialize(state_->MadeExtras().key);
}
// Kept in Extras here, whereas an item holds its Key directly. It is plain data to the collection,
// which files sub-items under their Index.
void ASPListSubItem::Key(std::string value) {
  list::AssignSeldom(*state_, &State::Extras::key, value);
}
std::int32_t ASPListSubItem::Index() const {
  return state_->index;
}
const std::string& ASPListSubItem::ForeColor() const {
  return state_->texts->Materialize(state_->MadeExtras().foreColor);
}
void ASPListSubItem::ForeColor(std::string value) {
  list::AssignSeldom(*state_, &State::Extras::foreColor, value);
}
bool ASPListSubItem::Bold() const {
  return state_->bold;
}
void ASPListSubItem::Bold(bool value) {
  state_->bold = value;
}

// Does not make a State, unlike the ASPListItems constructor: State::Construct adds it, and its
// text store is still unset at that point.
ASPListSubItems::ASPListSubItems() = default;

ASPListSubItems::~ASPListSubItems() = default;

std::shared_ptr<ASPListSubItem> ASPListSubItems::Add(const Variant& index, const Variant& key,
                                                     const Variant& text, const Variant& reportIcon,
                                                     const Variant& toolTipText) {
  // Fails with TypeMismatch on a value that is not numeric, before a sub-item or a store is made.
  const std::int32_t givenIndex = list::WholeNumberArgument(index);

  std::shared_ptr<ASPListSubItem> subItem = list::MakeElement<ASPListSubItem>();
  ASPListSubItem::State& fields = *subItem->state_;
  // A collection the item made has the item's store; any other gets one of its own.
  if (!state_->texts) state_->texts = list::SharedTextStore::New();
  // The sub-item holds the store itself, so its texts stay valid when a script keeps it longer
  // than the collection. This has to come before the assignments below, which write through the
  // store.
  fields.texts = state_->texts;
  frame::TextStore& texts = *fields.texts;
  Internal::SetIndex(*subItem, givenIndex);
  list::AssignSeldom(key, fields, &ASPListSubItem::State::Extras::key);
  AssignText(text, texts, fields.text);
  AssignText(reportIcon, texts, fields.reportIcon);
  list::AssignSeldom(toolTipText, fields, &ASPListSubItem::State::Extras::toolTipText);
  // Left out or 0 means the next position: the first sub-item of an empty collection gets 0 + 1 =
  // 1.
  if (givenIndex == 0) Internal::SetIndex(*subItem, Count() + 1);

  // Filed last, with the Index settled, since the collection reads its keys back from the
  // elements.
  state_->entries.AddEntry(subItem, frame::NumberKey(subItem->Index()));
  return subItem;
}

const ClassInfo& ASPListSubItem::Describe() const {
  using T = ASPListSubItem;
  // Built on the first call and reused afterwards. Index has no Let, so a script cannot move a
  // sub-item away from the key it is filed under. The Set forms of Tag and SortValue wrap an
  // object in a Variant for the same setter that Let uses.
  static const ClassInfo info =
      ClassBuilder<T>("ASPListSubItem", "{F0930AA6-270D-43BD-A672-D2EDB7461BCC}",
                      "{7CC40649-96F7-4459-8A1B-4DD75F8CA5CF}")
          .Get("ToolTipText", &T::ToolTipText)
          .Let("ToolTipText", &T::ToolTipText)
          .Get("Text", &T::Text)
          .Let("Text", &T::Text)
          .Default()
          .Get("Tag", &T::Tag)
          .Let("Tag", &T::Tag)
          .Set("Tag", [](T& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Get("ReportIcon", &T::ReportIcon)
          .Let("ReportIcon", &T::ReportIcon)
          .Get("Key", &T::Key)
          .Let("Key", &T::Key)
          .Get("Index", &T::Index)
          .Get("ForeColor", &T::ForeColor)
          .Let("ForeColor", &T::ForeColor)
          .Get("Bold", &T::Bold)
          .Let("Bold", &T::Bold)
          .Get("SortValue", &T::SortValue)
          .Let("SortValue", &T::SortValue)
          .Set("SortValue",
               [](T& self, ObjectRef object) { self.SortValue(Variant(std::move(object))); })
          .Build();
  return info;
}

const ClassInfo& ASPListSubItems::Describe() const {
  using T = ASPListSubItems;
  // Only Add is particular to this class; CollectionMembers brings in the members the collections
  // have in common.
  static const ClassInfo info =
      ClassBuilder<T>("ASPListSubItems", "{99E6A1FF-4C05-45CE-877F-EE887C1AE1D8}",
                      "{EB33FC61-6FF3-41FA-A723-EEAFC316D455}")
          .Method("Add", &T::Add)
          .CollectionMembers()
          .Build();
  return info;
}

}  // namespace hx
