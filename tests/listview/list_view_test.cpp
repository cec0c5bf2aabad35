// The List view: Height / 16 rows, items down the columns, filler cells completing the last.

#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::ErrorCode;
using hx::Variant;
using listtest::Expand;
using listtest::FailureOf;
using listtest::ListRender;

// Switches the fixture to the List view once the shared setup is done, so tests that render
// another view first have to switch back themselves.
class ListView : public ListRender {
 protected:
  void SetUp() override {
    ListRender::SetUp();
    view.View(hx::lvwList);
  }
};

// The filler carries no class and always the standard width, whatever widths the items of its
// column have.
constexpr const char* kFiller = "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>";

// The two blanks after TD are the place of the empty class. The nonbreaking space before the
// number belongs to the label and, for a linked item, stands inside the link.
std::string NumberedCell(int n) {
  return "<TD  WIDTH=155 HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;" + std::to_string(n) + "</TD>";
}

// 48 / 16 gives 3 rows and 7 items then need 3 columns. Rows are written across while items count
// downwards, so the first row holds 1, 4 and 7, and the last column needs fillers in rows 2 and 3.
TEST_F(ListView, GoldenThreeRowsThreeColumns) {
  view.Height(48);
  view.Class("l");
  view.BackColor("white");
  view.Picture("p.gif");
  AddNumberedItems(7);
  // A width applies to the cell of this item alone: 5 and 6 stand in the same column and stay at
  // 155.
  items->Item(4)->Width(300);
  items->Item(5)->SmallIcon("five.gif");
  items->Item(5)->ToolTipText("Five");
  items->Item(7)->URL("seven.asp");
  items->Item(7)->DHTML("id=s");

  const std::string cell = "<TD CLASS=\"l\" WIDTH=155 HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;";
  EXPECT_EQ(Pieces(),
            (std::vector<std::string>{
                "<TABLE HEIGHT=48 CELLPADDING=0 CELLSPACING=0 BGCOLOR=white  BACKGROUND=p.gif >",
                "<TR>" + cell + "1</TD>" +
                    "<TD CLASS=\"l\" WIDTH=300 HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;4</TD>" +
                    "<TD CLASS=\"l\" WIDTH=155 HEIGHT=16 ALIGN=LEFT NOWRAP >"
                    "<A CLASS=\"l\" HREF=\"seven.asp\" id=s >&nbsp;7</A></TD>"
                    "</TR>",
                "<TR>" + cell + "2</TD>" +
                    "<TD CLASS=\"l\" WIDTH=155 HEIGHT=16 ALIGN=LEFT NOWRAP >"
                    "<IMG SRC=\"five.gif\" ALT=\"Five\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 "
                    "BORDER=0 >&nbsp;5</TD>" +
                    kFiller + "</TR>",
                "<TR>" + cell + "3</TD>" + cell + "6</TD>" + kFiller + "</TR>", "</TABLE>"}));
  // After rendering, the width chosen by the page is still there, an unset one has become 155, and
  // the height has become 16.
  EXPECT_EQ(items->Item(4)->Width(), 300);
  EXPECT_EQ(items->Item(1)->Width(), 155);
  EXPECT_EQ(items->Item(7)->Height(), 16);
}

