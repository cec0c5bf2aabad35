// The Icon view and what every view shares: attribute texts, table start, the large item label.

#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::Variant;
using listtest::Expand;
using listtest::FailureOf;
using listtest::ListRender;

using IconView = ListRender;

// Compares the output write by write, not as one joined string, so moving markup from one write to
// the next fails even if the page looks the same. The break between rows belongs to the write that
// completes the upper row.
TEST_F(IconView, GoldenWithEveryAttribute) {
  view.ImagePath("img");
  view.BackColor("#FFFFFF");
  view.GridLines(true);
  view.Class("lv");
  view.Picture("bg.gif");
  view.Width(160);  // 2.13 items per row: 2
  // The small icon s.gif is given as well but appears nowhere in the expected text: this view
  // draws the large icon only. The image path img is joined to one.gif with a slash.
  const auto one =
      items->Add(Variant::Missing(), "k1", "One", "one.gif", "s.gif", "one.asp", "main", "First");
  one->DHTML("onclick=x()");
  one->ForeColor("red");
  one->Bold(true);
  AddItem("Two");
  const auto three = items->Add(Variant::Missing(), Variant::Missing(), "Three", "three.gif",
                                Variant::Missing(), "three.asp", "main", "Grey");
  // Ghosting outranks what is set after it. The third item has a URL, a target, DHTML, bold and
  // blue, yet it comes out as an unlinked image with grey text, and only its tooltip survives, as
  // the ALT text.
  three->Ghosted(true);
  three->Bold(true);
  three->ForeColor("blue");
  three->DHTML("onclick=y()");

  EXPECT_EQ(Pieces(),
            (std::vector<std::string>{
                "<TABLE WIDTH=160 CELLPADDING=0 CELLSPACING=0 BGCOLOR=#FFFFFF BORDER=1 "
                "BORDERCOLOR=C0C0C0 BACKGROUND=img/bg.gif >",
                "<TR>"
                "<TD CLASS=\"lv\" WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP >"
                "<A CLASS=\"lv\" HREF=\"one.asp\" TARGET=\"main\" TITLE=\"First\" onclick=x() >"
                "<IMG SRC=\"img/one.gif\" ALT=\"First\" WIDTH=32 HEIGHT=32 BORDER=0 >"
                "<BR><FONT COLOR=red ><B>One</B></FONT></A></TD>"
                "<TD CLASS=\"lv\" WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP ><BR>Two</TD>"
                "</TR><TR>",
                "<TD CLASS=\"lv\" WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP >"
                "<IMG SRC=\"img/three.gif\" ALT=\"Grey\" WIDTH=32 HEIGHT=32 BORDER=0 >"
                "<BR><FONT COLOR=C0C0C0 >Three</FONT></TD>"
                "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                "</TR>",
                "</TABLE>"}));
}

// An attribute without a value still leaves its separating blank, so the runs of blanks in the
// expected text are significant. LabelWrap shows as the absence of NOWRAP. At the default width
// 350 / 75 = 4.67 rounds to 5 per row, hence two items and three fillers.
TEST_F(IconView, GoldenWithEmptyAttributesAndLabelWrap) {
  view.LabelWrap(true);
  items->Add(Variant::Missing(), Variant::Missing(), "A", "a.gif", Variant::Missing(), "a.asp");
  // An item with empty text keeps its cell and its line break, so it still takes up a place in the
  // row.
  AddItem("");

  EXPECT_EQ(Pieces(),
            (std::vector<std::string>{
                "<TABLE WIDTH=350 CELLPADDING=0 CELLSPACING=0    >",
                "<TR>"
                "<TD  WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER  >"
                "<A  HREF=\"a.asp\" ><IMG SRC=\"a.gif\"  WIDTH=32 HEIGHT=32 BORDER=0 ><BR>A</A>"
                "</TD>"
                "<TD  WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER  ><BR></TD>"
                "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                "</TR>",
                "</TABLE>"}));
}

