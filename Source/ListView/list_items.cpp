/*
 * Implements the list item and the collection that makes items, and describes both classes to
 * scripts. ASPListItems::Add creates an item, hands it the collection's text store, fills it from
 * the optional arguments and files it under its index. From then on the item's text members read
 * and write through that shared store, so they need it in place. Fields that few items set live in
 * a separately allocated Extras block, and the sub-item collection is also made only when first
 * needed.
 */
#include <string>

#include "hx/class_builder.h"
#include "hx/frame/collection_base_members.h"
#include "list_internal.h"

namespace hx {

// Instantiates the shared collection members for this pair here, where the element and collection
// State types are complete.
template class CollectionBase<ASPListItems, ASPListItem>;

using list::AssignText;
using list::Internal;

// The constructor leaves state_ empty; State::Construct fills it straight afterwards with a State
// placed in the same allocation. Both special members are defaulted in this file because
// destroying state_ needs the full definition of State.
ASPListItem::ASPListItem() = default;
ASPListItem::~ASPListItem() = default;

// The result is a reference into the stored field, so the field has to exist: reading DHTML makes
// the Extras block even on an item that never set it. Target and ForeColor work the same way.
const std::string& ASPListItem::DHTML() const {
  return state_->texts->Materialize(state_->MadeExtras().dhtml);
}
// An empty value on an item without Extras makes nothing, while an empty value on an item that has
// them is still assigned and replaces the old text.
void ASPListItem::DHTML(std::string value) {
  list::AssignSeldom(*state_, &State::Extras::dhtml, value);
}
const std::string& ASPListItem::Target() const {
  return state_->texts->Materialize(state_->MadeExtras().target);
}
void ASPListItem::Target(std::string value) {
  list::AssignSeldom(*state_, &State::Extras::target, value);
}
const std::string& ASPListItem::URL() const {
  return state_->texts->Materialize(state_->url);
}
void ASPListItem::URL(std::string value) {
  state_->texts->Assign(state_->url, value);
}
std::int32_t ASPListItem::Width() const {
  return state_->width;
}
void ASPListItem::Width(std::int32_t value) {
  state_->width = value;
}
const std::string& ASPListItem::ToolTipText() const {
  return state_->texts->Materialize(state_->toolTipText);
}
void ASPListItem::ToolTipText(std::string value) {
  state_->texts->Assign(state_->toolTipText, value);
}
const std::string& ASPListItem::Text() const {
  return state_->texts->Materialize(state_->text);
}
void ASPListItem::Text(std::string value) {
  state_->texts->Assign(state_->text, value);
}
// Returned by value, so an unset Tag can be answered with an empty Variant without making Extras.
Variant ASPListItem::Tag() const {
  return state_->extras ? state_->extras->tag : Variant();
}
// Makes Extras even for an empty Variant, unlike the text setters that go through AssignSeldom.
void ASPListItem::Tag(Variant value) {
  state_->MadeExtras().tag = std::move(value);
}
Variant ASPListItem::SortValue() const {
  return state_->extras ? state_->extras->sortValue : Variant();
}
void ASPListItem::SortValue(Variant value) {
  state_->MadeExtras().sortValue = std::move(value);
}
const std::string& ASPListItem::SmallIcon() const {
  return state_->texts->Materialize(state_->smallIcon);
}
void ASPListItem::SmallIcon(std::string value) {
  state_->texts->Assign(state_->smallIcon, value);
}
std::shared_ptr<ASPListSubItems> ASPListItem::ListSubItems() const {
  // Made on the first read: until then nothing can tell it from an empty collection.
  if (!state_->listSubItemsMade) {
    std::shared_ptr<ASPListSubItems> made = list::MakeElement<ASPListSubItems>();
    // Sub-items added to this collection then keep their texts in the same store as the item.
    Internal::Of(*made).texts = state_->texts;
    state_->listSubItems = std::move(made);
    // The flag is kept apart from the pointer so that a collection never asked for differs from
    // one set to nothing. Both have a null pointer, but only the first is filled in by this
    // getter.
    state_->listSubItemsMade = true;
  }
  return state_->listSubItems;
}
// Setting nothing is remembered: later reads return null instead of making a new collection, and
// SubItemsToRender raises ObjectNotSet for the item.
void ASPListItem::ListSubItems(std::shared_ptr<ASPListSubItems> value) {
  state_->listSubItems = std::move(value);
  state_->listSubItemsMade = true;
}
const std::string& ASPListItem::Key() const {
  return state_->texts->Materialize(state_->key);
}
void ASPListItem::Key(std::string value) {
  state_->texts->Assign(state_->key, value);
}
std::int32_t ASPListItem::Index() const {
  return state_->index;
}
const std::string& ASPListItem::Icon() const {
  return state_->texts->Materialize(state_->icon);
}
void ASPListItem::Icon(std::string value) {
  state_->texts->Assign(state_->icon, value);
}
std::int32_t ASPListItem::Height() const {
  return state_->height;
}
bool ASPListItem::Ghosted() const {
  return state_->ghosted;
}
void ASPListItem::Ghosted(bool value) {
  state_->ghosted = value;
}
const std::string& ASPListItem::ForeColor() const {
  return state_->texts->Materialize(state_->MadeExtras().foreColor);
}
void ASPListItem::ForeColor(std::string value) {
  list::AssignSeldom(*state_, &State::Extras::foreColor, value);
}
bool ASPListItem::Bold() const {
  return state_->bold;
}
void ASPListItem::Bold(bool value) {
  state_->bold = value;
}

// The new State brings a fresh text store with it, which every item added here will share.
ASPListItems::ASPListItems() : state_(std::make_unique<State>()) {}

ASPListItems::~ASPListItems() = default;

std::shared_ptr<ASPListItem> ASPListItems::Add(const Variant& index, const Variant& key,
                                               const Variant& text, const Variant& icon,
                                               const Variant& smallIcon, const Variant& url,
                                               const Variant& target, const Variant& toolTipText) {
  // Converted before anything is made, so an index that is not numeric raises TypeMismatch and
  // leaves the collection as it was.
  const std::int32_t givenIndex = list::WholeNumberArgument(index);

  std::shared_ptr<ASPListItem> item = list::MakeElement<ASPListItem>();
  ASPListItem::State& fields = *item->state_;
  // The store has to be set before the first text is assigned: AssignSeldom writes through
  // fields.texts, and State's destructor releases the texts through it.
  fields.texts = state_->texts;
  frame::TextStore& texts = *fields.texts;
  Internal::SetIndex(*item, givenIndex);
  AssignText(key, texts, fields.key);
  AssignText(text, texts, fields.text);
  AssignText(icon, texts, fields.icon);
  AssignText(smallIcon, texts, fields.smallIcon);
  AssignText(url, texts, fields.url);
  list::AssignSeldom(target, fields, &ASPListItem::State::Extras::target);
  AssignText(toolTipText, texts, fields.toolTipText);
  // An index left out or given as 0 becomes the next position: with 3 items held, the new one gets
  // 4. Count() is read before the item goes in, hence the + 1.
  if (givenIndex == 0) Internal::SetIndex(*item, Count() + 1);

  // The Index must be final by now, because the key index reads it back from the item instead of
  // keeping a copy.
  state_->entries.AddEntry(item, frame::NumberKey(item->Index()));
  return item;
}

const ClassInfo& ASPListItem::Describe() const {
  using T = ASPListItem;
  // Built once, on the first call, and shared by all items. Index and Height have only a Get, so
  // scripts cannot change them; changing Index after Add would break the lookup by key. Tag and
  // SortValue also take a Set, which wraps the object reference in a Variant and passes it to the
  // ordinary setter.
  static const ClassInfo info =
      ClassBuilder<T>("ASPListItem", "{A3A79EEB-8728-48DA-92DD-D2AA77B472F2}",
                      "{C134794E-EB26-424F-BAAB-F26FD8053A6A}")
          .Get("DHTML", &T::DHTML)
          .Let("DHTML", &T::DHTML)
          .Get("Target", &T::Target)
          .Let("Target", &T::Target)
          .Get("URL", &T::URL)
          .Let("URL", &T::URL)
          .Get("Width", &T::Width)
          .Let("Width", &T::Width)
          .Get("ToolTipText", &T::ToolTipText)
          .Let("ToolTipText", &T::ToolTipText)
          .Get("Text", &T::Text)
          .Let("Text", &T::Text)
          .Default()
          .Get("Tag", &T::Tag)
          .Let("Tag", &T::Tag)
          .Set("Tag", [](T& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Get("SmallIcon", &T::SmallIcon)
          .Let("SmallIcon", &T::SmallIcon)
          .Get("ListSubItems", &T::ListSubItems)
          .Set("ListSubItems", &T::ListSubItems)
          .Get("Key", &T::Key)
          .Let("Key", &T::Key)
          .Get("Index", &T::Index)
          .Get("Icon", &T::Icon)
          .Let("Icon", &T::Icon)
          .Get("Height", &T::Height)
          .Get("Ghosted", &T::Ghosted)
          .Let("Ghosted", &T::Ghosted)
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

const ClassInfo& ASPListItems::Describe() const {
  using T = ASPListItems;
  static const ClassInfo info =
      ClassBuilder<T>("ASPListItems", "{410CB5F6-1A0F-4112-8544-F85A7BE39E23}",
                      "{E1C85383-C982-4D91-8F9A-3BD776AB246F}")
          .Method("Add", &T::Add)
          .CollectionMembers()
          .Build();
  return info;
}

}  // namespace hx
