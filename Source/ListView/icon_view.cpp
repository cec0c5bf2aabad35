// The Icon view: 75 by 75 pixel cells, filled row by row, Width / 75 to a row.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

// Repeats the size and alignment of an item cell in AppendIconCell; change both together, or the
// padding of a row no longer matches its items.
constexpr std::string_view kFillerCell =
    "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>";

void SizeIconItem(ASPListItem& item) {
  item.Width(75);
  Internal::SetHeight(item, 75);
}

void AppendIconCell(frame::MarkupWriter& rowText, const Render& render, ASPListItem& item) {
  SizeIconItem(item);
  rowText.Raw("<TD ", ItemCellClass(render.attr, item.Ghosted()),
              " WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER ", render.attr.noWrapAttr, " >");
  AppendItemLabel(rowText, render, item, LabelForm::Large);
  rowText.Raw("</TD>");
}

void AppendIconRow(frame::MarkupWriter& rowText, const Render& render,
                   const std::vector<ASPListItem*>& items, const FlowPiece& piece) {
  if (piece.opensRow) rowText.Raw("<TR>");
  for (std::int32_t i = 0; i < piece.itemCells; ++i) {
    AppendIconCell(rowText, render, *items[static_cast<std::size_t>(piece.firstItem + i)]);
  }
  for (std::int32_t i = 0; i < piece.fillerCells; ++i) rowText.Raw(kFillerCell);
  // A row that is not the last also opens the next one, so a later piece needs no <TR> of its own.
  rowText.Raw(piece.lastRow ? "</TR>" : "</TR><TR>");
}

}  // namespace

void RenderIconView(Render& render) {
  ASPListView& view = render.view;
  const std::vector<ASPListItem*> items = ShownItems(render);
  // The writer appends to render.piece, which is why clearing that buffer in the loop starts each
  // row afresh.
  frame::MarkupWriter rowText(render.piece);
  AppendTableStart(rowText, render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=0 CELLSPACING=0 ");
  render.sink.EmitFirst(render.piece);
  const auto count = static_cast<std::int32_t>(items.size());
  for (const FlowPiece& piece : FlowRows(count, ItemsPerRow(view.Width(), 75))) {
    render.piece.clear();
    AppendIconRow(rowText, render, items, piece);
    // The item that finds the row full is sized before the row goes out.
    if (!piece.lastRow) {
      // The index is one past this row's cells, which is an item only when another row follows.
      SizeIconItem(*items[static_cast<std::size_t>(piece.firstItem + piece.itemCells)]);
    }
    render.sink.Emit(render.piece);
  }
  // Stands outside the loop, so an empty list still gets a closed table.
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
