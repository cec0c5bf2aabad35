// The Report view: header row, item rows with sub-items, widths, alignment and the remainder
// cell.

#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::ErrorCode;
using hx::Variant;
using listtest::FailureOf;
using listtest::ListRender;

// Checks the exact markup of the Report view, one string for each Write to the page. The fixture
// builds on the shared render fixture, and the tests add headers and items and then compare what
// Pieces returns. With visible headers the writes are the table opening, the header row opening,
// one string per header cell, a remainder cell where needed and the row end; each item row is a
// single string, and the table end comes last. The positions used in the checks follow from that
// sequence, so they shift with the number of columns and with hidden headers. Tests of failing
// renders call Show themselves and read what had already gone out.
const Variant kNone = Variant::Missing();

class ReportView : public ListRender {
 protected:
  void SetUp() override {
    ListRender::SetUp();
    // Has to follow the base SetUp, because binding sets View back to lvwIcon.
    view.View(hx::lvwReport);
  }

  // A width of 0 gives a column without a WIDTH attribute. The index is left out, so in an empty
  // collection the first column gets Index 1.
  void AddColumns(const std::vector<std::int32_t>& widths) {
    for (std::int32_t width : widths) headers->Add(kNone, kNone, "H", width);
  }

  // An item with sub-items named s1, s2, ...
  void AddItemWithSubItems(const std::string& text, int subItems) {
    const auto item = AddItem(text);
    for (int j = 1; j <= subItems; ++j)
      item->ListSubItems()->Add(kNone, kNone, "s" + std::to_string(j));
  }
};

// The cell for a column the item has no sub-item for. It carries no class, width, NOWRAP or column
// alignment, even when the control and the column have them.
constexpr const char* kEmpty = "<TD ALIGN=LEFT>&nbsp;</TD>";

TEST_F(ReportView, GoldenWithHeaderRow) {
  view.ImagePath("img/");
  view.Class("r");
  // Asks for centred text but renders ALIGN=LEFT, since the column with Index 1 is forced to the
  // left.
  headers->Add(kNone, "name", "Name", 100, hx::lvwCenter, "n.gif");
  headers->Add(kNone, "size", "Size", 0, hx::lvwRight);
  headers->Add(kNone, "type", "Type", 50, 7);  // no text of its own: the previous cell's

  // The Report view shows the small icon, so f.gif appears in the expected row and big.gif does
  // not.
  const auto a = items->Add(kNone, kNone, "a.txt", "big.gif", "f.gif", "a.asp", kNone, "Open");
  const auto kb = a->ListSubItems()->Add(kNone, kNone, "1 KB", "k.gif", "kb");
  kb->Bold(true);
  a->ListSubItems()->Add(kNone, kNone, "Text")->ForeColor("green");
  AddItem("b");
  const auto c = items->Add(kNone, kNone, "c", kNone, "c.gif", "c.asp");
  // Ghosting wins over the item's other looks: the row below has the grey C0C0C0 in place of red
  // and blue, no bold text, and no link although a URL is set. It reaches the sub-items too.
  c->Ghosted(true);
  c->ForeColor("red");
  c->Bold(true);
  const auto x = c->ListSubItems()->Add(kNone, kNone, "x", kNone, "tx");
  x->Bold(true);
  x->ForeColor("blue");
  c->ListSubItems()->Add(kNone, kNone, "y", "y.gif");
  // Three columns leave room for two sub-items, so this third one does not appear in the row.
  c->ListSubItems()->Add(kNone, kNone, "z");

  // The cell that fills the row up to the control's width: 350 - (100 + 0 + 50) = 200.
  const std::string remainder = "<TD WIDTH=200 ALIGN=LEFT>&nbsp;</TD>";
  EXPECT_EQ(Pieces(),
            (std::vector<std::string>{
                "<TABLE WIDTH=350 CELLPADDING=1 CELLSPACING=1    >", "<TR BGCOLOR=C0C0C0 >",
                "<TD CLASS=\"r\" WIDTH=100 ALIGN=LEFT NOWRAP >&nbsp;"
                "<IMG SRC=\"img/n.gif\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;"
                "Name</TD>",
                "<TD CLASS=\"r\"  ALIGN=RIGHT NOWRAP >&nbsp;Size</TD>",
                "<TD CLASS=\"r\" WIDTH=50 ALIGN=RIGHT NOWRAP >&nbsp;Type</TD>", remainder, "</TR>",
                "<TR>"
                "<TD CLASS=\"r\" ALIGN=LEFT NOWRAP >&nbsp;"
                "<A CLASS=\"r\" HREF=\"a.asp\" TITLE=\"Open\" >"
                "<IMG SRC=\"img/f.gif\" ALT=\"Open\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >"
                "&nbsp;a.txt</A></TD>"
                "<TD CLASS=\"r\" ALIGN=RIGHT NOWRAP >&nbsp;"
                "<IMG SRC=\"img/k.gif\" ALT=\"kb\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >"
                "&nbsp;<B>1 KB</B></TD>"
                "<TD CLASS=\"r\" ALIGN=RIGHT NOWRAP >&nbsp;<FONT COLOR=green >Text</FONT></TD>" +
                    remainder + "</TR>",
                "<TR><TD CLASS=\"r\" ALIGN=LEFT NOWRAP >&nbsp;&nbsp;b</TD>" + std::string(kEmpty) +
                    kEmpty + remainder + "</TR>",
                "<TR>"
                "<TD CLASS=\"r\" ALIGN=LEFT NOWRAP >&nbsp;"
                "<IMG SRC=\"img/c.gif\"  ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >"
                "&nbsp;<FONT COLOR=C0C0C0 >c</FONT></TD>"
                "<TD CLASS=\"r\" ALIGN=RIGHT NOWRAP >&nbsp;<FONT COLOR=C0C0C0 >x</FONT></TD>"
                "<TD CLASS=\"r\" ALIGN=RIGHT NOWRAP >&nbsp;"
                "<IMG SRC=\"img/y.gif\"  ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;"
                "<FONT COLOR=C0C0C0 >y</FONT></TD>" +
                    remainder + "</TR>",
                "</TABLE>"}));
  // Rendering writes sizes back to the items: Width is that of the first column.
  EXPECT_EQ(a->Width(), 100);
  EXPECT_EQ(c->Height(), 16);
}

