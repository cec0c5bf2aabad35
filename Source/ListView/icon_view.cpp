// The Icon view: 75 by 75 pixel cells, filled row by row, Width / 75 to a row.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

constexpr std::string_view kFillerCell =
    "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>";

void SizeIconItem(ASPListItem& item) {
  item.Width(75);
  Internal::SetHeight(item, 75);
}

void AppendIconCell(std::string& rowText, const Render& render, ASPListItem& item) {
  SizeIconItem(item);
  const std::string altAttr = AltAttr(item.ToolTipText());
  Append(rowText, {"<TD ", render.attr.classAttr, " WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER ",
                   render.attr.noWrapAttr, " >"});
  AppendItemLabel(rowText, render, item, altAttr, LabelForm::Large);
  rowText += "</TD>";
}

std::string IconRow(const Render& render, const ASPListItems& items, const FlowPiece& piece) {
  std::string rowText;
  if (piece.opensRow) rowText += "<TR>";
  for (std::int32_t i = 0; i < piece.itemCells; ++i) {
    AppendIconCell(rowText, render, Internal::At(items, piece.firstItem + i));
  }
  for (std::int32_t i = 0; i < piece.fillerCells; ++i) rowText += kFillerCell;
  rowText += piece.lastRow ? "</TR>" : "</TR><TR>";
  return rowText;
}

}  // namespace

void RenderIconView(Render& render) {
  ASPListView& view = render.view;
  const ASPListItems& items = render.ListItems();
  render.sink.EmitFirst(
      TableStart(render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=0 CELLSPACING=0 "));
  for (const FlowPiece& piece : FlowRows(items.Count(), ItemsPerRow(view.Width(), 75))) {
    std::string rowText = IconRow(render, items, piece);
    // The item that finds the row full is sized before the row goes out.
    if (!piece.lastRow) SizeIconItem(Internal::At(items, piece.firstItem + piece.itemCells));
    render.sink.Emit(rowText);
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