TEST_F(IconView, RowsFillUpToItemsPerRow) {
  struct Case {
    std::int32_t width;
    int items;
    // Shorthand for the expected writes: [n] is the cell of item n and _ a filler cell. Each
    // string is one write, which is why a row break stands at the end of a string.
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {350, 0, {}},
      {350, 5, {"<TR>[1][2][3][4][5]</TR>"}},
      {350, 6, {"<TR>[1][2][3][4][5]</TR><TR>", "[6]____</TR>"}},
      {350, 11, {"<TR>[1][2][3][4][5]</TR><TR>", "[6][7][8][9][10]</TR><TR>", "[11]____</TR>"}},
      {0, 1, {"<TR>[1]____</TR>"}},                    // 0 renders as 350
      {112, 2, {"<TR>[1]</TR><TR>", "[2]</TR>"}},      // 1.49: one per row
      {113, 3, {"<TR>[1][2]</TR><TR>", "[3]_</TR>"}},  // 1.51: two
      {38, 2, {"<TR>[1]</TR><TR>", "[2]</TR>"}},
      // No item fits: an empty first row, then every item a full row of its own.
      {37, 2, {"<TR></TR><TR>", "[1]</TR><TR>", "[2]</TR>"}},
      {1, 1, {"<TR></TR><TR>", "[1]</TR>"}},
      {-400, 3, {"<TR></TR><TR>", "[1]</TR><TR>", "[2]</TR><TR>", "[3]</TR>"}},
  };
  const auto cell = [](int n) {
    return "<TD  WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP ><BR>" + std::to_string(n) +
           "</TD>";
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "Width " << test.width << ", " << test.items << " items");
    // Run by hand for each case, because the items of the case before would otherwise still be
    // counted and the numbering would not start at 1.
    SetUp();
    view.Width(test.width);
    AddNumberedItems(test.items);
    // Only a width of 0 is replaced by 350. A negative width goes into the tag as it is, for
    // example WIDTH=-400.
    std::vector<std::string> expected{
        "<TABLE WIDTH=" + std::to_string(test.width == 0 ? 350 : test.width) +
        " CELLPADDING=0 CELLSPACING=0    >"};
    // The filler has no place for a class and no NOWRAP, so it has none of the doubled blanks that
    // an item cell without a class shows.
    for (auto& row : Expand(test.rows, cell,
                            "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>"
                            "&nbsp;</TD>")) {
      expected.push_back(row);
    }
    expected.push_back("</TABLE>");
    EXPECT_EQ(Pieces(), expected);
  }
}

