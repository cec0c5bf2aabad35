// The Report view: one column per column header, a grey header row (unless hidden), then one row
// per item: the item in column 1, sub-item j in column j + 1, empty cells for missing sub-items,
// and a remainder cell up to the control's Width when the columns are narrower.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

constexpr std::string_view kAlignLeft = "ALIGN=LEFT";
constexpr std::string_view kEmptyCell = "<TD ALIGN=LEFT>&nbsp;</TD>";
constexpr std::string_view kImageTail = " ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;";

// What carries over from cell to cell during one render.
struct ReportState {
  std::int32_t totalColumnWidth = 0;
  // An unknown Alignment leaves the previous cell's text in place.
  std::string_view alignAttr;
};

void AppendWidthAttr(frame::MarkupWriter& out, const ASPColumnHeader& column) {
  if (column.Width() == 0) return;
  out.Raw("WIDTH=");
  out.Number(column.Width());
}

void AppendRemainderCell(frame::MarkupWriter& out, std::int32_t width) {
  out.Raw("<TD WIDTH=");
  out.Number(width);
  out.Raw(" ALIGN=LEFT>&nbsp;</TD>");
}

std::int32_t TotalColumnWidth(const ASPColumnHeaders& columns) {
  std::int32_t total = 0;
  for (const auto& column : columns) total = AddColumnWidth(total, column->Width());
  return total;
}

// The column at position 1 names itself by Index 1 for the header's forced left alignment.
// With AllowSorting the image and the text link to the sort by the column.
void AppendHeaderCell(frame::MarkupWriter& rowText, const Render& render, ReportState& state,
                      const ASPColumnHeader& column, std::int32_t position) {
  if (column.Width() != 0) {
    state.totalColumnWidth = AddColumnWidth(state.totalColumnWidth, column.Width());
  }
  state.alignAttr = AlignAttrFor(column.Alignment(), state.alignAttr);
  if (column.Index() == 1) state.alignAttr = kAlignLeft;

  // The accessible markup makes the cell a column header and names its icon by the text.
  const bool accessible = render.attr.accessible;
  rowText.Raw(accessible ? "<TH scope=\"col\" " : "<TD ", render.attr.classAttr, " ");
  if (accessible && SortedColumn(render.view) == position - 1) {
    rowText.Raw("aria-sort=\"", SortsDescending(render.view) ? "descending" : "ascending", "\" ");
  }
  AppendWidthAttr(rowText, column);
  rowText.Raw(" ", state.alignAttr, " ", render.attr.noWrapAttr, " >&nbsp;");
  // A column whose field the bound source cannot sort links nowhere.
  const bool sortLink = render.links.allowSorting && SortableColumn(render.view, position - 1);
  if (sortLink) AppendSortLinkOpening(rowText, render, position - 1);
  if (!column.Icon().empty()) {
    const frame::PageValues values = render.attr.values;
    rowText.Raw("<IMG SRC=\"").Page(render.view.ImagePath(), values).Page(column.Icon(), values);
    rowText.Raw("\"", accessible ? " ALT=\"\"" : "", kImageTail);
  }
  rowText.Page(column.Text(), render.attr.values);
  if (sortLink) rowText.Raw("</A>");
  rowText.Raw(accessible ? "</TH>" : "</TD>");
}

void EmitHeaderRow(Render& render, ReportState& state) {
  render.sink.Emit("<TR BGCOLOR=C0C0C0 >");
  const ASPColumnHeaders& columns = render.ColumnHeaders();
  const std::int32_t count = columns.Count();
  frame::MarkupWriter piece(render.piece);
  for (std::int32_t k = 0; k < count; ++k) {
    render.piece.clear();
    AppendHeaderCell(piece, render, state, Internal::At(columns, k), k + 1);
    render.sink.Emit(render.piece);
  }
  if (auto rest = RemainderWidth(render.view.Width(), state.totalColumnWidth)) {
    render.piece.clear();
    AppendRemainderCell(piece, *rest);
    render.sink.Emit(render.piece);
  }
  render.sink.Emit("</TR>");
}

