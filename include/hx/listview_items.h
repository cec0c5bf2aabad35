#pragma once

// What an ASPListView (hx/listview.h) shows: its items, each item's sub-items, the column
// headers of the Report view, and the three collections that hold them. Scripts cannot create
// these; the control and the collections' Add methods hand them out. Each collection keeps its
// elements in the order added, under their index key: the decimal text of their Index.

#include <cstdint>
#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/frame/keyed_collection.h"
#include "hx/object.h"
#include "hx/variant.h"

namespace hx {

// The layouts of ASPListView.View.
enum lvwASPListView : std::int32_t {
  lvwIcon = 0,
  lvwSmallIcon = 1,
  lvwList = 2,
  lvwReport = 3,
};

// The cell alignments of ASPColumnHeader.Alignment.
enum lvwASPAlignment : std::int32_t {
  lvwLeft = 0,
  lvwRight = 1,
  lvwCenter = 2,
};

class ASPListView;
class ASPListItems;
class ASPListSubItems;
class ASPColumnHeaders;

namespace list {
// The library's own access to what has no automation member (the setters of Index, Height,
// SubItemIndex and Position, the held collections, the output sink). Defined inside the
// library only.
struct Internal;
}  // namespace list

// One sub-item of an item: the text of one further Report column.
class HX_API ASPListSubItem : public Object {
 public:
  ~ASPListSubItem() override;

  // Written as ALT on the ReportIcon image.
  const std::string& ToolTipText() const { return toolTipText_; }
  void ToolTipText(std::string value) { toolTipText_ = std::move(value); }
  const std::string& Text() const { return text_; }
  void Text(std::string value) { text_ = std::move(value); }
  Variant Tag() const { return tag_; }
  void Tag(Variant value) { tag_ = std::move(value); }
  // Image file name shown before the text.
  const std::string& ReportIcon() const { return reportIcon_; }
  void ReportIcon(std::string value) { reportIcon_ = std::move(value); }
  // Free text for the script; the collection finds the sub-item by its index key, not by this.
  const std::string& Key() const { return key_; }
  void Key(std::string value) { key_ = std::move(value); }
  std::int32_t Index() const { return index_; }
  const std::string& ForeColor() const { return foreColor_; }
  void ForeColor(std::string value) { foreColor_ = std::move(value); }
  bool Bold() const { return bold_; }
  void Bold(bool value) { bold_ = value; }

  const ClassInfo& Describe() const override;

 private:
  friend class ASPListSubItems;
  friend struct list::Internal;
  ASPListSubItem() = default;

  std::string toolTipText_;
  std::string text_;
  Variant tag_;
  std::string reportIcon_;
  std::string key_;
  std::int32_t index_ = 0;
  std::string foreColor_;
  bool bold_ = false;
};

// An item's sub-items; sub-item j fills Report column j + 1.
class HX_API ASPListSubItems : public frame::CollectionObject<ASPListSubItem> {
 public:
  ~ASPListSubItems() override;

  // Every argument may be left out. A non-numeric index raises TypeMismatch before anything
  // changes; a text argument that is missing or does not convert leaves its property empty.
  // An index of 0 (or none) becomes Count + 1. DuplicateKey when the index key is in use.
  std::shared_ptr<ASPListSubItem> Add(const Variant& index = Variant::Missing(),
                                      const Variant& key = Variant::Missing(),
                                      const Variant& text = Variant::Missing(),
                                      const Variant& reportIcon = Variant::Missing(),
                                      const Variant& toolTipText = Variant::Missing());

  const ClassInfo& Describe() const override;

 private:
  friend class ASPListItems;
  friend struct list::Internal;
  ASPListSubItems() = default;
};

// One item of the ListView.
class HX_API ASPListItem : public Object {
 public:
  ~ASPListItem() override;

  // Attribute text written inside the item's link tag (so only when it has a URL).
  const std::string& DHTML() const { return dhtml_; }
  void DHTML(std::string value) { dhtml_ = std::move(value); }
  const std::string& Target() const { return target_; }
  void Target(std::string value) { target_ = std::move(value); }
  // Address of the item's link; empty means no link.
  const std::string& URL() const { return url_; }
  void URL(std::string value) { url_ = std::move(value); }
  // Cell width; every render but the List view's overwrites it, the List view keeps a non-zero
  // one.
  std::int32_t Width() const { return width_; }
  void Width(std::int32_t value) { width_ = value; }
  // Written as TITLE on the link and ALT on the image.
  const std::string& ToolTipText() const { return toolTipText_; }
  void ToolTipText(std::string value) { toolTipText_ = std::move(value); }
  const std::string& Text() const { return text_; }
  void Text(std::string value) { text_ = std::move(value); }
  Variant Tag() const { return tag_; }
  void Tag(Variant value) { tag_ = std::move(value); }
  // Image of the SmallIcon, List and Report views.
  const std::string& SmallIcon() const { return smallIcon_; }
  void SmallIcon(std::string value) { smallIcon_ = std::move(value); }
  // What is stored, possibly none; Add gives every item its own empty collection.
  std::shared_ptr<ASPListSubItems> ListSubItems() const { return listSubItems_; }
  void ListSubItems(std::shared_ptr<ASPListSubItems> subItems) {
    listSubItems_ = std::move(subItems);
  }
  // Free text for the script; the collection finds the item by its index key, not by this.
  const std::string& Key() const { return key_; }
  void Key(std::string value) { key_ = std::move(value); }
  std::int32_t Index() const { return index_; }
  // Image of the Icon view.
  const std::string& Icon() const { return icon_; }
  void Icon(std::string value) { icon_ = std::move(value); }
  // The cell height of the last render; 0 before the first.
  std::int32_t Height() const { return height_; }
  // Grey, and without a link.
  bool Ghosted() const { return ghosted_; }
  void Ghosted(bool value) { ghosted_ = value; }
  const std::string& ForeColor() const { return foreColor_; }
  void ForeColor(std::string value) { foreColor_ = std::move(value); }
  bool Bold() const { return bold_; }
  void Bold(bool value) { bold_ = value; }

