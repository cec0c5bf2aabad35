#include <string>

#include "hx/class_builder.h"
#include "list_internal.h"

namespace hx {

using list::AssignText;
using list::Internal;

ASPListSubItem::~ASPListSubItem() = default;
ASPListSubItems::~ASPListSubItems() = default;

std::shared_ptr<ASPListSubItem> ASPListSubItems::Add(const Variant& index, const Variant& key,
                                                     const Variant& text, const Variant& reportIcon,
                                                     const Variant& toolTipText) {
  const std::int32_t givenIndex = list::WholeNumberArgument(index);

  std::shared_ptr<ASPListSubItem> subItem(new ASPListSubItem());
  Internal::SetIndex(*subItem, givenIndex);
  AssignText(key, subItem->key_);
  AssignText(text, subItem->text_);
  AssignText(reportIcon, subItem->reportIcon_);
  AssignText(toolTipText, subItem->toolTipText_);
  if (givenIndex == 0) Internal::SetIndex(*subItem, Count() + 1);

  entries_.AddEntry(subItem, std::to_string(subItem->Index()));
  return subItem;
}

const ClassInfo& ASPListSubItem::Describe() const {
  using T = ASPListSubItem;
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
          .Build();
  return info;
}

const ClassInfo& ASPListSubItems::Describe() const {
  using T = ASPListSubItems;
  static const ClassInfo info =
      ClassBuilder<T>("ASPListSubItems", "{99E6A1FF-4C05-45CE-877F-EE887C1AE1D8}",
                      "{EB33FC61-6FF3-41FA-A723-EEAFC316D455}")
          .Method("Add", &T::Add)
          .CollectionMembers()
          .Build();
  return info;
}

}  // namespace hx
