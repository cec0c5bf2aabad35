#pragma once

// What the ListView library's own code shares: the state behind each public class, the setters
// scripts cannot reach, the collections a control holds (without creating one), and the output
// sink. Not installed.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "element_storage.h"
#include "hx/frame/keyed_collection.h"
#include "hx/frame/page_frame.h"
#include "hx/frame/text_store.h"
#include "hx/listview.h"
#include "sub_item_entries.h"

namespace hx {

// The list collections store each element under its Index as text. Add sets the Index before the
// element goes in and nothing changes it later, so the key index reads it back instead of
// keeping a copy.
frame::NumberKey IndexedKey(const ASPListSubItem& subItem);
frame::NumberKey IndexedKey(const ASPListItem& item);
frame::NumberKey IndexedKey(const ASPColumnHeader& header);

// Items and sub-items keep their texts in the text store of the items collection that made
// them, which each of them holds: the texts outlive the collection as the elements do. An
// element and its State take one allocation (list::MakeElement); the fields few elements set
// wait out of line until their first write (or a read through a public member, whose reference
// follows the field).
struct ASPListSubItem::State {
  static State& Of(ASPListSubItem& object) { return *object.state_; }
  static const State& Of(const ASPListSubItem& object) { return *object.state_; }
  static void Construct(ASPListSubItem* at, void* place) {
    auto* object = ::new (static_cast<void*>(at)) ASPListSubItem();
    object->state_.reset(::new (place) State());
  }
  // Made only in their element's allocation, so the element's delete only ends their lifetime.
  static void* operator new(std::size_t) = delete;
  static void operator delete(State* state, std::destroying_delete_t) noexcept { state->~State(); }
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (!texts) return;
    for (frame::StoredText* field : {&text, &reportIcon}) texts->Release(*field);
    if (!extras) return;
    for (frame::StoredText* field : {&extras->toolTipText, &extras->key, &extras->foreColor}) {
      texts->Release(*field);
    }
  }

  struct Extras {
    frame::StoredText toolTipText;
    frame::StoredText key;
    frame::StoredText foreColor;
    Variant tag;
    Variant sortValue;
  };
  Extras& MadeExtras() {
    if (!extras) extras = std::make_unique<Extras>();
    return *extras;
  }
  const frame::StoredText& ToolTipText() const { return extras ? extras->toolTipText : kNoText; }
  const frame::StoredText& ForeColor() const { return extras ? extras->foreColor : kNoText; }

  static inline const frame::StoredText kNoText;

  list::SharedTextStore texts;
  frame::StoredText text;
  frame::StoredText reportIcon;
  std::unique_ptr<Extras> extras;
  std::int32_t index = 0;
  bool bold = false;
};

struct ASPListItem::State {
  static State& Of(ASPListItem& object) { return *object.state_; }
  static const State& Of(const ASPListItem& object) { return *object.state_; }
  static void Construct(ASPListItem* at, void* place) {
    auto* object = ::new (static_cast<void*>(at)) ASPListItem();
    object->state_.reset(::new (place) State());
  }
  // Made only in their element's allocation, so the element's delete only ends their lifetime.
  static void* operator new(std::size_t) = delete;
  static void operator delete(State* state, std::destroying_delete_t) noexcept { state->~State(); }
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (!texts) return;
    for (frame::StoredText* field : {&url, &toolTipText, &text, &smallIcon, &key, &icon}) {
      texts->Release(*field);
    }
    if (!extras) return;
    for (frame::StoredText* field : {&extras->dhtml, &extras->target, &extras->foreColor}) {
      texts->Release(*field);
    }
  }

  struct Extras {
    frame::StoredText dhtml;
    frame::StoredText target;
    frame::StoredText foreColor;
    Variant tag;
    Variant sortValue;
  };
  Extras& MadeExtras() {
    if (!extras) extras = std::make_unique<Extras>();
    return *extras;
  }
  const frame::StoredText& DHTML() const { return extras ? extras->dhtml : kNoText; }
  const frame::StoredText& Target() const { return extras ? extras->target : kNoText; }
  const frame::StoredText& ForeColor() const { return extras ? extras->foreColor : kNoText; }

  static inline const frame::StoredText kNoText;

  list::SharedTextStore texts;
  frame::StoredText url;
  frame::StoredText toolTipText;
  frame::StoredText text;
  frame::StoredText smallIcon;
  frame::StoredText key;
  frame::StoredText icon;
  std::unique_ptr<Extras> extras;
  std::shared_ptr<ASPListSubItems> listSubItems;
  std::int32_t width = 0;
  std::int32_t index = 0;
  std::int32_t height = 0;
  bool listSubItemsMade = false;  // the collection is made on the first read (or set)
  bool ghosted = false;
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
  lvwASPSortType sortType = lvwSortNumber;
};

