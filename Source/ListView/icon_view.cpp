// The Icon view: 75 by 75 pixel cells, filled row by row, Width / 75 to a row.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

constexpr std::string_view kFillerCell =
    "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>";

void AppendIconCell(std::string& rowText, const Render& render, ASPListItem& item) {
  item.Width(75);
  Internal::SetHeight(item, 75);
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
  render.sink.EmitFirst(
      TableStart(render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=0 CELLSPACING=0 "));
  const ASPListItems& items = render.ListItems();
  for (const FlowPiece& piece : FlowRows(items.Count(), ItemsPerRow(view.Width(), 75))) {
    render.sink.Emit(IconRow(render, items, piece));
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
