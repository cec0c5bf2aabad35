#pragma once

// The arithmetic of the ListView grids, apart from their markup: which cells a piece of the
// Icon and SmallIcon grids holds, the List view's rows and columns, and the Report view's
// widths, alignment texts and cell counts.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hx::list {

// Width / cell width, rounded to the nearest whole number (a half to the even one).
std::int32_t ItemsPerRow(std::int32_t width, std::int32_t cellWidth);

// One piece of the Icon or SmallIcon grid: "<TR>" when it opens the first row, its item cells,
// its filler cells, then "</TR>", followed by the next row's "<TR>" unless it ends the last.
struct FlowPiece {
  bool opensRow = false;
  std::int32_t firstItem = 0;  // 0-based position of its first item cell
  std::int32_t itemCells = 0;
  std::int32_t fillerCells = 0;
  bool lastRow = false;

  friend bool operator==(const FlowPiece&, const FlowPiece&) = default;
};

// The pieces after the table start for itemCount items. A row is emitted once it is full, when
// the next item would not fit; with itemsPerRow 0 or less every row counts as full, so an
// empty first row comes before one row per item. No items, no pieces.
std::vector<FlowPiece> FlowRows(std::int32_t itemCount, std::int32_t itemsPerRow);

// The List view's table: items fill the first column top to bottom, then the next.
struct ListGrid {
  std::int32_t rowCount = 0;
  std::int32_t columnCount = 0;

  // Rows that get written: none without a column or a row.
  std::int32_t RowsWritten() const { return columnCount > 0 && rowCount > 0 ? rowCount : 0; }
  // The 1-based position of the item in row r and column c (both 1-based); beyond itemCount
  // the cell is a filler.
  std::int64_t ItemAt(std::int32_t row, std::int32_t column) const {
    return std::int64_t{column - 1} * rowCount + row;
  }

  friend bool operator==(const ListGrid&, const ListGrid&) = default;
};

// RowCount = Height / 16 rounded half to even; ColumnCount = itemCount / RowCount rounded up.
// DivisionByZero when RowCount is 0, also without items.
ListGrid ListColumns(std::int32_t height, std::int32_t itemCount);

// "ALIGN=LEFT", "ALIGN=RIGHT" or "ALIGN=CENTER"; any other value has no text of its own and keeps
// the previous cell's.
std::string_view AlignAttrFor(std::int32_t alignment, std::string_view previous);

// TotalColumnWidth after adding one column's width; Overflow beyond 32 bits.
std::int32_t AddColumnWidth(std::int32_t totalColumnWidth, std::int32_t columnWidth);

// The width of the remainder cell that fills a row up to Width, or nothing when the columns
// have no width at all or already fill it. Overflow beyond 32 bits.
std::optional<std::int32_t> RemainderWidth(std::int32_t width, std::int32_t totalColumnWidth);

// The cells of an item row after the item's own: written sub-items (sub-item j in column j + 1,
// the ones without a column left out), then empty cells up to the last column.
struct SubItemCells {
  std::int32_t written = 0;
  std::int32_t empty = 0;

  friend bool operator==(const SubItemCells&, const SubItemCells&) = default;
};
SubItemCells SubItemCellsFor(std::int32_t subItemCount, std::int32_t columnCount);

}  // namespace hx::list
