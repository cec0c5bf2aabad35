// The accessible markup of the four views: golden pieces for the cells that carry its
// attributes, and a table of lists showing that it only adds to the classic markup, which
// AccessibleMarkup False writes.

#include <regex>
#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::Variant;
using listtest::ListRender;
using Pieces = std::vector<std::string>;

// Stands for an argument left out, so that a call can still supply the ones after it.
const Variant kNone = Variant::Missing();

// Tests set the view's properties, add the example items and then call the inherited Pieces() to
// render. The view and its collections belong to the base fixture.
class AccessibleList : public ListRender {
 protected:
  // A plain item with a small and a large icon, one with a tool tip, a ghosted one with a URL.
  void AddExampleItems() {
    // The large icon comes before the small one: the icon view writes "a32.gif", the other views
    // "a16.gif".
    items->Add(kNone, kNone, "a", "a32.gif", "a16.gif");
    items->Add(kNone, kNone, "b", "b32.gif", "b16.gif", kNone, kNone, "tip");
    // The URL is there to show that a ghosted item gets no link: the expected cells hold only its
    // icon and grey text.
    const auto ghost = items->Add(kNone, kNone, "g", "g32.gif", "g16.gif", "g.asp");
    ghost->Ghosted(true);
    // Every item gets both sub-items, but only the report view writes them. The last argument is a
    // tool tip, which ends up as the icon's ALT text.
    for (const auto& item : *items) {
      item->ListSubItems()->Add(kNone, kNone, "s", "s.gif");
      item->ListSubItems()->Add(kNone, kNone, "t", "t.gif", "tt");
    }
  }
};

// An icon's ALT holds the tool tip, or stays empty without one. The ghosted mark joins the view's
// own class inside one CLASS attribute. The two blank cells that fill the row carry neither class
// nor state.
TEST_F(AccessibleList, IconViewWithClass) {
  view.ImagePath("img/");
  view.Class("lv");
  view.AccessibleMarkup(true);
  AddExampleItems();
  // Inside the fixture, Pieces names the inherited render method and hides the type alias, so the
  // type has to be written as ::Pieces.
  EXPECT_EQ(
      Pieces(),
      (::Pieces{
          "<TABLE WIDTH=350 CELLPADDING=0 CELLSPACING=0    >",
          R"(<TR><TD CLASS="lv" WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP >)"
          R"(<IMG SRC="img/a32.gif" ALT="" WIDTH=32 HEIGHT=32 BORDER=0 ><BR>a</TD>)"
          R"(<TD CLASS="lv" WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP >)"
          R"(<IMG SRC="img/b32.gif" ALT="tip" WIDTH=32 HEIGHT=32 BORDER=0 ><BR>b</TD>)"
          R"(<TD CLASS="lv hx-ghosted" aria-disabled="true" WIDTH=75 HEIGHT=75 VALIGN=TOP )"
          R"(ALIGN=CENTER NOWRAP ><IMG SRC="img/g32.gif" ALT="" WIDTH=32 HEIGHT=32 BORDER=0 >)"
          R"(<BR><FONT COLOR=#767676 >g</FONT></TD>)"
          R"(<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>)"
          R"(<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD></TR>)",
          "</TABLE>",
      }));
}

// Without a class, only the ghosted cell has a CLASS attribute. A plain cell keeps two blanks
// after TD where the class would stand, and the expected text relies on them. The same items are
// rendered twice, with only the view changed in between.
TEST_F(AccessibleList, SmallIconAndListViewsWithoutClass) {
  view.ImagePath("img/");
  view.AccessibleMarkup(true);
  AddExampleItems();
  view.View(hx::lvwSmallIcon);
  const std::string ghosted =
      R"(<TD CLASS="hx-ghosted" aria-disabled="true" HEIGHT=16 ALIGN=LEFT NOWRAP >)"
      R"(<IMG SRC="img/g16.gif" ALT="" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >)"
      R"(&nbsp;<FONT COLOR=#767676 >g</FONT></TD>)";
  // The search runs over the joined output, so it does not depend on how the row is divided into
  // pieces.
  EXPECT_NE(listtest::Joined(Pieces()).find(ghosted), std::string::npos);
  view.View(hx::lvwList);
  const ::Pieces list = Pieces();
  EXPECT_EQ(list[1],
            R"(<TR><TD  WIDTH=155 HEIGHT=16 ALIGN=LEFT NOWRAP >)"
            R"(<IMG SRC="img/a16.gif" ALT="" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >)"
            R"(&nbsp;a</TD></TR>)");
  EXPECT_EQ(list[3],
            R"(<TR><TD CLASS="hx-ghosted" aria-disabled="true" WIDTH=155 HEIGHT=16 ALIGN=LEFT )"
            R"(NOWRAP ><IMG SRC="img/g16.gif" ALT="" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 )"
            R"(BORDER=0 >&nbsp;<FONT COLOR=#767676 >g</FONT></TD></TR>)");
}