struct ASPListSubItems::State {
  static State& Of(ASPListSubItems& collection) { return *collection.state_; }
  static const State& Of(const ASPListSubItems& collection) { return *collection.state_; }
  static void Construct(ASPListSubItems* at, void* place) {
    auto* object = ::new (static_cast<void*>(at)) ASPListSubItems();
    object->state_.reset(::new (place) State());
  }
  // Made only in their collection's allocation, so its delete only ends their lifetime.
  static void* operator new(std::size_t) = delete;
  static void operator delete(State* state, std::destroying_delete_t) noexcept { state->~State(); }

  list::SharedTextStore texts;  // the store of the item that made the collection
  list::SubItemEntries entries;
};

struct ASPListItems::State {
  static State& Of(ASPListItems& collection) { return *collection.state_; }
  static const State& Of(const ASPListItems& collection) { return *collection.state_; }

  // A collection of no control's: the items a bound list makes for the page it shows.
  static std::shared_ptr<ASPListItems> Make() {
    return std::shared_ptr<ASPListItems>(new ASPListItems());
  }

  frame::KeyedCollection<ASPListItem> entries;
  list::SharedTextStore texts = list::SharedTextStore::New();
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
  // Unset, EncodeTexts follows Markup.
  std::optional<bool> encodeTexts;
  hxASPMarkup markup = hxClassic;
  // Bind: the rows a bound list reads, and each column's field as a position in the source.
  std::shared_ptr<ListRowSource> rows;
  std::vector<std::int32_t> boundFields;
};

inline frame::NumberKey IndexedKey(const ASPListSubItem& subItem) {
  return frame::NumberKey(ASPListSubItem::State::Of(subItem).index);
}
inline frame::NumberKey IndexedKey(const ASPListItem& item) {
  return frame::NumberKey(ASPListItem::State::Of(item).index);
}
inline frame::NumberKey IndexedKey(const ASPColumnHeader& header) {
  return frame::NumberKey(ASPColumnHeader::State::Of(header).index);
}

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

  // An item's sub-items for a render: nullptr while none was read or set (as good as an empty
  // collection); ListSubItems set to nothing fails with ObjectNotSet.
  static const ASPListSubItems* SubItemsToRender(const ASPListItem& item) {
    const ASPListItem::State& fields = Of(item);
    if (!fields.listSubItemsMade) return nullptr;
    if (!fields.listSubItems) throw AutomationError(ErrorCode::ObjectNotSet, "ListSubItems");
    return fields.listSubItems.get();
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
inline void AssignText(const Variant& argument, frame::TextStore& texts,
                       frame::StoredText& property) {
  if (auto text = TextArgument(argument)) texts.Assign(property, *text);
}

// Writes one of the fields an element keeps out of line; an empty text makes nothing.
template <class State>
void AssignSeldom(State& fields, frame::StoredText State::Extras::*field, std::string_view value) {
  if (value.empty() && !fields.extras) return;
  fields.texts->Assign(fields.MadeExtras().*field, value);
}
template <class State>
void AssignSeldom(const Variant& argument, State& fields, frame::StoredText State::Extras::*field) {
  if (auto text = TextArgument(argument)) AssignSeldom(fields, field, *text);
}

}  // namespace hx::list
