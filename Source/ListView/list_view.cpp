// The List view: Height / 16 rows of 16 pixels; the items fill the first column top to bottom,
// then the next, and the last column is completed with filler cells.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

constexpr std::string_view kFillerCell = "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>";

// A width the page gave the item stays and sets the cell's; only 0 becomes 155.
void AppendListCell(std::string& rowText, const Render& render, ASPListItem& item) {
  const std::string altAttr = AltAttr(item.ToolTipText());
  if (item.Width() == 0) item.Width(155);
  Internal::SetHeight(item, 16);
  Append(rowText, {"<TD ", render.attr.classAttr, " WIDTH=", Number(item.Width()),
                   " HEIGHT=16 ALIGN=LEFT ", render.attr.noWrapAttr, " >"});
  AppendItemLabel(rowText, render, item, altAttr, LabelForm::Small);
  rowText += "</TD>";
}

std::string ListRow(const Render& render, const ASPListItems& items, const ListGrid& grid,
                    std::int32_t row) {
  std::string rowText = "<TR>";
  for (std::int32_t column = 1; column <= grid.columnCount; ++column) {
    const std::int64_t k = grid.ItemAt(row, column);
    if (k > items.Count()) {
      rowText += kFillerCell;
    } else {
      AppendListCell(rowText, render, Internal::At(items, static_cast<std::int32_t>(k - 1)));
    }
  }
  rowText += "</TR>";
  return rowText;
}

}  // namespace

void RenderListView(Render& render) {
  ASPListView& view = render.view;
  const ASPListItems& items = render.ListItems();
  render.sink.EmitFirst(
      TableStart(render, "<TABLE HEIGHT=", view.Height(), " CELLPADDING=0 CELLSPACING=0 "));
  const ListGrid grid = ListColumns(view.Height(), items.Count());
  for (std::int32_t row = 1; row <= grid.RowsWritten(); ++row) {
    render.sink.Emit(ListRow(render, items, grid, row));
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
