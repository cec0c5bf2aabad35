#pragma once

// The ListView control, HXLIST.ASPListView: a list of items shown as large icons, small icons,
// a column-filled list or a report table with column headers and sub-items. A page fills it
// through its properties and the Add methods of its three collections and asks it to render.
// The items, sub-items, column headers and their collections are in hx/listview_items.h. The
// control holds a pointer to its state, whose layout stays inside the library.

#include <cstdint>
#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/listview_items.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"

namespace hx {

/// The creatable ListView control.
class HX_API ASPListView : public Object {
 public:
  /// The control's properties, page binding and collections; defined inside the library.
  struct State;

  /// A control with no collections; OnStartPage sets the page defaults.
  ASPListView();
  ~ASPListView() override;

  /// Folder of every image file name; a "/" is appended to a non-empty value without one.
  ///@{
  const std::string& ImagePath() const;
  void ImagePath(std::string value);
  ///@}
  /// Outer table width in pixels; a render replaces 0 with 350 and keeps it.
  ///@{
  std::int32_t Width() const;
  void Width(std::int32_t value);
  ///@}
  /// Outer table height in pixels; a render replaces 0 with 200 and keeps it.
  ///@{
  std::int32_t Height() const;
  void Height(std::int32_t value);
  ///@}
  /// Which layout Show writes; any value is stored, and one outside 0 to 3 renders nothing.
  ///@{
  lvwASPListView View() const;
  void View(lvwASPListView value);
  ///@}
  /// A free slot for the page script, a plain value or an object reference; never read here.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// File name of the background image, after ImagePath.
  ///@{
  const std::string& Picture() const;
  void Picture(std::string value);
  ///@}
  /// The items. Reading without a collection creates an empty one and keeps it; setting takes
  /// the collection (possibly one another control holds too, or none).
  ///@{
  std::shared_ptr<ASPListItems> ListItems();
  void ListItems(std::shared_ptr<ASPListItems> items);
  ///@}
  /// False keeps every item cell on one line (NOWRAP).
  ///@{
  bool LabelWrap() const;
  void LabelWrap(bool value);
  ///@}
  /// Adds what assistive technology and style sheets need to the same markup: header cells as
  /// TH with scope="col", ALT on every image (the ToolTipText, else empty), ghosted items marked
  /// with aria-disabled and the class hx-ghosted and greyed in a colour that meets 4.5:1 on
  /// BackColor. False, the default, writes the markup exactly as without it.
  ///@{
  bool AccessibleMarkup() const;
  void AccessibleMarkup(bool value);
  ///@}
  /// Report view without the header row; the item cells then carry the column widths.
  ///@{
  bool HideColumnHeaders() const;
  void HideColumnHeaders(bool value);
  ///@}
  /// A grey table border.
  ///@{
  bool GridLines() const;
  void GridLines(bool value);
  ///@}
  /// Style-sheet class written on cells and links.
  ///@{
  const std::string& Class() const;
  void Class(std::string value);
  ///@}
  /// The Report view's columns. Reading without a collection creates an empty one and keeps it.
  ///@{
  std::shared_ptr<ASPColumnHeaders> ColumnHeaders();
  void ColumnHeaders(std::shared_ptr<ASPColumnHeaders> headers);
  ///@}
  /// Background colour of the outer table, written as given.
  ///@{
  const std::string& BackColor() const;
  void BackColor(std::string value);
  ///@}

  /// Writes the control into the response, one Write per row (or header cell).
  void Show();
  /// Binds the page (context, Response), gives the control new empty collections and sets
  /// Width 350, Height 200, View lvwIcon and LabelWrap false.
  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  /// Drops the context, the Response and both collections; the properties stay.
  void OnEndPage();
  /// The markup Show writes, as text; nothing reaches the response.
  std::string ViewSource();

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend struct State;

  std::unique_ptr<State> state_;
};

}  // namespace hx
