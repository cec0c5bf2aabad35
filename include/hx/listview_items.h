#pragma once

// What an ASPListView (hx/listview.h) shows: its items, each item's sub-items, the column
// headers of the Report view, and the three collections that hold them. Scripts cannot create
// these; the control and the collections' Add methods hand them out. Each collection keeps its
// elements in the order added, under their index key: the decimal text of their Index. Each
// class holds a pointer to its state, whose layout stays inside the library.

#include <cstdint>
#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/collection_base.h"
#include "hx/object.h"
#include "hx/variant.h"

namespace hx {

/// The layouts of ASPListView.View.
enum lvwASPListView : std::int32_t {
  lvwIcon = 0,       ///< large icons with their labels below, in rows
  lvwSmallIcon = 1,  ///< small icons with their labels beside, in rows
  lvwList = 2,       ///< small icons with their labels, filled column by column
  lvwReport = 3,     ///< a table: the item, its sub-items, under column headers
};

/// The cell alignments of ASPColumnHeader.Alignment.
enum lvwASPAlignment : std::int32_t {
  lvwLeft = 0,    ///< left-aligned
  lvwRight = 1,   ///< right-aligned
  lvwCenter = 2,  ///< centred
};

/// The directions of ASPListView.SortOrder.
enum lvwASPSortOrder : std::int32_t {
  lvwAscending = 0,   ///< numbers first, smallest first, then texts from A to Z
  lvwDescending = 1,  ///< the reversed comparison: texts from Z to A, then numbers, largest first
};

/// How ASPColumnHeader.SortType compares a column's texts when a cell has no SortValue.
enum lvwASPSortType : std::int32_t {
  lvwSortNumber = 0,  ///< a text that reads as a number by its value, before the other texts
  lvwSortText = 1,    ///< every text as text, even "10" (after "1", before "9")
  lvwSortDate = 2,    ///< a text in the M/d/yyyy form by its day, before the other texts
};

class ASPListView;
class ASPListItems;
class ASPListSubItems;
class ASPColumnHeaders;

/// One sub-item of an item: the text of one further Report column.
class HX_API ASPListSubItem : public Object {
 public:
  /// The sub-item's properties; defined inside the library.
  struct State;

  ~ASPListSubItem() override;

  /// Written as ALT on the ReportIcon image.
  ///@{
  const std::string& ToolTipText() const;
  void ToolTipText(std::string value);
  ///@}
  /// The text of the column, the default member.
  ///@{
  const std::string& Text() const;
  void Text(std::string value);
  ///@}
  /// A free slot for the page script; never read here.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// Image file name shown before the text.
  ///@{
  const std::string& ReportIcon() const;
  void ReportIcon(std::string value);
  ///@}
  /// Free text for the script; the collection finds the sub-item by its index key, not by this.
  ///@{
  const std::string& Key() const;
  void Key(std::string value);
  ///@}
  /// The index Add gave; the collection keeps the sub-item under its decimal text.
  std::int32_t Index() const;
  /// Colour of the text, written as given.
  ///@{
  const std::string& ForeColor() const;
  void ForeColor(std::string value);
  ///@}
  /// The text is written bold.
  ///@{
  bool Bold() const;
  void Bold(bool value);
  ///@}

  /// What sorting by this column compares instead of the text: a number or a date as itself, a
  /// text as the column's SortType reads texts. Empty (the default) sorts by the text; numbers
  /// sort before dates, dates before texts.
  ///@{
  Variant SortValue() const;
  void SortValue(Variant value);
  ///@}

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPListSubItems;
  friend struct State;
  ASPListSubItem();

  std::unique_ptr<State> state_;
};

/// An item's sub-items; sub-item j fills Report column j + 1.
class HX_API ASPListSubItems : public CollectionBase<ASPListSubItems, ASPListSubItem> {
 public:
  /// The collection's entries under their index keys; defined inside the library.
  struct State;

  ~ASPListSubItems() override;

  /// Every argument may be left out. A non-numeric index raises TypeMismatch before anything
  /// changes; a text argument that is missing or does not convert leaves its property empty.
  /// An index of 0 (or none) becomes Count + 1. DuplicateKey when the index key is in use.
  std::shared_ptr<ASPListSubItem> Add(const Variant& index = Variant::Missing(),
                                      const Variant& key = Variant::Missing(),
                                      const Variant& text = Variant::Missing(),
                                      const Variant& reportIcon = Variant::Missing(),
                                      const Variant& toolTipText = Variant::Missing());

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPListItems;
  friend struct State;
  ASPListSubItems();

  std::unique_ptr<State> state_;
};

/// One item of the ListView.
class HX_API ASPListItem : public Object {
 public:
  /// The item's properties; defined inside the library.
  struct State;

  ~ASPListItem() override;

