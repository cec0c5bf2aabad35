#pragma once

// What the ListView library's own code shares: the state behind each public class, the setters
// scripts cannot reach, the collections a control holds (without creating one), and the output
// sink. Not installed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hx/frame/keyed_collection.h"
#include "hx/frame/page_frame.h"
#include "hx/listview.h"

namespace hx {

struct ASPListSubItem::State {
  static State& Of(ASPListSubItem& object) { return *object.state_; }
  static const State& Of(const ASPListSubItem& object) { return *object.state_; }

  std::string toolTipText;
  std::string text;
  Variant tag;
  std::string reportIcon;
  std::string key;
  std::int32_t index = 0;
  std::string foreColor;
  bool bold = false;
};

struct ASPListItem::State {
  static State& Of(ASPListItem& object) { return *object.state_; }
  static const State& Of(const ASPListItem& object) { return *object.state_; }

  std::string dhtml;
  std::string target;
  std::string url;
  std::int32_t width = 0;
  std::string toolTipText;
  std::string text;
  Variant tag;
  std::string smallIcon;
  std::shared_ptr<ASPListSubItems> listSubItems;
  std::string key;
  std::int32_t index = 0;
  std::string icon;
  std::int32_t height = 0;
  bool ghosted = false;
  std::string foreColor;
  bool bold = false;
};

struct ASPColumnHeader::State {
  static State& Of(ASPColumnHeader& object) { return *object.state_; }
  static const State& Of(const ASPColumnHeader& object) { return *object.state_; }

  std::int32_t width = 0;
  std::string text;
  Variant tag;
  std::int32_t subItemIndex = 0;
  std::int32_t position = 0;
  std::string key;
  std::int32_t index = 0;
  std::string icon;
  lvwASPAlignment alignment = lvwLeft;
};

struct ASPListSubItems::State {
  static State& Of(ASPListSubItems& collection) { return *collection.state_; }
  static const State& Of(const ASPListSubItems& collection) { return *collection.state_; }

  frame::KeyedCollection<ASPListSubItem> entries;
};

struct ASPListItems::State {
  static State& Of(ASPListItems& collection) { return *collection.state_; }
  static const State& Of(const ASPListItems& collection) { return *collection.state_; }

  frame::KeyedCollection<ASPListItem> entries;
};

struct ASPColumnHeaders::State {
  static State& Of(ASPColumnHeaders& collection) { return *collection.state_; }
  static const State& Of(const ASPColumnHeaders& collection) { return *collection.state_; }

  frame::KeyedCollection<ASPColumnHeader> entries;
};

struct ASPListView::State {
  static State& Of(ASPListView& view) { return *view.state_; }
  static const State& Of(const ASPListView& view) { return *view.state_; }

  frame::PageFrame frame;
  std::string imagePath;
  std::int32_t width = 0;
  std::int32_t height = 0;
  lvwASPListView view = lvwIcon;
  Variant tag;
  std::string picture;
  std::shared_ptr<ASPListItems> listItems;
  bool labelWrap = false;
  bool accessibleMarkup = false;
  bool hideColumnHeaders = false;
  bool gridLines = false;
  std::string cssClass;
  std::shared_ptr<ASPColumnHeaders> columnHeaders;
  std::string backColor;
  // Sorting and paging, after the members above in slot order.
  bool sorted = false;
  std::int32_t sortKey = 0;
  lvwASPSortOrder sortOrder = lvwAscending;
  std::int32_t pageSize = 0;
  std::int32_t currentPage = 0;
  bool allowSorting = false;
  bool allowPaging = false;
  std::string stateName;
  std::string queryString;
};

}  // namespace hx

namespace hx::list {

struct Internal {
  template <class T>
  static typename T::State& Of(T& object) {
    return T::State::Of(object);
  }
  template <class T>
  static const typename T::State& Of(const T& object) {
    return T::State::Of(object);
  }

  static void SetIndex(ASPListItem& item, std::int32_t value) { Of(item).index = value; }
  static void SetIndex(ASPListSubItem& subItem, std::int32_t value) { Of(subItem).index = value; }
  static void SetIndex(ASPColumnHeader& header, std::int32_t value) { Of(header).index = value; }
  static void SetHeight(ASPListItem& item, std::int32_t value) { Of(item).height = value; }
  static void SetSubItemIndex(ASPColumnHeader& header, std::int32_t value) {
    Of(header).subItemIndex = value;
  }
  static void SetPosition(ASPColumnHeader& header, std::int32_t value) {
    Of(header).position = value;
  }

  static frame::PageFrame& Sink(ASPListView& view) { return Of(view).frame; }
  // The collections as held: none before OnStartPage (unless read) and after OnEndPage.
  static const std::shared_ptr<ASPListItems>& HeldListItems(const ASPListView& view) {
    return Of(view).listItems;
  }
  static const std::shared_ptr<ASPColumnHeaders>& HeldColumnHeaders(const ASPListView& view) {
    return Of(view).columnHeaders;
  }

  // Elements by 0-based position, for renders that walk a collection in order.
  static ASPListItem& At(const ASPListItems& items, std::int32_t position) {
    return *Of(items).entries.At(static_cast<std::size_t>(position));
  }
  static ASPListSubItem& At(const ASPListSubItems& subItems, std::int32_t position) {
    return *Of(subItems).entries.At(static_cast<std::size_t>(position));
  }
  static ASPColumnHeader& At(const ASPColumnHeaders& headers, std::int32_t position) {
    return *Of(headers).entries.At(static_cast<std::size_t>(position));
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