TEST_F(ReportView, GoldenWithHiddenHeaders) {
  // Without a header row the widths move into the item cells, where WIDTH=120 and WIDTH=80 appear
  // below.
  view.HideColumnHeaders(true);
  // Wrapping labels drops NOWRAP from the item and sub-item cells.
  view.LabelWrap(true);
  headers->Add(kNone, kNone, "One", 120, hx::lvwRight);
  headers->Add(kNone, kNone, "Two", 0);
  headers->Add(kNone, kNone, "Three", 80, hx::lvwCenter);
  AddItemWithSubItems("i1", 2);
  // One sub-item short: the third column gets the plain empty cell without its width of 80, yet
  // the remainder is still 350 - 200 = 150.
  AddItemWithSubItems("i2", 1);

  EXPECT_EQ(Pieces(),
            (std::vector<std::string>{"<TABLE WIDTH=350 CELLPADDING=1 CELLSPACING=1    >",
                                      "<TR><TD  ALIGN=LEFT WIDTH=120  >&nbsp;&nbsp;i1</TD>"
                                      "<TD  ALIGN=LEFT  >&nbsp;s1</TD>"
                                      "<TD  ALIGN=CENTER WIDTH=80  >&nbsp;s2</TD>"
                                      "<TD WIDTH=150 ALIGN=LEFT>&nbsp;</TD></TR>",
                                      "<TR><TD  ALIGN=LEFT WIDTH=120  >&nbsp;&nbsp;i2</TD>"
                                      "<TD  ALIGN=LEFT  >&nbsp;s1</TD>"
                                      "<TD ALIGN=LEFT>&nbsp;</TD>"
                                      "<TD WIDTH=150 ALIGN=LEFT>&nbsp;</TD></TR>",
                                      "</TABLE>"}));
  EXPECT_EQ(items->Item(2)->Width(), 120);
}

