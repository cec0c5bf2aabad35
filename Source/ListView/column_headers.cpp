/*
 * Holds the columns of a list and describes the header and its collection to late-bound callers. A
 * header's accessors read and write its State, while the collection's Add converts the arguments,
 * numbers a new header from the current count and files it. The numbers have no public setter and
 * are written through Internal.
 */
#include <string>

#include "hx/class_builder.h"
#include "hx/frame/collection_base_members.h"
#include "list_internal.h"

namespace hx {

// Generates the collection base's members for this pair of types here, from the definitions in
// collection_base_members.h.
template class CollectionBase<ASPColumnHeaders, ASPColumnHeader>;

using list::AssignText;
using list::Internal;

ASPColumnHeader::ASPColumnHeader() : state_(std::make_unique<State>()) {}
// Defaulted here and not in the class, because destroying the unique_ptr needs the full State
// type.
ASPColumnHeader::~ASPColumnHeader() = default;

std::int32_t ASPColumnHeader::Width() const {
  return state_->width;
}
void ASPColumnHeader::Width(std::int32_t value) {
  state_->width = value;
}
const std::string& ASPColumnHeader::Text() const {
  return state_->text;
}
void ASPColumnHeader::Text(std::string value) {
  state_->text = std::move(value);
}
Variant ASPColumnHeader::Tag() const {
  return state_->tag;
}
void ASPColumnHeader::Tag(Variant value) {
  state_->tag = std::move(value);
}
std::int32_t ASPColumnHeader::SubItemIndex() const {
  return state_->subItemIndex;
}
std::int32_t ASPColumnHeader::Position() const {
  return state_->position;
}
const std::string& ASPColumnHeader::Key() const {
  return state_->key;
}
// Add files a header under its Index, so a new Key does not move the entry.
void ASPColumnHeader::Key(std::string value) {
  state_->key = std::move(value);
}
std::int32_t ASPColumnHeader::Index() const {
  return state_->index;
}
const std::string& ASPColumnHeader::Icon() const {
  return state_->icon;
}
void ASPColumnHeader::Icon(std::string value) {
  state_->icon = std::move(value);
}
lvwASPAlignment ASPColumnHeader::Alignment() const {
  return state_->alignment;
}
void ASPColumnHeader::Alignment(lvwASPAlignment value) {
  state_->alignment = value;
}
lvwASPSortType ASPColumnHeader::SortType() const {
  return state_->sortType;
}
void ASPColumnHeader::SortType(lvwASPSortType value) {
  state_->sortType = value;
}

ASPColumnHeaders::ASPColumnHeaders() : state_(std::make_unique<State>()) {}

ASPColumnHeaders::~ASPColumnHeaders() = default;

std::shared_ptr<ASPColumnHeader> ASPColumnHeaders::Add(const Variant& index, const Variant& key,
                                                       const Variant& text, const Variant& width,
                                                       const Variant& alignment,
                                                       const Variant& icon) {
  // The numbers are converted first, so one that cannot be read throws before a header is made or
  // the collection changed. A missing argument gives 0.
  const std::int32_t givenIndex = list::WholeNumberArgument(index);
  const std::int32_t givenWidth = list::WholeNumberArgument(width);
  const std::int32_t givenAlignment = list::WholeNumberArgument(alignment);

  std::shared_ptr<ASPColumnHeader> header(new ASPColumnHeader());
  ASPColumnHeader::State& fields = *header->state_;
  Internal::SetIndex(*header, givenIndex);
  AssignText(key, fields.key);
  AssignText(text, fields.text);
  header->Width(givenWidth);
  header->Alignment(static_cast<lvwASPAlignment>(givenAlignment));
  AssignText(icon, fields.icon);
  // Count() does not include the new header yet, so these lines must stay ahead of AddEntry. The
  // first column gets SubItemIndex 0 and Position 1, the third 2 and 3.
  Internal::SetSubItemIndex(*header, Count());
  Internal::SetPosition(*header, Count() + 1);
  // An index of 0, given or from a missing argument, means the next number. A third column added
  // with index 7 keeps Index 7 but still has Position 3.
  if (givenIndex == 0) Internal::SetIndex(*header, Count() + 1);

  // The key is made from Index, which must be settled by now.
  state_->entries.AddEntry(header, frame::NumberKey(header->Index()));
  return header;
}

// SubItemIndex, Position and Index offer only Get, so late-bound callers cannot renumber a column.
// Tag takes a plain value through Let and an object through Set, which wraps the reference in a
// Variant.
const ClassInfo& ASPColumnHeader::Describe() const {
  using T = ASPColumnHeader;
  static const ClassInfo info =
      ClassBuilder<T>("ASPColumnHeader", "{6F69701B-8157-478C-8FBE-15DE59255E51}",
                      "{05A03B64-5B24-48ED-AB9F-CE991C7CC4D4}")
          .Get("Width", &T::Width)
          .Let("Width", &T::Width)
          .Get("Text", &T::Text)
          .Let("Text", &T::Text)
          .Default()
          .Get("Tag", &T::Tag)
          .Let("Tag", &T::Tag)
          .Set("Tag", [](T& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Get("SubItemIndex", &T::SubItemIndex)
          .Get("Position", &T::Position)
          .Get("Key", &T::Key)
          .Let("Key", &T::Key)
          .Get("Index", &T::Index)
          .Get("Icon", &T::Icon)
          .Let("Icon", &T::Icon)
          .Get("Alignment", &T::Alignment)
          .Let("Alignment", &T::Alignment)
          .Get("SortType", &T::SortType)
          .Let("SortType", &T::SortType)
          .Build();
  return info;
}

const ClassInfo& ASPColumnHeaders::Describe() const {
  using T = ASPColumnHeaders;
  // Built on the first call and shared by all instances, so the returned reference stays valid.
  static const ClassInfo info =
      ClassBuilder<T>("ASPColumnHeaders", "{71B95F17-B74C-47FE-A12B-4AEBAE5FFB4E}",
                      "{D4DDF40E-F131-457D-A017-F95C80E67AA4}")
          .Method("Add", &T::Add)
          .CollectionMembers()
          .Build();
  return info;
}

}  // namespace hx