TEST_F(ListView, RowsAndColumnsFromHeight) {
  struct Case {
    std::int32_t height;
    int items;
    std::vector<std::string> rows;
  };
  // A row count ending in .5 goes to the even neighbour. If there are fewer items than rows, the
  // remaining rows are still written with a filler each, so the table keeps its height; with no
  // items there are no rows at all.
  const Case cases[] = {
      {200, 0, {}},
      {200,
       5,  // 12.5 rows: 12
       {"<TR>[1]</TR>", "<TR>[2]</TR>", "<TR>[3]</TR>", "<TR>[4]</TR>", "<TR>[5]</TR>",
        "<TR>_</TR>", "<TR>_</TR>", "<TR>_</TR>", "<TR>_</TR>", "<TR>_</TR>", "<TR>_</TR>",
        "<TR>_</TR>"}},
      {200,
       13,
       {"<TR>[1][13]</TR>", "<TR>[2]_</TR>", "<TR>[3]_</TR>", "<TR>[4]_</TR>", "<TR>[5]_</TR>",
        "<TR>[6]_</TR>", "<TR>[7]_</TR>", "<TR>[8]_</TR>", "<TR>[9]_</TR>", "<TR>[10]_</TR>",
        "<TR>[11]_</TR>", "<TR>[12]_</TR>"}},
      {24, 4, {"<TR>[1][3]</TR>", "<TR>[2][4]</TR>"}},                      // 1.5 rows: 2
      {40, 3, {"<TR>[1][3]</TR>", "<TR>[2]_</TR>"}},                        // 2.5 rows: 2
      {56, 1, {"<TR>[1]</TR>", "<TR>_</TR>", "<TR>_</TR>", "<TR>_</TR>"}},  // 3.5 rows: 4
      {9, 2, {"<TR>[1][2]</TR>"}},                                          // 0.56 rows: 1
      {-200, 3, {}},  // a negative row count writes no row
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "Height " << test.height << ", " << test.items << " items");
    SetUp();
    view.View(hx::lvwList);
    view.Height(test.height);
    AddNumberedItems(test.items);
    // The height goes out as set, even -200, for which only the table start and end are written.
    std::vector<std::string> expected{"<TABLE HEIGHT=" + std::to_string(test.height) +
                                      " CELLPADDING=0 CELLSPACING=0    >"};
    for (auto& row : Expand(test.rows, NumberedCell, kFiller)) expected.push_back(row);
    expected.push_back("</TABLE>");
    EXPECT_EQ(Pieces(), expected);
  }
}

TEST_F(ListView, RowCountOfZeroFailsAfterTheTableStart) {
  // Each of these heights is at most half a row, and 0.5 rounds to the even 0. Height 0 is not
  // among them, since rendering replaces it by 200.
  for (std::int32_t height : {8, 1, -8, -1}) {
    SCOPED_TRACE(height);
    SetUp();
    view.View(hx::lvwList);
    view.Height(height);
    // Makes sure that the comparison below sees only what the failing Show wrote.
    context->response->writes.clear();
    EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::DivisionByZero);
    // The table start goes out before the rows are computed, so it stays in the response without a
    // table end when the division fails.
    EXPECT_EQ(context->response->writes,
              (std::vector<std::string>{"<TABLE HEIGHT=" + std::to_string(height) +
                                        " CELLPADDING=0 CELLSPACING=0    >"}));
  }
}

TEST_F(ListView, ItemWidthIsKeptUnlessZero) {
  const auto wide = AddItem("w");
  wide->Width(300);
  const auto plain = AddItem("p");
  view.View(hx::lvwIcon);
  // The Icon view sets both widths to 75. That value is no longer 0, so the List view takes it for
  // a chosen width and does not use 155.
  view.Show();
  view.View(hx::lvwList);
  // Has to be repeated here, because the Icon view has just overwritten the first 300.
  wide->Width(300);
  const std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(pieces[1], "<TR><TD  WIDTH=300 HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;w</TD></TR>");
  // Still 75 from the Icon view.
  EXPECT_EQ(pieces[2], "<TR><TD  WIDTH=75 HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;p</TD></TR>");
  EXPECT_EQ(wide->Width(), 300);
  // Unlike the width, the height left by the view before is replaced.
  EXPECT_EQ(plain->Height(), 16);
}

TEST_F(ListView, ZeroHeightRendersAsTwelveRows) {
  view.Height(0);
  AddNumberedItems(1);
  const std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(pieces.front(), "<TABLE HEIGHT=200 CELLPADDING=0 CELLSPACING=0    >");
  // Twelve rows, one with the item and eleven with a filler, plus the table start and end.
  EXPECT_EQ(pieces.size(), 14u);
  EXPECT_EQ(view.Height(), 200);
}

}  // namespace