TEST_F(ReportView, EmptyTables) {
  // With no columns the header row is still opened and closed, and there is no remainder cell even
  // though the whole width is unused.
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"<TABLE WIDTH=350 CELLPADDING=1 CELLSPACING=1    >",
                                                "<TR BGCOLOR=C0C0C0 >", "</TR>", "</TABLE>"}));
  view.HideColumnHeaders(true);
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"<TABLE WIDTH=350 CELLPADDING=1 CELLSPACING=1    >",
                                                "</TABLE>"}));
}

// Which cells carry widths, and when the remainder cell fills the row up to Width.
TEST_F(ReportView, WidthsAndRemainderCell) {
  struct Case {
    std::int32_t width;
    std::vector<std::int32_t> columns;
    bool hidden;
    std::vector<std::string> header;  // header cell openings up to the remainder
    std::string row;                  // the item row
  };
  // The remainder is Width minus the sum of the column widths. The sums 150, 40, 120 and -50 leave
  // 200, 310, 230 and 150, while sums of 350 and 400 reach or pass Width, and two columns of width
  // 0 give no cell either.
  const Case cases[] = {
      {350,
       {100, 0, 50},
       false,
       {"<TD  WIDTH=100 ALIGN=LEFT NOWRAP >", "<TD   ALIGN=LEFT NOWRAP >",
        "<TD  WIDTH=50 ALIGN=LEFT NOWRAP >", "<TD WIDTH=200 ALIGN=LEFT>&nbsp;</TD>"},
       "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD  ALIGN=LEFT NOWRAP >&nbsp;s1</TD>"
       "<TD  ALIGN=LEFT NOWRAP >&nbsp;s2</TD><TD WIDTH=200 ALIGN=LEFT>&nbsp;</TD></TR>"},
      {350,
       {200, 150},
       false,  // exactly Width: no remainder
       {"<TD  WIDTH=200 ALIGN=LEFT NOWRAP >", "<TD  WIDTH=150 ALIGN=LEFT NOWRAP >"},
       "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD  ALIGN=LEFT NOWRAP >&nbsp;s1</TD>"
       "</TR>"},
      {350,
       {300, 100},
       true,
       {},  // wider than Width: no remainder
       "<TR><TD  ALIGN=LEFT WIDTH=300 NOWRAP >&nbsp;&nbsp;i</TD>"
       "<TD  ALIGN=LEFT WIDTH=100 NOWRAP >&nbsp;s1</TD></TR>"},
      {350,
       {0, 0},
       false,  // no widths at all: no WIDTH and no remainder
       {"<TD   ALIGN=LEFT NOWRAP >", "<TD   ALIGN=LEFT NOWRAP >"},
       "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD  ALIGN=LEFT NOWRAP >&nbsp;s1</TD>"
       "</TR>"},
      {350,
       {0, 40},
       true,
       {},  // hidden, column 1 without width
       "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD>"
       "<TD  ALIGN=LEFT WIDTH=40 NOWRAP >&nbsp;s1</TD><TD WIDTH=310 ALIGN=LEFT>&nbsp;</TD></TR>"},
      {350,
       {120},
       false,  // one column: the item cell alone, whatever the sub-items
       {"<TD  WIDTH=120 ALIGN=LEFT NOWRAP >", "<TD WIDTH=230 ALIGN=LEFT>&nbsp;</TD>"},
       "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD WIDTH=230 ALIGN=LEFT>&nbsp;</TD></TR>"},
      {100,
       {-50},
       false,  // a negative total still leaves a remainder
       {"<TD  WIDTH=-50 ALIGN=LEFT NOWRAP >", "<TD WIDTH=150 ALIGN=LEFT>&nbsp;</TD>"},
       "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD WIDTH=150 ALIGN=LEFT>&nbsp;</TD></TR>"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case with " << test.columns.size() << " columns, first "
                                    << test.columns.front());
    // Binds again for each case, which gives empty collections and refreshes the items and headers
    // pointers. View falls back to its default on the way and has to be set once more.
    SetUp();
    view.View(hx::lvwReport);
    view.Width(test.width);
    view.HideColumnHeaders(test.hidden);
    for (std::int32_t width : test.columns) headers->Add(kNone, kNone, kNone, width);
    AddItemWithSubItems("i", 3);
    std::vector<std::string> expected{"<TABLE WIDTH=" + std::to_string(test.width) +
                                      " CELLPADDING=1 CELLSPACING=1    >"};
    if (!test.hidden) {
      expected.push_back("<TR BGCOLOR=C0C0C0 >");
      for (const std::string& opening : test.header) {
        // The headers have no text, so each header opening is completed with a bare &nbsp; and the
        // cell end. The remainder cell is listed whole, is recognised by its &nbsp; and is taken
        // as it stands.
        expected.push_back(opening.find("&nbsp;") == std::string::npos ? opening + "&nbsp;</TD>"
                                                                       : opening);
      }
      expected.push_back("</TR>");
    }
    expected.push_back(test.row);
    expected.push_back("</TABLE>");
    EXPECT_EQ(Pieces(), expected);
    // The item takes the first column's width as it is, including 0 and -50.
    EXPECT_EQ(items->Item(1)->Width(), test.columns.front());
  }
}

