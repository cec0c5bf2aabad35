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
void AppendSmallIconCell(frame::MarkupWriter& rowText, const Render& render, ASPListItem& item) {
  SizeSmallIconItem(item);
  rowText.Raw("<TD ", ItemCellClass(render.attr, item.Ghosted()), " HEIGHT=16 ALIGN=LEFT ",
              render.attr.noWrapAttr, " >");
  AppendItemLabel(rowText, render, item, LabelForm::Small);
  rowText.Raw("</TD>");
}

void AppendSmallIconRow(frame::MarkupWriter& rowText, const Render& render,
                        const std::vector<ASPListItem*>& items, const FlowPiece& piece) {
  if (piece.opensRow) rowText.Raw("<TR>");
  for (std::int32_t i = 0; i < piece.itemCells; ++i) {
    AppendSmallIconCell(rowText, render, *items[static_cast<std::size_t>(piece.firstItem + i)]);
  }
  for (std::int32_t i = 0; i < piece.fillerCells; ++i) rowText.Raw(kFillerCell);
  rowText.Raw(piece.lastRow ? "</TR>" : "</TR><TR>");
}

}  // namespace

void RenderSmallIconView(Render& render) {
  ASPListView& view = render.view;
  const std::vector<ASPListItem*> items = ShownItems(render);
  frame::MarkupWriter rowText(render.piece);
  AppendTableStart(rowText, render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=0 CELLSPACING=0 ");
  render.sink.EmitFirst(render.piece);
  const auto count = static_cast<std::int32_t>(items.size());
  for (const FlowPiece& piece : FlowRows(count, ItemsPerRow(view.Width(), 155))) {
    render.piece.clear();
    AppendSmallIconRow(rowText, render, items, piece);
    // The item that finds the row full is sized before the row goes out.
    if (!piece.lastRow) {
      SizeSmallIconItem(*items[static_cast<std::size_t>(piece.firstItem + piece.itemCells)]);
    }
    render.sink.Emit(render.piece);
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
