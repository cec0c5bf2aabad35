// The List view: Height / 16 rows of 16 pixels; the items fill the first column top to bottom,
// then the next, and the last column is completed with filler cells.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

constexpr std::string_view kFillerCell = "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>";

// A width the page gave the item stays and sets the cell's; only 0 becomes 155.
void AppendListCell(frame::MarkupWriter& rowText, const Render& render, ASPListItem& item) {
  if (item.Width() == 0) item.Width(155);
  Internal::SetHeight(item, 16);
  rowText.Raw("<TD ", ItemCellClass(render.attr, item.Ghosted()), " WIDTH=");
  rowText.Number(item.Width());
  rowText.Raw(" HEIGHT=16 ALIGN=LEFT ", render.attr.noWrapAttr, " >");
  AppendItemLabel(rowText, render, item, LabelForm::Small);
  rowText.Raw("</TD>");
}

void AppendListRow(frame::MarkupWriter& rowText, const Render& render,
                   const std::vector<ASPListItem*>& items, const ListGrid& grid, std::int32_t row) {
  rowText.Raw("<TR>");
  for (std::int32_t column = 1; column <= grid.columnCount; ++column) {
    const std::int64_t k = grid.ItemAt(row, column);
    if (k > static_cast<std::int64_t>(items.size())) {
      rowText.Raw(kFillerCell);
    } else {
      AppendListCell(rowText, render, *items[static_cast<std::size_t>(k - 1)]);
    }
  }
  rowText.Raw("</TR>");
}

}  // namespace

void RenderListView(Render& render) {
  ASPListView& view = render.view;
  const std::vector<ASPListItem*> items = ShownItems(render);
  frame::MarkupWriter rowText(render.piece);
  AppendTableStart(rowText, render, "<TABLE HEIGHT=", view.Height(),
                   " CELLPADDING=0 CELLSPACING=0 ");
  render.sink.EmitFirst(render.piece);
  const ListGrid grid = ListColumns(view.Height(), static_cast<std::int32_t>(items.size()));
  for (std::int32_t row = 1; row <= grid.RowsWritten(); ++row) {
    render.piece.clear();
    AppendListRow(rowText, render, items, grid, row);
    render.sink.Emit(render.piece);
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