TEST_F(ReportView, SubItemsFewerEqualOrMoreThanColumns) {
  // Zero widths keep WIDTH attributes and the remainder cell out of the rows, so the number of
  // cells is the one thing that varies.
  AddColumns({0, 0, 0});
  view.HideColumnHeaders(true);
  struct Case {
    int subItems;
    std::string cells;
  };
  const std::string s1 = "<TD  ALIGN=LEFT NOWRAP >&nbsp;s1</TD>";
  const std::string s2 = "<TD  ALIGN=LEFT NOWRAP >&nbsp;s2</TD>";
  // Three columns mean two cells after the item's own. Missing sub-items are filled with empty
  // cells, and of five sub-items the last three are dropped.
  const Case cases[] = {
      {0, std::string(kEmpty) + kEmpty},
      {1, s1 + kEmpty},
      {2, s1 + s2},
      {5, s1 + s2},
  };
  for (const Case& test : cases) AddItemWithSubItems("i", test.subItems);
  const std::vector<std::string> pieces = Pieces();
  // Table opening, four rows and table end. An assertion stops the test here, because the loop
  // below indexes into the pieces.
  ASSERT_EQ(pieces.size(), 6u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].subItems);
    // Piece 0 is the table opening, so the row for case i stands at i + 1.
    EXPECT_EQ(pieces[i + 1],
              "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD>" + cases[i].cells + "</TR>");
  }
}

TEST_F(ReportView, AlignmentComesFromTheColumnAndColumnOneIsLeft) {
  headers->Add(kNone, kNone, "A", 0, hx::lvwCenter);
  headers->Add(kNone, kNone, "B", 0, hx::lvwRight);
  headers->Add(kNone, kNone, "C", 0, hx::lvwCenter);
  headers->Add(kNone, kNone, "D", 0, -1);  // unknown: repeats the cell before it
  AddItemWithSubItems("i", 3);
  const std::vector<std::string> pieces = Pieces();
  // Pieces 0 and 1 open the table and the header row, 2 to 5 are the header cells, 6 closes the
  // row and 7 is the item row.
  EXPECT_EQ(pieces[2], "<TD   ALIGN=LEFT NOWRAP >&nbsp;A</TD>");
  EXPECT_EQ(pieces[3], "<TD   ALIGN=RIGHT NOWRAP >&nbsp;B</TD>");
  EXPECT_EQ(pieces[4], "<TD   ALIGN=CENTER NOWRAP >&nbsp;C</TD>");
  EXPECT_EQ(pieces[5], "<TD   ALIGN=CENTER NOWRAP >&nbsp;D</TD>");
  EXPECT_EQ(pieces[7],
            "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD>"
            "<TD  ALIGN=RIGHT NOWRAP >&nbsp;s1</TD><TD  ALIGN=CENTER NOWRAP >&nbsp;s2</TD>"
            "<TD  ALIGN=CENTER NOWRAP >&nbsp;s3</TD></TR>");
}

