#pragma once

// The ListView control, HXLIST.ASPListView: a list of items shown as large icons, small icons,
// a column-filled list or a report table with column headers and sub-items. A page fills it
// through its properties and the Add methods of its three collections and asks it to render.
// The items, sub-items, column headers and their collections are in hx/listview_items.h.

#include <cstdint>
#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/frame/page_frame.h"
#include "hx/listview_items.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"

namespace hx {

// The creatable ListView control.
class HX_API ASPListView : public Object {
 public:
  ASPListView();
  ~ASPListView() override;

  // Folder of every image file name; a "/" is appended to a non-empty value without one.
  const std::string& ImagePath() const { return imagePath_; }
  void ImagePath(std::string value);
  // Outer table width in pixels; a render replaces 0 with 350 and keeps it.
  std::int32_t Width() const { return width_; }
  void Width(std::int32_t value) { width_ = value; }
  // Outer table height in pixels; a render replaces 0 with 200 and keeps it.
  std::int32_t Height() const { return height_; }
  void Height(std::int32_t value) { height_ = value; }
  // Which layout Show writes; any value is stored, and one outside 0 to 3 renders nothing.
  lvwASPListView View() const { return view_; }
  void View(lvwASPListView value) { view_ = value; }
  // A free slot for the page script, a plain value or an object reference; never read here.
  Variant Tag() const { return tag_; }
  void Tag(Variant value) { tag_ = std::move(value); }
  // File name of the background image, after ImagePath.
  const std::string& Picture() const { return picture_; }
  void Picture(std::string value) { picture_ = std::move(value); }
  // Reading without a collection creates an empty one and keeps it.
  std::shared_ptr<ASPListItems> ListItems();
  // Takes the collection (possibly one another control holds too, or none).
  void ListItems(std::shared_ptr<ASPListItems> items) { listItems_ = std::move(items); }
  // False keeps every item cell on one line (NOWRAP).
  bool LabelWrap() const { return labelWrap_; }
  void LabelWrap(bool value) { labelWrap_ = value; }
  // Report view without the header row; the item cells then carry the column widths.
  bool HideColumnHeaders() const { return hideColumnHeaders_; }
  void HideColumnHeaders(bool value) { hideColumnHeaders_ = value; }
  // A grey table border.
  bool GridLines() const { return gridLines_; }
  void GridLines(bool value) { gridLines_ = value; }
  // Style-sheet class written on cells and links.
  const std::string& Class() const { return cssClass_; }
  void Class(std::string value) { cssClass_ = std::move(value); }
  // Reading without a collection creates an empty one and keeps it.
  std::shared_ptr<ASPColumnHeaders> ColumnHeaders();
  void ColumnHeaders(std::shared_ptr<ASPColumnHeaders> headers) {
    columnHeaders_ = std::move(headers);
  }
  // Background colour of the outer table, written as given.
  const std::string& BackColor() const { return backColor_; }
  void BackColor(std::string value) { backColor_ = std::move(value); }

  // Writes the control into the response, one Write per row (or header cell).
  void Show();
  // Binds the page (context, Response), gives the control new empty collections and sets
  // Width 350, Height 200, View lvwIcon and LabelWrap false.
  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  // Drops the context, the Response and both collections; the properties stay.
  void OnEndPage();
  // The markup Show writes, as text; nothing reaches the response.
  std::string ViewSource();

  const ClassInfo& Describe() const override;

 private:
  friend struct list::Internal;

  frame::PageFrame frame_;
  std::string imagePath_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  lvwASPListView view_ = lvwIcon;
  Variant tag_;
  std::string picture_;
  std::shared_ptr<ASPListItems> listItems_;
  bool labelWrap_ = false;
  bool hideColumnHeaders_ = false;
  bool gridLines_ = false;
  std::string cssClass_;
  std::shared_ptr<ASPColumnHeaders> columnHeaders_;
  std::string backColor_;
};

}  // namespace hx