  /// Attribute text written inside the item's link tag (so only when it has a URL).
  ///@{
  const std::string& DHTML() const;
  void DHTML(std::string value);
  ///@}
  /// Frame the item's link opens in.
  ///@{
  const std::string& Target() const;
  void Target(std::string value);
  ///@}
  /// Address of the item's link; empty means no link.
  ///@{
  const std::string& URL() const;
  void URL(std::string value);
  ///@}
  /// Cell width; every render but the List view's overwrites it, the List view keeps a non-zero
  /// one.
  ///@{
  std::int32_t Width() const;
  void Width(std::int32_t value);
  ///@}
  /// Written as TITLE on the link and ALT on the image.
  ///@{
  const std::string& ToolTipText() const;
  void ToolTipText(std::string value);
  ///@}
  /// The item's label, the default member.
  ///@{
  const std::string& Text() const;
  void Text(std::string value);
  ///@}
  /// A free slot for the page script; never read here.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// Image of the SmallIcon, List and Report views.
  ///@{
  const std::string& SmallIcon() const;
  void SmallIcon(std::string value);
  ///@}
  /// The sub-items: what is stored, possibly none; Add gives every item its own empty collection.
  ///@{
  std::shared_ptr<ASPListSubItems> ListSubItems() const;
  void ListSubItems(std::shared_ptr<ASPListSubItems> value);
  ///@}
  /// Free text for the script; the collection finds the item by its index key, not by this.
  ///@{
  const std::string& Key() const;
  void Key(std::string value);
  ///@}
  /// The index Add gave; the collection keeps the item under its decimal text.
  std::int32_t Index() const;
  /// Image of the Icon view.
  ///@{
  const std::string& Icon() const;
  void Icon(std::string value);
  ///@}
  /// The cell height of the last render; 0 before the first.
  std::int32_t Height() const;
  /// Grey, and without a link.
  ///@{
  bool Ghosted() const;
  void Ghosted(bool value);
  ///@}
  /// Colour of the text, written as given.
  ///@{
  const std::string& ForeColor() const;
  void ForeColor(std::string value);
  ///@}
  /// The text is written bold.
  ///@{
  bool Bold() const;
  void Bold(bool value);
  ///@}

  /// What sorting by the first column compares instead of the text: a number or a date as itself, a
  /// text as the column's SortType reads texts. Empty (the default) sorts by the text; numbers
  /// sort before dates, dates before texts.
  ///@{
  Variant SortValue() const;
  void SortValue(Variant value);
  ///@}

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPListItems;
  friend struct State;
  ASPListItem();

  std::unique_ptr<State> state_;
};

/// The ListView's items.
class HX_API ASPListItems : public CollectionBase<ASPListItems, ASPListItem> {
 public:
  /// The collection's entries under their index keys; defined inside the library.
  struct State;

  ~ASPListItems() override;

  /// Creates an item with its own empty ListSubItems. Arguments as for ASPListSubItems.Add.
  std::shared_ptr<ASPListItem> Add(
      const Variant& index = Variant::Missing(), const Variant& key = Variant::Missing(),
      const Variant& text = Variant::Missing(), const Variant& icon = Variant::Missing(),
      const Variant& smallIcon = Variant::Missing(), const Variant& url = Variant::Missing(),
      const Variant& target = Variant::Missing(), const Variant& toolTipText = Variant::Missing());

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPListView;
  friend struct State;
  ASPListItems();

  std::unique_ptr<State> state_;
};

/// One column of the Report view.
class HX_API ASPColumnHeader : public Object {
 public:
  /// The column's properties; defined inside the library.
  struct State;

  ~ASPColumnHeader() override;

  /// Column width in pixels; 0 writes no width.
  ///@{
  std::int32_t Width() const;
  void Width(std::int32_t value);
  ///@}
  /// The caption, the default member.
  ///@{
  const std::string& Text() const;
  void Text(std::string value);
  ///@}
  /// A free slot for the page script; never read here.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// How many headers the collection held when Add made this one; never changes afterwards.
  std::int32_t SubItemIndex() const;
  /// SubItemIndex + 1.
  std::int32_t Position() const;
  /// Free text for the script; the collection finds the header by its index key, not by this.
  ///@{
  const std::string& Key() const;
  void Key(std::string value);
  ///@}
  /// The index Add gave; the collection keeps the header under its decimal text.
  std::int32_t Index() const;
  /// Image file name shown before the caption.
  ///@{
  const std::string& Icon() const;
  void Icon(std::string value);
  ///@}
  /// lvwASPAlignment; any value is stored.
  ///@{
  lvwASPAlignment Alignment() const;
  void Alignment(lvwASPAlignment value);
  ///@}

  /// How sorting by this column compares the texts of cells without a SortValue; the default
  /// lvwSortNumber is the rule of a list without it. Any value is stored; one outside the
  /// enumeration sorts as lvwSortNumber.
  ///@{
  lvwASPSortType SortType() const;
  void SortType(lvwASPSortType value);
  ///@}

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPColumnHeaders;
  friend struct State;
  ASPColumnHeader();

  std::unique_ptr<State> state_;
};

/// The Report view's columns, in display order.
class HX_API ASPColumnHeaders : public CollectionBase<ASPColumnHeaders, ASPColumnHeader> {
 public:
  /// The collection's entries under their index keys; defined inside the library.
  struct State;

  ~ASPColumnHeaders() override;

  /// Arguments as for ASPListSubItems.Add; a non-numeric width or alignment raises TypeMismatch
  /// too. The header gets SubItemIndex Count and Position Count + 1.
  std::shared_ptr<ASPColumnHeader> Add(const Variant& index = Variant::Missing(),
                                       const Variant& key = Variant::Missing(),
                                       const Variant& text = Variant::Missing(),
                                       const Variant& width = Variant::Missing(),
                                       const Variant& alignment = Variant::Missing(),
                                       const Variant& icon = Variant::Missing());

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPListView;
  friend struct State;
  ASPColumnHeaders();

  std::unique_ptr<State> state_;
};

extern template class CollectionBase<ASPListSubItems, ASPListSubItem>;
extern template class CollectionBase<ASPListItems, ASPListItem>;
extern template class CollectionBase<ASPColumnHeaders, ASPColumnHeader>;

}  // namespace hx
