// The SmallIcon view: cells 155 pixels wide and 16 high with the small image beside the text,
// filled row by row like the Icon view, Width / 155 to a row.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

constexpr std::string_view kFillerCell = "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>";

void SizeSmallIconItem(ASPListItem& item) {
  item.Width(155);
  Internal::SetHeight(item, 16);
}

// The item cells state no width; only the filler cells do.
void AppendSmallIconCell(std::string& rowText, const Render& render, ASPListItem& item) {
  SizeSmallIconItem(item);
  const std::string altAttr = AltAttr(item.ToolTipText());
  Append(rowText,
         {"<TD ", render.attr.classAttr, " HEIGHT=16 ALIGN=LEFT ", render.attr.noWrapAttr, " >"});
  AppendItemLabel(rowText, render, item, altAttr, LabelForm::Small);
  rowText += "</TD>";
}

std::string SmallIconRow(const Render& render, const ASPListItems& items, const FlowPiece& piece) {
  std::string rowText;
  if (piece.opensRow) rowText += "<TR>";
  for (std::int32_t i = 0; i < piece.itemCells; ++i) {
    AppendSmallIconCell(rowText, render, Internal::At(items, piece.firstItem + i));
  }
  for (std::int32_t i = 0; i < piece.fillerCells; ++i) rowText += kFillerCell;
  rowText += piece.lastRow ? "</TR>" : "</TR><TR>";
  return rowText;
}

}  // namespace

void RenderSmallIconView(Render& render) {
  ASPListView& view = render.view;
  const ASPListItems& items = render.ListItems();
  render.sink.EmitFirst(
      TableStart(render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=0 CELLSPACING=0 "));
  for (const FlowPiece& piece : FlowRows(items.Count(), ItemsPerRow(view.Width(), 155))) {
    std::string rowText = SmallIconRow(render, items, piece);
    // The item that finds the row full is sized before the row goes out.
    if (!piece.lastRow) SizeSmallIconItem(Internal::At(items, piece.firstItem + piece.itemCells));
    render.sink.Emit(rowText);
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
