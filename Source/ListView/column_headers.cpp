#include <string>

#include "hx/class_builder.h"
#include "list_internal.h"

namespace hx {

using list::AssignText;
using list::Internal;

ASPColumnHeader::~ASPColumnHeader() = default;
ASPColumnHeaders::~ASPColumnHeaders() = default;

std::shared_ptr<ASPColumnHeader> ASPColumnHeaders::Add(const Variant& index, const Variant& key,
                                                       const Variant& text, const Variant& width,
                                                       const Variant& alignment,
                                                       const Variant& icon) {
  const std::int32_t givenIndex = list::WholeNumberArgument(index);
  const std::int32_t givenWidth = list::WholeNumberArgument(width);
  const std::int32_t givenAlignment = list::WholeNumberArgument(alignment);

  std::shared_ptr<ASPColumnHeader> header(new ASPColumnHeader());
  Internal::SetIndex(*header, givenIndex);
  AssignText(key, header->key_);
  AssignText(text, header->text_);
  header->Width(givenWidth);
  header->Alignment(static_cast<lvwASPAlignment>(givenAlignment));
  AssignText(icon, header->icon_);
  Internal::SetSubItemIndex(*header, Count());
  Internal::SetPosition(*header, Count() + 1);
  if (givenIndex == 0) Internal::SetIndex(*header, Count() + 1);

  entries_.AddEntry(header, std::to_string(header->Index()));
  return header;
}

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
          .Build();
  return info;
}

const ClassInfo& ASPColumnHeaders::Describe() const {
  using T = ASPColumnHeaders;
  static const ClassInfo info =
      ClassBuilder<T>("ASPColumnHeaders", "{71B95F17-B74C-47FE-A12B-4AEBAE5FFB4E}",
                      "{D4DDF40E-F131-457D-A017-F95C80E67AA4}")
          .Method("Add", &T::Add)
          .CollectionMembers()
          .Build();
  return info;
}

}  // namespace hx