// Ghosting is set on the item alone, yet each of its sub-item cells must carry the class, the
// disabled state and the grey as well.
TEST_F(AccessibleList, ReportViewHeadersAndGhostedRow) {
  view.ImagePath("img/");
  view.Class("r");
  view.BackColor("#505050");  // dark: the ghosted grey becomes lighter instead
  view.View(hx::lvwReport);
  view.AccessibleMarkup(true);
  headers->Add(kNone, "name", "Name", 100, hx::lvwLeft, "n.gif");
  headers->Add(kNone, "size", "Size", 50, hx::lvwRight);
  headers->Add(kNone, "type", "Type", 50, hx::lvwCenter);
  AddExampleItems();
  const ::Pieces pieces = Pieces();
  // Skips the table tag and compares the header row. The last cell fills what the columns leave of
  // the table, 350 - (100 + 50 + 50) = 150; it heads no column and so stays a TD without scope.
  EXPECT_EQ(::Pieces(pieces.begin() + 1, pieces.begin() + 6),
            (::Pieces{
                "<TR BGCOLOR=C0C0C0 >",
                R"(<TH scope="col" CLASS="r" WIDTH=100 ALIGN=LEFT NOWRAP >&nbsp;)"
                R"(<IMG SRC="img/n.gif" ALT="" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >)"
                R"(&nbsp;Name</TH>)",
                R"(<TH scope="col" CLASS="r" WIDTH=50 ALIGN=RIGHT NOWRAP >&nbsp;Size</TH>)",
                R"(<TH scope="col" CLASS="r" WIDTH=50 ALIGN=CENTER NOWRAP >&nbsp;Type</TH>)",
                "<TD WIDTH=150 ALIGN=LEFT>&nbsp;</TD>",
            }));
  EXPECT_EQ(pieces[9],
            R"(<TR><TD CLASS="r hx-ghosted" aria-disabled="true" ALIGN=LEFT NOWRAP >&nbsp;)"
            R"(<IMG SRC="img/g16.gif" ALT="" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >)"
            R"(&nbsp;<FONT COLOR=#C2C2C2 >g</FONT></TD>)"
            R"(<TD CLASS="r hx-ghosted" aria-disabled="true" ALIGN=RIGHT NOWRAP >&nbsp;)"
            R"(<IMG SRC="img/s.gif" ALT="" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >)"
            R"(&nbsp;<FONT COLOR=#C2C2C2 >s</FONT></TD>)"
            R"(<TD CLASS="r hx-ghosted" aria-disabled="true" ALIGN=CENTER NOWRAP >&nbsp;)"
            R"(<IMG SRC="img/t.gif" ALT="tt" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >)"
            R"(&nbsp;<FONT COLOR=#C2C2C2 >t</FONT></TD>)"
            R"(<TD WIDTH=150 ALIGN=LEFT>&nbsp;</TD></TR>)");
  // Choosing the grey only reads the background colour; rendering must leave the property as it
  // was set.
  EXPECT_EQ(view.BackColor(), "#505050");
}

