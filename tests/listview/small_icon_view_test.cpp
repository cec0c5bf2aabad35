// The SmallIcon view: 155 by 16 cells, row by row, with the small item label.

#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::Variant;
using listtest::Expand;
using listtest::ListRender;

// Checks the markup written piece by piece when the view is lvwSmallIcon. The fixture runs the
// base set-up and then selects the view; each test fills the shared view and items, renders
// through Pieces() and compares the result with literal markup. Sizes are read from an item after
// the render, because the render is what stores them there.
class SmallIconView : public ListRender {
 protected:
  void SetUp() override {
    ListRender::SetUp();
    view.View(hx::lvwSmallIcon);
  }
};

constexpr const char* kFiller = "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>";

TEST_F(SmallIconView, GoldenWithLinksImagesAndGhosting) {
  view.ImagePath("img/");
  view.Class("lv");
  view.GridLines(true);
  // Given a big and a small image, the item shows s.gif; its tip becomes the link's TITLE and the
  // image's ALT.
  items->Add(Variant::Missing(), Variant::Missing(), "Text", "big.gif", "s.gif", "a.asp",
             Variant::Missing(), "Tip");
  items->Add(Variant::Missing(), Variant::Missing(), "B", Variant::Missing(), Variant::Missing(),
             "b.asp");
  const auto ghost =
      items->Add(Variant::Missing(), Variant::Missing(), "G", Variant::Missing(), "g.gif", "g.asp");
  // Ghosting overrides the rest: the expected cell has no link to g.asp and no sign of bold, just
  // the text in C0C0C0.
  ghost->Ghosted(true);
  ghost->Bold(true);

  EXPECT_EQ(Pieces(),
            (std::vector<std::string>{
                "<TABLE WIDTH=350 CELLPADDING=0 CELLSPACING=0  BORDER=1 BORDERCOLOR=C0C0C0  >",
                "<TR>"
                "<TD CLASS=\"lv\" HEIGHT=16 ALIGN=LEFT NOWRAP >"
                "<A CLASS=\"lv\" HREF=\"a.asp\" TITLE=\"Tip\" >"
                "<IMG SRC=\"img/s.gif\" ALT=\"Tip\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >"
                "&nbsp;Text</A></TD>"
                "<TD CLASS=\"lv\" HEIGHT=16 ALIGN=LEFT NOWRAP >"
                "<A CLASS=\"lv\" HREF=\"b.asp\" >&nbsp;B</A></TD>"
                "</TR><TR>",
                "<TD CLASS=\"lv\" HEIGHT=16 ALIGN=LEFT NOWRAP >"
                "<IMG SRC=\"img/g.gif\"  ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >"
                "&nbsp;<FONT COLOR=C0C0C0 >G</FONT></TD>"
                "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>"
                "</TR>",
                "</TABLE>"}));
}

TEST_F(SmallIconView, RowsFillUpToItemsPerRow) {
  struct Case {
    std::int32_t width;
    int items;
    std::vector<std::string> rows;
  };
  // Cells per row are the width over 155, rounded to nearest: 350 gives 2.26, so 2; 77 gives
  // 0.497, so 0. A full row is closed when the next item arrives, so two items at 350 leave no
  // empty second row, while a count of 0 sends out an empty first one.
  const Case cases[] = {
      {350, 0, {}},
      {350, 2, {"<TR>[1][2]</TR>"}},
      {350, 3, {"<TR>[1][2]</TR><TR>", "[3]_</TR>"}},
      {465, 4, {"<TR>[1][2][3]</TR><TR>", "[4]__</TR>"}},
      {78, 2, {"<TR>[1]</TR><TR>", "[2]</TR>"}},  // 0.503: one per row
      {77, 2, {"<TR></TR><TR>", "[1]</TR><TR>", "[2]</TR>"}},
      {-1, 1, {"<TR></TR><TR>", "[1]</TR>"}},
  };
  const auto cell = [](int n) {
    return "<TD  HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;" + std::to_string(n) + "</TD>";
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "Width " << test.width << ", " << test.items << " items");
    // Repeated for each case, since the expected rows number their items from 1.
    SetUp();
    view.Width(test.width);
    AddNumberedItems(test.items);
    std::vector<std::string> expected{"<TABLE WIDTH=" + std::to_string(test.width) +
                                      " CELLPADDING=0 CELLSPACING=0    >"};
    for (auto& row : Expand(test.rows, cell, kFiller)) expected.push_back(row);
    expected.push_back("</TABLE>");
    EXPECT_EQ(Pieces(), expected);
  }
}

TEST_F(SmallIconView, LabelWrapLeavesTwoBlanksAndSizesAreWrittenBack) {
  view.LabelWrap(true);
  const auto item = AddItem("x");
  // This width does not survive: the render overwrites it with 155.
  item->Width(300);
  EXPECT_EQ(Pieces()[1],
            "<TR><TD  HEIGHT=16 ALIGN=LEFT  >&nbsp;x</TD>" + std::string(kFiller) + "</TR>");
  EXPECT_EQ(item->Width(), 155);
  EXPECT_EQ(item->Height(), 16);
}

}  // namespace