// With the header row hidden the first cell carries column 1's width, after the alignment.
void AppendFirstCellOpening(frame::MarkupWriter& rowText, const Render& render, ReportState& state,
                            const ASPColumnHeaders& columns, const ASPColumnHeader& first,
                            bool ghosted) {
  const Attributes& attr = render.attr;
  const std::string& classAttr = ItemCellClass(attr, ghosted);
  if (render.view.HideColumnHeaders()) {
    state.totalColumnWidth = TotalColumnWidth(columns);
    if (first.Width() != 0) {
      rowText.Raw("<TD ", classAttr, " ", state.alignAttr, " ");
      AppendWidthAttr(rowText, first);
      rowText.Raw(" ", attr.noWrapAttr, " >&nbsp;");
      return;
    }
  }
  rowText.Raw("<TD ", classAttr, " ", state.alignAttr, " ", attr.noWrapAttr, " >&nbsp;");
}

// Sub-items have no link; a ghosted item greys them without their own colour and bold.
void AppendSubItemCell(frame::MarkupWriter& rowText, const Render& render, ReportState& state,
                       const ASPListSubItem& subItem, const ASPColumnHeader& column, bool ghosted) {
  const Attributes& attr = render.attr;
  const std::string& classAttr = ItemCellClass(attr, ghosted);
  state.alignAttr = AlignAttrFor(column.Alignment(), state.alignAttr);
  if (render.view.HideColumnHeaders() && column.Width() != 0) {
    rowText.Raw("<TD ", classAttr, " ", state.alignAttr, " ");
    AppendWidthAttr(rowText, column);
    rowText.Raw(" ", attr.noWrapAttr, " >&nbsp;");
  } else {
    rowText.Raw("<TD ", classAttr, " ", state.alignAttr, " ", attr.noWrapAttr, " >&nbsp;");
  }
  const ASPListSubItem::State& f = Internal::Of(subItem);
  if (!f.reportIcon.empty()) {
    AppendItemImage(rowText, render, f.reportIcon, f.ToolTipText(), kImageTail);
  }
  if (ghosted) {
    rowText.Raw(attr.ghostedFont).Page(f.text, attr.values).Raw("</FONT>");
  } else {
    AppendStyledText(rowText, f.ForeColor(), subItem.Bold(), f.text, attr.values);
  }
  rowText.Raw("</TD>");
}

void AppendSubItemCells(frame::MarkupWriter& rowText, const Render& render, ReportState& state,
                        const ASPListItem& item, const ASPColumnHeaders& columns) {
  const ASPListSubItems* subItems = Internal::SubItemsToRender(item);
  const SubItemCells cells = SubItemCellsFor(subItems ? subItems->Count() : 0, columns.Count());
  for (std::int32_t j = 1; j <= cells.written; ++j) {
    AppendSubItemCell(rowText, render, state, Internal::At(*subItems, j - 1),
                      Internal::At(columns, j), item.Ghosted());
  }
  for (std::int32_t i = 0; i < cells.empty; ++i) rowText.Raw(kEmptyCell);
}

void AppendItemRow(frame::MarkupWriter& rowText, const Render& render, ReportState& state,
                   ASPListItem& item) {
  const ASPColumnHeaders& columns = render.ColumnHeaders();
  state.alignAttr = kAlignLeft;
  // Fails with the collection's out-of-range error when there is no column.
  const std::shared_ptr<ASPColumnHeader> first = columns.Item(Variant(1));
  item.Width(first->Width());
  Internal::SetHeight(item, 16);

  rowText.Raw("<TR>");
  AppendFirstCellOpening(rowText, render, state, columns, *first, item.Ghosted());
  AppendItemLabel(rowText, render, item, LabelForm::Small);
  rowText.Raw("</TD>");
  AppendSubItemCells(rowText, render, state, item, columns);
  if (auto rest = RemainderWidth(render.view.Width(), state.totalColumnWidth)) {
    AppendRemainderCell(rowText, *rest);
  }
  rowText.Raw("</TR>");
}

}  // namespace

void RenderReportView(Render& render) {
  ASPListView& view = render.view;
  frame::MarkupWriter rowText(render.piece);
  AppendTableStart(rowText, render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=1 CELLSPACING=1 ");
  render.sink.EmitFirst(render.piece);
  ReportState state;
  if (!view.HideColumnHeaders()) EmitHeaderRow(render, state);
  for (ASPListItem* item : ShownItems(render)) {
    render.piece.clear();
    AppendItemRow(rowText, render, state, *item);
    render.sink.Emit(render.piece);
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