// What the accessible markup adds, taken out again: what stays must be the classic markup.
std::string WithoutAdditions(std::string piece) {
  // The order matters, since each pattern works on the result of the one before. The header ALT
  // must go, with the blank before it, while the TH tag still identifies it and before the general
  // ALT pattern, which would leave that blank behind. The general pattern keeps both blanks around
  // an item's ALT, as the classic markup has them. ALT texts with content are not removed, because
  // the classic markup writes those too.
  static const std::pair<std::regex, const char*> additions[] = {
      {std::regex(R"(CLASS="hx-ghosted" aria-disabled="true")"), ""},
      {std::regex(R"( hx-ghosted" aria-disabled="true")"), "\""},
      {std::regex(R"(<FONT COLOR=#[0-9A-F]{6} >)"), "<FONT COLOR=C0C0C0 >"},
      // A header icon's ALT follows its closing quote; an item image's stands between blanks.
      {std::regex(R"((<TH scope="col" [^>]*>&nbsp;<IMG SRC="[^"]*") ALT="")"), "$1"},
      {std::regex(R"(<TH scope="col" ([^]*?)</TH>)"), "<TD $1</TD>"},
      {std::regex(R"(ALT="")"), ""},
  };
  for (const auto& [pattern, replacement] : additions) {
    piece = std::regex_replace(piece, pattern, replacement);
  }
  return piece;
}

// Four views, two classes and two header settings make 16 combinations, each rendered three times.
TEST_F(AccessibleList, AddsAttributesOnlyAndFalseWritesTheClassicMarkup) {
  for (const auto listView : {hx::lvwIcon, hx::lvwSmallIcon, hx::lvwList, hx::lvwReport}) {
    for (const char* cssClass : {"", "c"}) {
      for (const bool hideHeaders : {false, true}) {
        // Every call builds a new list and context, so the renders of one combination differ only
        // in how AccessibleMarkup was set. The writes are returned as a copy and outlive the
        // context.
        const auto render = [&](int accessible) {
          hx::ASPListView list;
          auto context = std::make_shared<hx::MemoryContext>();
          list.OnStartPage(context);
          list.ImagePath("img");
          list.View(listView);
          list.Class(cssClass);
          list.HideColumnHeaders(hideHeaders);
          list.ColumnHeaders()->Add(kNone, kNone, "Name", 100, hx::lvwLeft, "n.gif");
          // A width of 0 here and an omitted width below bring less usual header cells into the
          // comparison.
          list.ColumnHeaders()->Add(kNone, kNone, "Size", 0, hx::lvwRight, "s.gif");
          list.ColumnHeaders()->Add(kNone, kNone, "Type");
          for (const char* name : {"a", "b", "c"}) {
            const auto item = list.ListItems()->Add(kNone, kNone, name, "i.gif", "s.gif");
            item->ListSubItems()->Add(kNone, kNone, "x", "x.gif");
            item->ListSubItems()->Add(kNone, kNone, "y", "y.gif", "ty");
          }
          // Positions count from 1, so this ghosts "b", and 3 is the last item, "c".
          list.ListItems()->Item(Variant(2))->Ghosted(true);
          list.ListItems()->Item(Variant(3))->ToolTipText("tip");
          list.ListItems()->Item(Variant(3))->URL("c.asp");
          // -1: never set; 0: set True, then False; 1: True.
          if (accessible >= 0) list.AccessibleMarkup(true);
          // True is set first, so this shows that False really switches the additions off again
          // and does not merely match the default.
          if (accessible == 0) list.AccessibleMarkup(false);
          list.Show();
          return context->response->writes;
        };
        const std::string name = "view " + std::to_string(listView) + ", class \"" + cssClass +
                                 "\", hidden headers " + std::to_string(hideHeaders);
        const ::Pieces classic = render(-1);
        EXPECT_EQ(render(0), classic) << name;
        ::Pieces stripped = render(1);
        // Guards the comparison below, which would also pass if the accessible markup added
        // nothing.
        EXPECT_NE(stripped, classic) << name;
        // Additions go inside existing pieces and never form a write of their own, which is what
        // allows them to be stripped piece by piece.
        ASSERT_EQ(stripped.size(), classic.size()) << name;
        for (std::string& piece : stripped) piece = WithoutAdditions(piece);
        EXPECT_EQ(stripped, classic) << name;
      }
    }
  }
}

}  // namespace
