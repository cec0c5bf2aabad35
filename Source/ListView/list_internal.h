#pragma once

// What the ListView library's own code shares: the setters scripts cannot reach, the collections
// a control holds (without creating one), and the output sink. Not installed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hx/listview.h"

namespace hx::list {

struct Internal {
  static void SetIndex(ASPListItem& item, std::int32_t value) { item.index_ = value; }
  static void SetIndex(ASPListSubItem& subItem, std::int32_t value) { subItem.index_ = value; }
  static void SetIndex(ASPColumnHeader& header, std::int32_t value) { header.index_ = value; }
  static void SetHeight(ASPListItem& item, std::int32_t value) { item.height_ = value; }
  static void SetSubItemIndex(ASPColumnHeader& header, std::int32_t value) {
    header.subItemIndex_ = value;
  }
  static void SetPosition(ASPColumnHeader& header, std::int32_t value) { header.position_ = value; }

  static frame::PageFrame& Sink(ASPListView& view) { return view.frame_; }
  // The collections as held: none before OnStartPage (unless read) and after OnEndPage.
  static const std::shared_ptr<ASPListItems>& HeldListItems(const ASPListView& view) {
    return view.listItems_;
  }
  static const std::shared_ptr<ASPColumnHeaders>& HeldColumnHeaders(const ASPListView& view) {
    return view.columnHeaders_;
  }

  // Elements by 0-based position, for renders that walk a collection in order.
  static ASPListItem& At(const ASPListItems& items, std::int32_t position) {
    return *items.entries_.At(static_cast<std::size_t>(position));
  }
  static ASPListSubItem& At(const ASPListSubItems& subItems, std::int32_t position) {
    return *subItems.entries_.At(static_cast<std::size_t>(position));
  }
  static ASPColumnHeader& At(const ASPColumnHeaders& headers, std::int32_t position) {
    return *headers.entries_.At(static_cast<std::size_t>(position));
  }
};

// Add's conversions of its optional arguments. A whole number left out counts as 0, one that is
// not numeric raises TypeMismatch (as the automation layer refuses it before a call runs).
std::int32_t WholeNumberArgument(const Variant& argument);
// A text argument that is left out or does not convert gives nothing, and its property keeps
// its default.
std::optional<std::string> TextArgument(const Variant& argument);
// Stores a converted text argument; one that gave nothing is skipped.
inline void AssignText(const Variant& argument, std::string& property) {
  if (auto text = TextArgument(argument)) property = std::move(*text);
}

}  // namespace hx::list
