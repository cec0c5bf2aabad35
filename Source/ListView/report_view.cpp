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

std::string WidthAttr(const ASPColumnHeader& column) {
  return column.Width() == 0 ? std::string() : "WIDTH=" + Number(column.Width());
}

std::string RemainderCell(std::int32_t width) {
  std::string cell;
  Append(cell, {"<TD WIDTH=", Number(width), " ALIGN=LEFT>&nbsp;</TD>"});
  return cell;
}

std::int32_t TotalColumnWidth(const ASPColumnHeaders& columns) {
  std::int32_t total = 0;
  for (const auto& column : columns) total = AddColumnWidth(total, column->Width());
  return total;
}

// The column at position 1 names itself by Index 1 for the header's forced left alignment.
std::string HeaderCell(const Render& render, ReportState& state, const ASPColumnHeader& column) {
  if (column.Width() != 0) {
    state.totalColumnWidth = AddColumnWidth(state.totalColumnWidth, column.Width());
  }
  const std::string widthAttr = WidthAttr(column);
  state.alignAttr = AlignAttrFor(column.Alignment(), state.alignAttr);
  if (column.Index() == 1) state.alignAttr = kAlignLeft;

  std::string rowText;
  Append(rowText, {"<TD ", render.attr.classAttr, " ", widthAttr, " ", state.alignAttr, " ",
                   render.attr.noWrapAttr, " >&nbsp;"});
  if (!column.Icon().empty()) {
    Append(rowText, {"<IMG SRC=\"", render.view.ImagePath(), column.Icon(), "\"", kImageTail});
  }
  Append(rowText, {column.Text(), "</TD>"});
  return rowText;
}

void EmitHeaderRow(const Render& render, ReportState& state) {
  render.sink.Emit("<TR BGCOLOR=C0C0C0 >");
  const ASPColumnHeaders& columns = render.ColumnHeaders();
  const std::int32_t count = columns.Count();
  for (std::int32_t k = 0; k < count; ++k) {
    render.sink.Emit(HeaderCell(render, state, Internal::At(columns, k)));
  }
  if (auto rest = RemainderWidth(render.view.Width(), state.totalColumnWidth)) {
    render.sink.Emit(RemainderCell(*rest));
  }
  render.sink.Emit("</TR>");
}

// With the header row hidden the first cell carries column 1's width, after the alignment.
void AppendFirstCellOpening(std::string& rowText, const Render& render, ReportState& state,
                            const ASPColumnHeaders& columns, const ASPColumnHeader& first) {
  const Attributes& attr = render.attr;
  if (render.view.HideColumnHeaders()) {
    state.totalColumnWidth = TotalColumnWidth(columns);
    if (first.Width() != 0) {
      Append(rowText, {"<TD ", attr.classAttr, " ", state.alignAttr, " ", WidthAttr(first), " ",
                       attr.noWrapAttr, " >&nbsp;"});
      return;
    }
  }
  Append(rowText, {"<TD ", attr.classAttr, " ", state.alignAttr, " ", attr.noWrapAttr, " >&nbsp;"});
}

// Sub-items have no link; a ghosted item greys them without their own colour and bold.
void AppendSubItemCell(std::string& rowText, const Render& render, ReportState& state,
                       const ASPListSubItem& subItem, const ASPColumnHeader& column, bool ghosted) {
  const Attributes& attr = render.attr;
  state.alignAttr = AlignAttrFor(column.Alignment(), state.alignAttr);
  const std::string altAttr = AltAttr(subItem.ToolTipText());
  if (render.view.HideColumnHeaders() && column.Width() != 0) {
    Append(rowText, {"<TD ", attr.classAttr, " ", state.alignAttr, " ", WidthAttr(column), " ",
                     attr.noWrapAttr, " >&nbsp;"});
  } else {
    Append(rowText,
           {"<TD ", attr.classAttr, " ", state.alignAttr, " ", attr.noWrapAttr, " >&nbsp;"});
  }
  if (!subItem.ReportIcon().empty()) {
    AppendItemImage(rowText, render, subItem.ReportIcon(), altAttr, kImageTail);
  }
  if (ghosted) {
    Append(rowText, {"<FONT COLOR=C0C0C0 >", subItem.Text(), "</FONT>"});
  } else {
    AppendStyledText(rowText, subItem.ForeColor(), subItem.Bold(), subItem.Text());
  }
  rowText += "</TD>";
}

void AppendSubItemCells(std::string& rowText, const Render& render, ReportState& state,
                        const ASPListItem& item, const ASPColumnHeaders& columns) {
  const std::shared_ptr<ASPListSubItems> subItems = item.ListSubItems();
  if (!subItems) throw AutomationError(ErrorCode::ObjectNotSet, "ListSubItems");
  const SubItemCells cells = SubItemCellsFor(subItems->Count(), columns.Count());
  for (std::int32_t j = 1; j <= cells.written; ++j) {
    AppendSubItemCell(rowText, render, state, Internal::At(*subItems, j - 1),
                      Internal::At(columns, j), item.Ghosted());
  }
  for (std::int32_t i = 0; i < cells.empty; ++i) rowText += kEmptyCell;
}

std::string ItemRow(const Render& render, ReportState& state, ASPListItem& item) {
  const ASPColumnHeaders& columns = render.ColumnHeaders();
  state.alignAttr = kAlignLeft;
  // Fails with the collection's out-of-range error when there is no column.
  const std::shared_ptr<ASPColumnHeader> first = columns.Item(Variant(1));
  item.Width(first->Width());
  Internal::SetHeight(item, 16);

  std::string rowText = "<TR>";
  const std::string altAttr = AltAttr(item.ToolTipText());
  AppendFirstCellOpening(rowText, render, state, columns, *first);
  AppendItemLabel(rowText, render, item, altAttr, LabelForm::Small);
  rowText += "</TD>";
  AppendSubItemCells(rowText, render, state, item, columns);
  if (auto rest = RemainderWidth(render.view.Width(), state.totalColumnWidth)) {
    rowText += RemainderCell(*rest);
  }
  rowText += "</TR>";
  return rowText;
}

}  // namespace

void RenderReportView(Render& render) {
  ASPListView& view = render.view;
  render.sink.EmitFirst(
      TableStart(render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=1 CELLSPACING=1 "));
  ReportState state;
  if (!view.HideColumnHeaders()) EmitHeaderRow(render, state);
  const ASPListItems& items = render.ListItems();
  const std::int32_t count = items.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    render.sink.Emit(ItemRow(render, state, Internal::At(items, i)));
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace hx::list
