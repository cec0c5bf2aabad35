// The grid arithmetic of the views, apart from their markup.

#include "layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "hx/error.h"

namespace {

using hx::list::FlowPiece;
using hx::list::ListGrid;
using hx::list::SubItemCells;

// The quotient is rounded, not cut off: 37 / 75 = 0.49 gives 0 and 38 / 75 = 0.51 gives 1, with
// the same distances below zero. The largest width shows that rounding must not overflow; adding
// half a cell to it in 32 bits would.
TEST(ListLayout, ItemsPerRowRoundsToNearest) {
  struct Case {
    std::int32_t width, cell, expected;
  };
  const Case cases[] = {{350, 75, 5}, {350, 155, 2}, {37, 75, 0},   {38, 75, 1},
                        {112, 75, 1}, {113, 75, 2},  {77, 155, 0},  {78, 155, 1},
                        {-37, 75, 0}, {-38, 75, -1}, {465, 155, 3}, {2147483647, 75, 28633115}};
  for (const Case& test : cases) {
    EXPECT_EQ(hx::list::ItemsPerRow(test.width, test.cell), test.expected)
        << test.width << " / " << test.cell;
  }
}

TEST(ListLayout, FlowRowsBreakWhenTheNextItemDoesNotFit) {
  struct Case {
    std::int32_t items, perRow;
    // Going by the cases, a piece holds: is it the first, the zero-based start item, the number of
    // items, the number of fillers, is it the last. Six items at five per row give 0 to 4 without
    // fillers, then item 5 with four.
    std::vector<FlowPiece> pieces;
  };
  // With zero or fewer per row the first piece is empty and each item then gets a piece of its own
  // without fillers. No items means no pieces, whatever the row size.
  const Case cases[] = {
      {0, 5, {}},
      {0, 0, {}},
      {1, 5, {{true, 0, 1, 4, true}}},
      {5, 5, {{true, 0, 5, 0, true}}},
      {6, 5, {{true, 0, 5, 0, false}, {false, 5, 1, 4, true}}},
      {10, 5, {{true, 0, 5, 0, false}, {false, 5, 5, 0, true}}},
      {2, 1, {{true, 0, 1, 0, false}, {false, 1, 1, 0, true}}},
      {2, 0, {{true, 0, 0, 0, false}, {false, 0, 1, 0, false}, {false, 1, 1, 0, true}}},
      {1, -3, {{true, 0, 0, 0, false}, {false, 0, 1, 0, true}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.items << " items, " << test.perRow << " per row");
    const std::vector<FlowPiece> pieces = hx::list::FlowRows(test.items, test.perRow);
    ASSERT_EQ(pieces.size(), test.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i], test.pieces[i]) << "piece " << i;
    }
  }
}

TEST(ListLayout, ListColumnsFromHeight) {
  struct Case {
    std::int32_t height, items;
    ListGrid grid;
    std::int32_t rowsWritten;
  };
  // Rows are height / 16 with halves going to the even number: 12.5 gives 12, 13.5 gives 14.
  // Columns are items / rows rounded up, so 25 items in 12 rows need 3. Negative rows or no
  // columns mean that no row is written.
  const Case cases[] = {
      {200, 5, {12, 1}, 12},  {200, 13, {12, 2}, 12},  {200, 24, {12, 2}, 12},
      {200, 25, {12, 3}, 12}, {216, 1, {14, 1}, 14},   {24, 3, {2, 2}, 2},
      {40, 0, {2, 0}, 0},     {-200, 5, {-12, -0}, 0}, {-9, 3, {-1, -3}, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "Height " << test.height << ", " << test.items);
    const ListGrid grid = hx::list::ListColumns(test.height, test.items);
    EXPECT_EQ(grid, test.grid);
    EXPECT_EQ(grid.RowsWritten(), test.rowsWritten);
  }
  // Rows and columns count from 1 and items run down the columns: row 1 of column 3 is 2 * 3 + 1 =
  // 7.
  const ListGrid three{3, 3};
  EXPECT_EQ(three.ItemAt(1, 3), 7);
  EXPECT_EQ(three.ItemAt(3, 2), 6);
  // These heights all round to zero rows, 8 / 16 = 0.5 included, and the column count divides by
  // the rows. The error therefore comes even without items.
  for (std::int32_t height : {8, 1, 0, -1, -8}) {
    EXPECT_THROW(hx::list::ListColumns(height, 0), hx::AutomationError) << height;
  }
}

TEST(ListLayout, ReportArithmetic) {
  EXPECT_EQ(hx::list::AlignAttrFor(0, "x"), "ALIGN=LEFT");
  EXPECT_EQ(hx::list::AlignAttrFor(1, "x"), "ALIGN=RIGHT");
  EXPECT_EQ(hx::list::AlignAttrFor(2, "x"), "ALIGN=CENTER");
  // An unknown code hands back the second argument, which is ignored for 0 to 2.
  EXPECT_EQ(hx::list::AlignAttrFor(3, "ALIGN=RIGHT"), "ALIGN=RIGHT");
  EXPECT_EQ(hx::list::AlignAttrFor(-1, ""), "");

  EXPECT_EQ(hx::list::RemainderWidth(350, 150), 200);
  // There is no remainder if the columns add up to 0 or leave nothing over.
  EXPECT_EQ(hx::list::RemainderWidth(350, 0), std::nullopt);
  EXPECT_EQ(hx::list::RemainderWidth(350, 350), std::nullopt);
  EXPECT_EQ(hx::list::RemainderWidth(350, 400), std::nullopt);
  EXPECT_EQ(hx::list::RemainderWidth(-10, -30), 20);
  // 2147483647 + 1 does not fit 32 bits, so an error is raised instead of a wrapped width.
  EXPECT_THROW(hx::list::RemainderWidth(2147483647, -1), hx::AutomationError);
  EXPECT_THROW(hx::list::AddColumnWidth(2147483647, 1), hx::AutomationError);
  EXPECT_THROW(hx::list::AddColumnWidth(-2147483647, -2), hx::AutomationError);

  struct Case {
    std::int32_t subItems, columns;
    SubItemCells cells;
  };
  // The first column belongs to the item itself, so 3 columns leave 2 cells: one sub-item gives 1
  // cell and 1 filler, five give 2 and the rest are dropped. The counts stay at 0 without columns.
  const Case cases[] = {{0, 3, {0, 2}}, {1, 3, {1, 1}}, {2, 3, {2, 0}}, {5, 3, {2, 0}},
                        {0, 1, {0, 0}}, {4, 1, {0, 0}}, {0, 0, {0, 0}}};
  for (const Case& test : cases) {
    EXPECT_EQ(hx::list::SubItemCellsFor(test.subItems, test.columns), test.cells)
        << test.subItems << " sub-items, " << test.columns << " columns";
  }
}

}  // namespace