TEST_F(IconView, LabelPiecesByItemState) {
  view.Class("c");
  struct Case {
    const char* what;
    std::function<void(hx::ASPListItem&)> set;
    std::string label;
  };
  const Case cases[] = {
      {"text only", [](hx::ASPListItem&) {}, "<BR>T"},
      {"icon without tooltip", [](hx::ASPListItem& i) { i.Icon("i.gif"); },
       "<IMG SRC=\"i.gif\"  WIDTH=32 HEIGHT=32 BORDER=0 ><BR>T"},
      {"DHTML without URL is not written",
       [](hx::ASPListItem& i) {
         // DHTML and target are written only inside the link tag. Without a URL there is no such
         // tag, so both disappear from the output.
         i.DHTML("onmouseover=z()");
         i.Target("t");
       },
       "<BR>T"},
      {"tooltip as ALT and TITLE",
       [](hx::ASPListItem& i) {
         i.Icon("i.gif");
         i.URL("u.asp");
         i.ToolTipText("Tip");
       },
       "<A CLASS=\"c\" HREF=\"u.asp\" TITLE=\"Tip\" >"
       "<IMG SRC=\"i.gif\" ALT=\"Tip\" WIDTH=32 HEIGHT=32 BORDER=0 ><BR>T</A>"},
      {"tooltip without link or image is not written",
       [](hx::ASPListItem& i) { i.ToolTipText("Tip"); }, "<BR>T"},
      {"bold only", [](hx::ASPListItem& i) { i.Bold(true); }, "<BR><B>T</B>"},
      {"colour only", [](hx::ASPListItem& i) { i.ForeColor("#00F"); },
       "<BR><FONT COLOR=#00F >T</FONT>"},
      {"ghosted with URL, bold and colour: image and grey text only",
       [](hx::ASPListItem& i) {
         // Everything that ghosting suppresses is set together with what it keeps, so the case
         // shows that no link, bold or red slips through while icon and tooltip remain.
         i.Ghosted(true);
         i.URL("u.asp");
         i.Bold(true);
         i.ForeColor("red");
         i.Icon("i.gif");
         i.ToolTipText("Tip");
       },
       "<IMG SRC=\"i.gif\" ALT=\"Tip\" WIDTH=32 HEIGHT=32 BORDER=0 >"
       "<BR><FONT COLOR=C0C0C0 >T</FONT>"},
      {"link with target and DHTML",
       [](hx::ASPListItem& i) {
         i.URL("u.asp?a=1&b=2");
         i.Target("_blank");
         i.DHTML("style=\"x\"");
       },
       "<A CLASS=\"c\" HREF=\"u.asp?a=1&b=2\" TARGET=\"_blank\" style=\"x\" ><BR>T</A>"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    SetUp();
    view.Class("c");
    test.set(*AddItem("T"));
    const std::vector<std::string> pieces = Pieces();
    // One item at width 350 gives three writes: table start, a single row, table end. The check
    // has to stop the test here, since the next line reads the second write by index.
    ASSERT_EQ(pieces.size(), 3u);
    // The frame is the same for each case, one item cell and four fillers, so a mismatch points to
    // the label.
    EXPECT_EQ(pieces[1], "<TR><TD CLASS=\"c\" WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP >" +
                             test.label + "</TD>" +
                             "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                             "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                             "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
                             "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD></TR>");
  }
}

// Rendering overwrites the item's size with that of its cell, even a width of 200 set by the page.
// The List view differs: there a width other than 0 is kept.
TEST_F(IconView, ItemSizesAreWrittenBack) {
  const auto item = AddItem("a");
  item->Width(200);
  EXPECT_EQ(item->Height(), 0);
  view.Show();
  EXPECT_EQ(item->Width(), 75);
  EXPECT_EQ(item->Height(), 75);
}

// Zero counts as not set and is replaced in the view itself during rendering, while -1 is taken as
// a value. The height is written back too, although the table of this view never mentions it.
TEST_F(IconView, RenderDefaultsAreWrittenBackAndNegativesStay) {
  view.Width(0);
  view.Height(0);
  EXPECT_EQ(Pieces().front(), "<TABLE WIDTH=350 CELLPADDING=0 CELLSPACING=0    >");
  EXPECT_EQ(view.Width(), 350);
  EXPECT_EQ(view.Height(), 200);
  view.Width(-1);
  view.Height(-1);
  // The second rendering must yield its own table start in front, without the writes of the first
  // one.
  EXPECT_EQ(Pieces().front(), "<TABLE WIDTH=-1 CELLPADDING=0 CELLSPACING=0    >");
  EXPECT_EQ(view.Height(), -1);
}

// Markup goes out as the page set it: nothing is escaped.
TEST_F(IconView, TextsAreWrittenUnchanged) {
  view.BackColor("red onload=x");
  const auto item = AddItem("<b>&amp;</b>");
  item->URL("a\"b");
  EXPECT_EQ(Pieces()[0], "<TABLE WIDTH=350 CELLPADDING=0 CELLSPACING=0 BGCOLOR=red onload=x   >");
  // Looks for the label part only, because the cell and the fillers around it are covered by the
  // other tests.
  EXPECT_NE(Pieces()[1].find("HREF=\"a\"b\" ><BR><b>&amp;</b></A>"), std::string::npos);
}

}  // namespace
