#include <string>

#include "hx/class_builder.h"
#include "list_internal.h"

namespace hx {

using list::AssignText;
using list::Internal;

ASPListItem::~ASPListItem() = default;
ASPListItems::~ASPListItems() = default;

std::shared_ptr<ASPListItem> ASPListItems::Add(const Variant& index, const Variant& key,
                                               const Variant& text, const Variant& icon,
                                               const Variant& smallIcon, const Variant& url,
                                               const Variant& target, const Variant& toolTipText) {
  const std::int32_t givenIndex = list::WholeNumberArgument(index);

  std::shared_ptr<ASPListItem> item(new ASPListItem());
  item->listSubItems_.reset(new ASPListSubItems());
  Internal::SetIndex(*item, givenIndex);
  AssignText(key, item->key_);
  AssignText(text, item->text_);
  AssignText(icon, item->icon_);
  AssignText(smallIcon, item->smallIcon_);
  AssignText(url, item->url_);
  AssignText(target, item->target_);
  AssignText(toolTipText, item->toolTipText_);
  if (givenIndex == 0) Internal::SetIndex(*item, Count() + 1);

  entries_.AddEntry(item, std::to_string(item->Index()));
  return item;
}

const ClassInfo& ASPListItem::Describe() const {
  using T = ASPListItem;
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