  const ClassInfo& Describe() const override;

 private:
  friend class ASPListItems;
  friend struct list::Internal;
  ASPListItem() = default;

  std::string dhtml_;
  std::string target_;
  std::string url_;
  std::int32_t width_ = 0;
  std::string toolTipText_;
  std::string text_;
  Variant tag_;
  std::string smallIcon_;
  std::shared_ptr<ASPListSubItems> listSubItems_;
  std::string key_;
  std::int32_t index_ = 0;
  std::string icon_;
  std::int32_t height_ = 0;
  bool ghosted_ = false;
  std::string foreColor_;
  bool bold_ = false;
};

// The ListView's items.
class HX_API ASPListItems : public frame::CollectionObject<ASPListItem> {
 public:
  ~ASPListItems() override;

  // Creates an item with its own empty ListSubItems. Arguments as for ASPListSubItems.Add.
  std::shared_ptr<ASPListItem> Add(
      const Variant& index = Variant::Missing(), const Variant& key = Variant::Missing(),
      const Variant& text = Variant::Missing(), const Variant& icon = Variant::Missing(),
      const Variant& smallIcon = Variant::Missing(), const Variant& url = Variant::Missing(),
      const Variant& target = Variant::Missing(), const Variant& toolTipText = Variant::Missing());

  const ClassInfo& Describe() const override;

 private:
  friend class ASPListView;
  friend struct list::Internal;
  ASPListItems() = default;
};

// One column of the Report view.
class HX_API ASPColumnHeader : public Object {
 public:
  ~ASPColumnHeader() override;

  // Column width in pixels; 0 writes no width.
  std::int32_t Width() const { return width_; }
  void Width(std::int32_t value) { width_ = value; }
  // The caption.
  const std::string& Text() const { return text_; }
  void Text(std::string value) { text_ = std::move(value); }
  Variant Tag() const { return tag_; }
  void Tag(Variant value) { tag_ = std::move(value); }
  // How many headers the collection held when Add made this one; never changes afterwards.
  std::int32_t SubItemIndex() const { return subItemIndex_; }
  // SubItemIndex + 1.
  std::int32_t Position() const { return position_; }
  const std::string& Key() const { return key_; }
  void Key(std::string value) { key_ = std::move(value); }
  std::int32_t Index() const { return index_; }
  // Image file name shown before the caption.
  const std::string& Icon() const { return icon_; }
  void Icon(std::string value) { icon_ = std::move(value); }
  // lvwASPAlignment; any value is stored.
  lvwASPAlignment Alignment() const { return alignment_; }
  void Alignment(lvwASPAlignment value) { alignment_ = value; }

  const ClassInfo& Describe() const override;

 private:
  friend class ASPColumnHeaders;
  friend struct list::Internal;
  ASPColumnHeader() = default;

  std::int32_t width_ = 0;
  std::string text_;
  Variant tag_;
  std::int32_t subItemIndex_ = 0;
  std::int32_t position_ = 0;
  std::string key_;
  std::int32_t index_ = 0;
  std::string icon_;
  lvwASPAlignment alignment_ = lvwLeft;
};

// The Report view's columns, in display order.
class HX_API ASPColumnHeaders : public frame::CollectionObject<ASPColumnHeader> {
 public:
  ~ASPColumnHeaders() override;

  // Arguments as for ASPListSubItems.Add; a non-numeric width or alignment raises TypeMismatch
  // too. The header gets SubItemIndex Count and Position Count + 1.
  std::shared_ptr<ASPColumnHeader> Add(const Variant& index = Variant::Missing(),
                                       const Variant& key = Variant::Missing(),
                                       const Variant& text = Variant::Missing(),
                                       const Variant& width = Variant::Missing(),
                                       const Variant& alignment = Variant::Missing(),
                                       const Variant& icon = Variant::Missing());

  const ClassInfo& Describe() const override;

 private:
  friend class ASPListView;
  friend struct list::Internal;
  ASPColumnHeaders() = default;
};

}  // namespace hx
