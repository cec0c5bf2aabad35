/*
 * Works out rows, columns, cell counts and widths for the list view's grids without writing
 * markup. The functions share no state, and each result depends only on the arguments. Width sums
 * are made in 64 bits and narrowed through Checked, so a result that does not fit raises Overflow
 * instead of wrapping.
 */
#include "layout.h"

#include <algorithm>
#include <cmath>

#include "hx/error.h"
#include "hx/variant.h"

namespace hx::list {
namespace {

std::int32_t Checked(std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) throw AutomationError(ErrorCode::Overflow);
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ItemsPerRow(std::int32_t width, std::int32_t cellWidth) {
  // Rounds instead of cutting off: 400 / 75 gives 5, but 200 / 75 gives 3, whose cells together
  // are wider than the 200 asked for.
  return RoundToInt32(static_cast<double>(width) / cellWidth);
}

// Seven items at three to a row give pieces of 3, 3 and 1 item cells, the last with 2 fillers.
std::vector<FlowPiece> FlowRows(std::int32_t itemCount, std::int32_t itemsPerRow) {
  std::vector<FlowPiece> pieces;
  FlowPiece row;
  std::int32_t columnPosition = 1;
  for (std::int32_t i = 0; i < itemCount; ++i) {
    // True only for the first item: a later row resets the position to 1 below, but it has moved
    // on to 2 by the next turn.
    if (columnPosition == 1) row.opensRow = true;
    if (columnPosition > itemsPerRow) {
      pieces.push_back(row);
      row = FlowPiece{.firstItem = i};
      columnPosition = 1;
    }
    ++row.itemCells;
    if (i == itemCount - 1) {
      // With itemsPerRow 0 the difference is -1, so the maximum keeps the count from going
      // negative.
      row.fillerCells = std::max(itemsPerRow - columnPosition, 0);
      row.lastRow = true;
      pieces.push_back(row);
    } else {
      ++columnPosition;
    }
  }
  return pieces;
}

ListGrid ListColumns(std::int32_t height, std::int32_t itemCount) {
  ListGrid grid;
  grid.rowCount = RoundToInt32(static_cast<double>(height) / 16);
  // Checked before the division below. Height 8 gives 0.5, which rounds to 0 and raises the error,
  // while height 9 gives one row.
  if (grid.rowCount == 0) throw AutomationError(ErrorCode::DivisionByZero);
  grid.columnCount = static_cast<std::int32_t>(
      std::ceil(static_cast<double>(itemCount) / static_cast<double>(grid.rowCount)));
  return grid;
}

std::string_view AlignAttrFor(std::int32_t alignment, std::string_view previous) {
  switch (alignment) {
    case 0:
      return "ALIGN=LEFT";
    case 1:
      return "ALIGN=RIGHT";
    case 2:
      return "ALIGN=CENTER";
    default:
      return previous;
  }
}

std::int32_t AddColumnWidth(std::int32_t totalColumnWidth, std::int32_t columnWidth) {
  return Checked(std::int64_t{totalColumnWidth} + columnWidth);
}

std::optional<std::int32_t> RemainderWidth(std::int32_t width, std::int32_t totalColumnWidth) {
  // Columns of 150 in a width of 400 leave 250; columns of 400 or more leave no remainder cell.
  if (totalColumnWidth == 0 || totalColumnWidth >= width) return std::nullopt;
  return Checked(std::int64_t{width} - totalColumnWidth);
}

// The first column belongs to the item itself. With 4 columns, 1 sub-item gives 1 written and 2
// empty cells, and 5 sub-items give 3 written and none empty.
SubItemCells SubItemCellsFor(std::int32_t subItemCount, std::int32_t columnCount) {
  const std::int32_t further = std::max(columnCount - 1, 0);
  const std::int32_t written = std::min(subItemCount, further);
  return SubItemCells{written, further - written};
}

}  // namespace hx::list