// The header's forced ALIGN=LEFT follows Index 1, wherever that column stands; an unknown
// alignment in the very first cell of a render has no text to repeat.
TEST_F(ReportView, HeaderAlignmentFollowsIndexOne) {
  headers->Add(5, kNone, "First", 0, 9);
  headers->Add(1, kNone, "Second", 0, hx::lvwRight);
  AddItemWithSubItems("i", 1);
  const std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(pieces[2], "<TD    NOWRAP >&nbsp;First</TD>");
  EXPECT_EQ(pieces[3], "<TD   ALIGN=LEFT NOWRAP >&nbsp;Second</TD>");
  // In the item row the first cell is left-aligned by its place, whatever the header's Index. The
  // second takes its column's own ALIGN=RIGHT, although the header cell above it was forced to the
  // left.
  EXPECT_EQ(pieces[5],
            "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD  ALIGN=RIGHT NOWRAP >&nbsp;s1</TD>"
            "</TR>");
}

TEST_F(ReportView, SubItemTooltipNeedsAReportIcon) {
  AddColumns({0, 0});
  const auto item = AddItem("i");
  // The tooltip becomes the ALT text of the report icon, as "kb" does in the golden test, so
  // without an icon there is nowhere for it to go.
  item->ListSubItems()->Add(kNone, kNone, "s", kNone, "tip");
  EXPECT_EQ(Pieces()[5],
            "<TR><TD  ALIGN=LEFT NOWRAP >&nbsp;&nbsp;i</TD><TD  ALIGN=LEFT NOWRAP >&nbsp;s</TD>"
            "</TR>");
}

TEST_F(ReportView, ItemsWithoutColumnsFailAfterTheHeaderRow) {
  AddItem("i");
  context->response->writes.clear();
  // Pieces gives back nothing when rendering throws, so Show is called directly and the Writes
  // made before the failure are read from the response.
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::OutOfRange);
  EXPECT_EQ(context->response->writes,
            (std::vector<std::string>{"<TABLE WIDTH=350 CELLPADDING=1 CELLSPACING=1    >",
                                      "<TR BGCOLOR=C0C0C0 >", "</TR>"}));
  view.HideColumnHeaders(true);
  context->response->writes.clear();
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::OutOfRange);
  // With the headers hidden, the table opening is all that goes out before the first item fails.
  EXPECT_EQ(context->response->writes.size(), 1u);
}

// An item's sub-item collection is made on its first read; until then the item renders as one
// with an empty collection.
TEST_F(ReportView, SubItemsNeverReadRenderAsAnEmptyCollection) {
  AddColumns({0, 0, 0});
  const auto item = AddItem("only");
  context->response->writes.clear();
  // Has to run before anything reads ListSubItems on this item, since that read would create the
  // collection and spoil the comparison.
  view.Show();
  // A copy, because the response's own list is cleared before the second render.
  const std::vector<std::string> unread = context->response->writes;
  EXPECT_EQ(item->ListSubItems()->Count(), 0);
  context->response->writes.clear();
  view.Show();
  EXPECT_EQ(context->response->writes, unread);
}

TEST_F(ReportView, ItemWithoutSubItemCollectionFailsBeforeItsRow) {
  AddColumns({0, 0});
  AddItem("first");
  // A stored null is not the same as a collection that was never read: this one fails with
  // ObjectNotSet, while the other renders empty cells.
  AddItem("second")->ListSubItems(nullptr);
  context->response->writes.clear();
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::ObjectNotSet);
  const std::vector<std::string>& writes = context->response->writes;
  // Table opening, header row opening, two header cells, row end and the first item's row. The
  // second row is missing entirely, not cut off in the middle.
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes.back().substr(0, 4), "<TR>");
  EXPECT_NE(writes.back().find("first"), std::string::npos);
  EXPECT_EQ(items->Item(2)->Height(), 16) << "sized before the failure";
}

TEST_F(ReportView, WidthsBeyondThirtyTwoBitsOverflow) {
  // 2147483647 + 1 does not fit in 32 bits. The sum is built up column by column, so the failure
  // comes at the second header, after the first cell was written.
  AddColumns({2147483647, 1});
  context->response->writes.clear();
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::Overflow);
  EXPECT_EQ(context->response->writes.size(), 3u) << "the first header cell went out";

  // Binds again to start from empty collections, which also resets Width and View.
  SetUp();
  view.View(hx::lvwReport);
  view.Width(2147483647);
  // Here the sum of -1 is in range and the remainder is not: 2147483647 - (-1) = 2147483648.
  AddColumns({-1});
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::Overflow);
}

}  // namespace
