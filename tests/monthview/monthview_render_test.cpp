// Whole renders of the calendar through libhxmont: exact markup piece by piece, the edge cases
// of the grid and of the links, and the failures that must leave no output.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;

// A bound control on a page /app/calendar.asp, today fixed at Wednesday 15 September 1999, the
// default date setting.
class MonthViewRender : public ::testing::Test {
 protected:
  // Binds the view last, but tests may still change the request, the date setting or today
  // afterwards: the render reads them when Show runs, not when the page is bound.
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
    page->request->url = "/app/calendar.asp";
    view->OnStartPage(page);
  }
  // Both settings are process-wide and would otherwise carry over into the next test.
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  // Renders once and returns the page's own list of writes, not a copy: the next call clears and
  // refills what the reference names. Clearing first keeps an earlier render out of the result.
  const std::vector<std::string>& Show() {
    page->response->writes.clear();
    // The markup goes to the response; the method's own result is Empty.
    EXPECT_TRUE(view->Show().IsEmpty());
    // One write for the frame, title and weekday row, one for the neighbour cells before the month
    // and its days, and one for everything after the last day.
    EXPECT_EQ(page->response->writes.size(), 3u);
    return page->response->writes;
  }
  std::string Body() { return page->response->Body(); }

  // Shared with the view, so a test changes the request here and reads the output back from the
  // same object.
  std::shared_ptr<hx::MemoryContext> page = std::make_shared<hx::MemoryContext>();
  std::shared_ptr<hx::ASPMonthView> view = std::make_shared<hx::ASPMonthView>();
};

// Moves on by one character after a hit, so overlapping hits count too: "aa" occurs twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool StartsWith(const std::string& text, const std::string& part) {
  // With a start position of 0, rfind can match only at the beginning and doesn't search the rest
  // of the text.
  return text.rfind(part, 0) == 0;
}

// September 1999 with every property at its default: begins on a Wednesday (30 and 31 August
// before it), ends on a Thursday (1 to 3 October after it), today the 15th is marked.
TEST_F(MonthViewRender, WholeMonthWithTheDefaults) {
  // The derived sizes come from the defaults: title width 180 - 65 = 115 and grid height 0 - 50 =
  // -50, written as computed. The arrows keep the 15th in August and October. The piece ends with
  // an open week row that the next one fills.
  const std::string piece1 =
      "<TABLE WIDTH=\"180\" HEIGHT=\"0\" BORDER=1 CELLPADDING=0 CELLSPACING=0  BORDERCOLOR=#C0C0C0>"
      "<TR><TD>"
      "<TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 >"
      "<TR BGCOLOR=\"#C0C0C0\">"
      "<TD ALIGN=CENTER WIDTH=30><A CLASS=\"\" HREF=\"calendar.asp?MV=8/15/1999\"><FONT "
      "COLOR=\"#000000\"><B>&nbsp;<&nbsp;</B></FONT></A></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER WIDTH=\"115\"><B><FONT COLOR=\"#000000\">September "
      "1999</FONT></B></TD>"
      "<TD ALIGN=CENTER WIDTH=30><A CLASS=\"\" HREF=\"calendar.asp?MV=10/15/1999\"><FONT "
      "COLOR=\"#000000\"><B>&nbsp;>&nbsp;</B></FONT></A></TD>"
      "</TR></TABLE>"
      "<TABLE BGCOLOR=#FFFFFF WIDTH=100% HEIGHT=\"-50\" BORDER=0 CELLPADDING=0 CELLSPACING=1 >"
      "<TR>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Mon</FONT></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Tue</FONT></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Wed</FONT></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Thu</FONT></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Fri</FONT></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Sat</FONT></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">Sun</FONT></TD>"
      "</TR><TR>";
  // Begins with 30 and 31 August, which fill Monday and Tuesday. The 15th is the one cell with a
  // blank before ">", which is how the classic markup marks a day. There is no closing "</TR>",
  // since 30 September is a Thursday and the row goes on in the third piece.
  const std::string piece2 =
      "<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"calendar.asp?MV=8/30/1999\"><FONT COLOR=\"#C0C0C0\">30</FONT></A></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"calendar.asp?MV=8/31/1999\"><FONT COLOR=\"#C0C0C0\">31</FONT></A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/1/1999\"  >1</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/2/1999\"  >2</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/3/1999\"  >3</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/4/1999\"  >4</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/5/1999\"  >5</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/6/1999\"  >6</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/7/1999\"  >7</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/8/1999\"  >8</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/9/1999\"  >9</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/10/1999\"  >10</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/11/1999\"  >11</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/12/1999\"  >12</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/13/1999\"  >13</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/14/1999\"  >14</A></TD>"
      "<TD ALIGN=CENTER ><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/15/1999\"  >15</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/16/1999\"  >16</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/17/1999\"  >17</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/18/1999\"  >18</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/19/1999\"  >19</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/20/1999\"  >20</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/21/1999\"  >21</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/22/1999\"  >22</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/23/1999\"  >23</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/24/1999\"  >24</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/25/1999\"  >25</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/26/1999\"  >26</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/27/1999\"  >27</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/28/1999\"  >28</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/29/1999\"  >29</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/30/1999\"  >30</A></TD>";
  // Three October days complete the row up to Sunday, then the row and the grid close and the
  // Today row follows in a table of its own.
  const std::string piece3 =
      "<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"calendar.asp?MV=10/1/1999\"><FONT COLOR=\"#C0C0C0\">1</FONT></A></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"calendar.asp?MV=10/2/1999\"><FONT COLOR=\"#C0C0C0\">2</FONT></A></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"calendar.asp?MV=10/3/1999\"><FONT COLOR=\"#C0C0C0\">3</FONT></A></TD>"
      "</TR>"
      "</TABLE>"
      "<TABLE BGCOLOR=#FFFFFF WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=2 >"
      "<TR>"
      "<TD CLASS=\"\" ALIGN=RIGHT><A STYLE=\"text-decoration:none\" "
      "HREF=\"calendar.asp?MV=9/15/1999\"><FONT "
      "COLOR=\"#000000\"><B>Today:&nbsp;9/15/1999&nbsp;</B></FONT></A></TD>"
      "</TR></TABLE>"
      "</TD></TR></TABLE>";
  // The pieces are compared one by one, so a failure points to the part that changed, and markup
  // moving from one write to another is noticed too.
  const auto& writes = Show();
  EXPECT_EQ(writes[0], piece1);
  EXPECT_EQ(writes[1], piece2);
  EXPECT_EQ(writes[2], piece3);
}

// March 2000 on a day-first server with German names, every property set; MV names 31 March,
// so the arrows carry 29 February and 30 April, and no day is marked (today is in September).
TEST_F(MonthViewRender, WholeMonthDayFirstWithGermanNames) {
  // The view was bound in SetUp, yet this setting takes effect: the page offers no dates of its
  // own, so the process's setting applies at render time. From here on, MV is read and links are
  // written day first.
  hx::ConfigureServerDates("dd.MM.yyyy", "german");
  page->request->url = "/de/kalender.asp";
  page->SetQuery("MV=31.03.2000");
  // Gives a title cell of 200 - 65 = 135; the Height below gives a grid of 150 - 50 = 100.
  view->Width(200);
  view->Height(150);
  view->Class("cal");
  // Also colours the weekday names, which is why "navy" returns in the header row of the grid.
  view->TitleBackColor("navy");
  view->TitleForeColor("white");
  view->TrailingForeColor("gray");
  view->MonthBackColor("#EEEEEE");
  // Used by the links of the shown month's days; the arrows, neighbour cells and Today link stay
  // with kalender.asp.
  view->RedirectURL("tag.asp");
  view->RedirectTarget("main");
  view->DHTML("onclick=\"go()\"");
  // Given without a leading ampersand; the control adds one, so each link ends in "&lang=de".
  view->QueryString("lang=de");
  // The month name is German, with the umlaut as the UTF-8 bytes C3 A4, while the weekday names
  // stay English: this setting names a pattern and month names, and LocalizedLabels isn't turned
  // on.
  const std::string piece1 =
      "<TABLE WIDTH=\"200\" HEIGHT=\"150\" BORDER=1 CELLPADDING=0 CELLSPACING=0  "
      "BORDERCOLOR=#C0C0C0>"
      "<TR><TD>"
      "<TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 >"
      "<TR BGCOLOR=\"navy\">"
      "<TD ALIGN=CENTER WIDTH=30><A CLASS=\"cal\" "
      "HREF=\"kalender.asp?MV=29.02.2000&lang=de\"><FONT "
      "COLOR=\"white\"><B>&nbsp;<&nbsp;</B></FONT></A></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER WIDTH=\"135\"><B><FONT COLOR=\"white\">M\xC3\xA4rz "
      "2000</FONT></B></TD>"
      "<TD ALIGN=CENTER WIDTH=30><A CLASS=\"cal\" "
      "HREF=\"kalender.asp?MV=30.04.2000&lang=de\"><FONT "
      "COLOR=\"white\"><B>&nbsp;>&nbsp;</B></FONT></A></TD>"
      "</TR></TABLE>"
      "<TABLE BGCOLOR=#EEEEEE WIDTH=100% HEIGHT=\"100\" BORDER=0 CELLPADDING=0 CELLSPACING=1 >"
      "<TR>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Mon</FONT></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Tue</FONT></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Wed</FONT></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Thu</FONT></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Fri</FONT></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Sat</FONT></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><FONT COLOR=\"navy\">Sun</FONT></TD>"
      "</TR><TR>";
  // 1 March 2000 is a Wednesday, so 28 and 29 February come first. Those two cells take the
  // trailing colour and the page's own address, without the TARGET and DHTML that the March days
  // carry.
  const std::string piece2 =
      "<TD CLASS=\"cal\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"kalender.asp?MV=28.02.2000&lang=de\"><FONT COLOR=\"gray\">28</FONT></A></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"kalender.asp?MV=29.02.2000&lang=de\"><FONT COLOR=\"gray\">29</FONT></A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=01.03.2000&lang=de\" "
      "onclick=\"go()\" >1</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=02.03.2000&lang=de\" "
      "onclick=\"go()\" >2</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=03.03.2000&lang=de\" "
      "onclick=\"go()\" >3</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=04.03.2000&lang=de\" "
      "onclick=\"go()\" >4</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=05.03.2000&lang=de\" "
      "onclick=\"go()\" >5</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=06.03.2000&lang=de\" "
      "onclick=\"go()\" >6</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=07.03.2000&lang=de\" "
      "onclick=\"go()\" >7</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=08.03.2000&lang=de\" "
      "onclick=\"go()\" >8</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=09.03.2000&lang=de\" "
      "onclick=\"go()\" >9</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=10.03.2000&lang=de\" "
      "onclick=\"go()\" >10</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=11.03.2000&lang=de\" "
      "onclick=\"go()\" >11</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=12.03.2000&lang=de\" "
      "onclick=\"go()\" >12</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=13.03.2000&lang=de\" "
      "onclick=\"go()\" >13</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=14.03.2000&lang=de\" "
      "onclick=\"go()\" >14</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=15.03.2000&lang=de\" "
      "onclick=\"go()\" >15</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=16.03.2000&lang=de\" "
      "onclick=\"go()\" >16</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=17.03.2000&lang=de\" "
      "onclick=\"go()\" >17</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=18.03.2000&lang=de\" "
      "onclick=\"go()\" >18</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=19.03.2000&lang=de\" "
      "onclick=\"go()\" >19</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=20.03.2000&lang=de\" "
      "onclick=\"go()\" >20</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=21.03.2000&lang=de\" "
      "onclick=\"go()\" >21</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=22.03.2000&lang=de\" "
      "onclick=\"go()\" >22</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=23.03.2000&lang=de\" "
      "onclick=\"go()\" >23</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=24.03.2000&lang=de\" "
      "onclick=\"go()\" >24</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=25.03.2000&lang=de\" "
      "onclick=\"go()\" >25</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=26.03.2000&lang=de\" "
      "onclick=\"go()\" >26</A></TD>"
      "</TR>"
      "<TR>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=27.03.2000&lang=de\" "
      "onclick=\"go()\" >27</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=28.03.2000&lang=de\" "
      "onclick=\"go()\" >28</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=29.03.2000&lang=de\" "
      "onclick=\"go()\" >29</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=30.03.2000&lang=de\" "
      "onclick=\"go()\" >30</A></TD>"
      "<TD ALIGN=CENTER><A CLASS=\"cal\" TARGET=\"main\" HREF=\"tag.asp?MV=31.03.2000&lang=de\" "
      "onclick=\"go()\" >31</A></TD>";
  // 31 March is a Friday, so two April days complete the row. The Today link names 15.09.1999
  // although March 2000 is shown, and its colour stays #000000 with the title set to white.
  const std::string piece3 =
      "<TD CLASS=\"cal\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"kalender.asp?MV=01.04.2000&lang=de\"><FONT COLOR=\"gray\">1</FONT></A></TD>"
      "<TD CLASS=\"cal\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
      "HREF=\"kalender.asp?MV=02.04.2000&lang=de\"><FONT COLOR=\"gray\">2</FONT></A></TD>"
      "</TR>"
      "</TABLE>"
      "<TABLE BGCOLOR=#EEEEEE WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=2 >"
      "<TR>"
      "<TD CLASS=\"cal\" ALIGN=RIGHT><A STYLE=\"text-decoration:none\" "
      "HREF=\"kalender.asp?MV=15.09.1999&lang=de\"><FONT "
      "COLOR=\"#000000\"><B>Today:&nbsp;15.09.1999&nbsp;</B></FONT></A></TD>"
      "</TR></TABLE>"
      "</TD></TR></TABLE>";
  const auto& writes = Show();
  EXPECT_EQ(writes[0], piece1);
  EXPECT_EQ(writes[1], piece2);
  EXPECT_EQ(writes[2], piece3);
}

TEST_F(MonthViewRender, WeekRowsBreakWhereTheMonthDoes) {
  const struct {
    const char* mv;
    // Whether the second piece opens with days of the month before, which is the case unless the
    // 1st is a Monday.
    bool previousCells;
    bool nextCells;
    // Leading cells plus days, divided by seven and rounded up. January 2000 has 5 + 31 = 36
    // cells, so 6 rows; February 2004 has 6 + 29 = 35, so 5.
    std::size_t weekRows;
  } cases[] = {
      {"2/10/1999", false, false, 4},  // February 1999: Monday 1st to Sunday 28th
      {"3/1/2021", false, true, 5},    // begins on a Monday
      {"2/1/2004", true, false, 5},    // ends on a Sunday
      {"1/1/2000", true, true, 6},     // 31 days from a Saturday
      {"8/1/1999", true, true, 6},     // 31 days from a Sunday
  };
  // Tells the two kinds of cell apart by their opening: a neighbour's TD has a CLASS and its link
  // a STYLE, while a shown day's TD begins with ALIGN and its link with CLASS.
  const std::string neighbourCell = "<TD CLASS=\"\" ALIGN=CENTER><A STYLE=";
  for (const auto& c : cases) {
    page->SetQuery(std::string("MV=") + c.mv);
    const auto& writes = Show();
    // Piece 1 leaves the first week row open; piece 2 writes "<TR>" for every further row.
    EXPECT_TRUE(writes[0].ends_with("</TR><TR>")) << c.mv;
    // The row opened by the first piece must not be opened a second time.
    EXPECT_FALSE(StartsWith(writes[1], "<TR>")) << c.mv;
    EXPECT_EQ(StartsWith(writes[1], neighbourCell), c.previousCells) << c.mv;
    // Looks for an unmarked cell, which holds because none of these months is today's, so no day
    // has the blank of a marked one.
    EXPECT_EQ(StartsWith(writes[1], "<TD ALIGN=CENTER><A CLASS="), !c.previousCells) << c.mv;
    // The 1 stands for the first row, whose "<TR>" is in the first piece.
    EXPECT_EQ(1 + Count(writes[1], "<TR>"), c.weekRows) << c.mv;
    // A month ending on a Sunday closed its last row in piece 2.
    EXPECT_EQ(Count(writes[1], "</TR>"), c.weekRows - (c.nextCells ? 1 : 0)) << c.mv;
    EXPECT_EQ(StartsWith(writes[2], neighbourCell), c.nextCells) << c.mv;
    // With the last row already full and closed, nothing but the end of the grid is left to write.
    EXPECT_EQ(StartsWith(writes[2], "</TABLE>"), !c.nextCells) << c.mv;
  }
}

TEST_F(MonthViewRender, ShowTodayOffWritesNoTodayRowAndMarksNoDay) {
  // Has to come after the binding in SetUp, because OnStartPage turns ShowToday on.
  view->ShowToday(false);
  const auto& writes = Show();
  EXPECT_FALSE(Contains(Body(), "Today:"));
  EXPECT_FALSE(Contains(Body(), "<TD ALIGN=CENTER >"));
  // All 30 days of September have the plain opening, the 15th included, so the mark is gone and no
  // cell was lost with it.
  EXPECT_EQ(Count(writes[1], "<TD ALIGN=CENTER><A CLASS="), 30u);
  // The whole Today table is left out, not just its text: after 3 October come the end of the grid
  // and then the end of the frame.
  EXPECT_TRUE(writes[2].ends_with(">3</FONT></A></TD></TR></TABLE></TD></TR></TABLE>"));
}

TEST_F(MonthViewRender, MarkedDayIsTheShownDayInTodaysMonthOnly) {
  // The mark follows the shown date, not today's: with MV=9/3/1999 the 3rd is marked and the 15th
  // isn't. Month and year must both be today's, as the third and fourth rows show.
  const struct {
    const char* query;
    const char* marked;  // the marked cell's date, or nullptr
  } cases[] = {
      {"", "9/15/1999"},            // no MV: today
      {"MV=9/3/1999", "9/3/1999"},  // another day of the current month
      {"MV=10/15/1999", nullptr},   // another month
      {"MV=9/15/2000", nullptr},    // the same month of another year
      {"MV=no-date", "9/15/1999"},  // not a date: today
  };
  for (const auto& c : cases) {
    page->SetQuery(c.query);
    Show();
    const std::string body = Body();
    if (c.marked == nullptr) {
      EXPECT_FALSE(Contains(body, "<TD ALIGN=CENTER >")) << c.query;
      continue;
    }
    // Counted over the whole output, so a second marked cell would fail as well.
    EXPECT_EQ(Count(body, "<TD ALIGN=CENTER >"), 1u) << c.query;
    EXPECT_TRUE(
        Contains(body, std::string("<TD ALIGN=CENTER ><A CLASS=\"\"  HREF=\"calendar.asp?MV=") +
                           c.marked + "\"  >"))
        << c.query;
  }
}

TEST_F(MonthViewRender, RenderDefaultsAreWrittenBack) {
  // Calls the control directly, since this test looks at the properties a render leaves behind
  // rather than at the markup.
  view->Show();
  EXPECT_EQ(view->MonthBackColor(), "#FFFFFF");
  EXPECT_EQ(view->TitleBackColor(), "#C0C0C0");
  EXPECT_EQ(view->TitleForeColor(), "#000000");
  EXPECT_EQ(view->TrailingForeColor(), "#C0C0C0");
  // RedirectURL was never set, so the first render stores the page's name in it, and later renders
  // treat that as a given value.
  EXPECT_EQ(view->RedirectURL(), "calendar.asp");
  EXPECT_EQ(view->Width(), 180);
  EXPECT_EQ(view->Height(), 0);
  // Class, RedirectTarget and DHTML have no default other than empty text, so they read back
  // unchanged.
  EXPECT_EQ(view->Class(), "");
  EXPECT_EQ(view->RedirectTarget(), "");
  EXPECT_EQ(view->DHTML(), "");

  // RedirectURL now holds the first page's name; the page's own links follow the new address.
  page->request->url = "/other.asp";
  // Values set by the caller, even a width as small as 7, must not be replaced by the defaults on
  // the next render.
  view->Width(7);
  view->TitleBackColor("red");
  Show();
  EXPECT_EQ(view->RedirectURL(), "calendar.asp");
  EXPECT_EQ(view->Width(), 7);
  EXPECT_EQ(view->TitleBackColor(), "red");
  // The arrows take the page name from the current request, whereas the day links below use the
  // stored RedirectURL.
  EXPECT_TRUE(Contains(Body(), "HREF=\"other.asp?MV=8/15/1999\""));
  EXPECT_TRUE(Contains(Body(), "HREF=\"calendar.asp?MV=9/1/1999\""));
}

TEST_F(MonthViewRender, QueryStringGetsOneAmpersandOverTwoShows) {
  view->QueryString("a=1");
  // The comma operator makes Show run before Body is read; the two must not change places.
  const std::string first = (Show(), Body());
  const std::string second = (Show(), Body());
  // An ampersand added to the stored property on each render would make the second output differ
  // from the first.
  EXPECT_EQ(first, second);
  EXPECT_TRUE(Contains(second, "HREF=\"calendar.asp?MV=9/15/1999&a=1\""));
  // That makes 38 links: 2 arrows, 2 August cells, 30 September days, 3 October cells and the
  // Today link.
  EXPECT_EQ(Count(second, "&a=1\""), 2u + 2u + 30u + 3u + 1u);  // arrows, cells, today
  EXPECT_FALSE(Contains(second, "&&"));

  // A text that already starts with an ampersand doesn't get another one.
  view->QueryString("&b=2");
  Show();
  EXPECT_TRUE(Contains(Body(), "?MV=9/15/1999&b=2\""));
  EXPECT_FALSE(Contains(Body(), "&&"));
}

// The calendar's own MV in a QueryString is left out, its name read ignoring letter case as the
// request reads it: every link carries one date, the one it names. The rest stays as written.
TEST_F(MonthViewRender, QueryStringLeavesOutTheCalendarsOwnMV) {
  // The name has to match as a whole, so MVX and XMV stay. Repeated MVs all go, a bare "MV" or
  // "mv=" goes too, and a text with nothing else in it adds nothing to the links. The empty parts
  // in "x=1&&y=2&" are kept as written.
  const struct {
    const char* queryString;
    const char* carried;  // what every link carries after its date
  } cases[] = {
      {"MV=1/1/2020&x=1", "&x=1"},
      {"&mv=1/1/2020&x=1", "&x=1"},
      {"x=1&Mv=1/1/2020&y=2", "&x=1&y=2"},
      {"&x=1&mV=1/1/2020&y=2", "&x=1&y=2"},
      {"x=1&MV=1/1/2020", "&x=1"},
      {"&x=1&mv=", "&x=1"},
      {"x=1&MV", "&x=1"},
      {"MV=1/1/2020&MV=2/2/2020&x=1&Mv=3/3/2020", "&x=1"},
      {"MVX=1&MV=1/1/2020&XMV=2", "&MVX=1&XMV=2"},
      {"&MVX=1", "&MVX=1"},
      {"MV=1/1/2020", ""},
      {"&Mv=1/1/2020", ""},
      {"x=1&&y=2&", "&x=1&&y=2&"},
  };
  // Chooses March 2024, a date that none of the query strings contains, so an MV taken from a
  // QueryString would show up as another month.
  page->SetQuery("MV=3/15/2024");
  view->RedirectURL("day.asp");  // the day links, the arrows and the neighbours' cells alike
  // Matches both addresses and a month-first date, and captures whatever stands between the date
  // and the closing quote.
  const std::regex link(R"re(HREF="(?:calendar|day)\.asp\?MV=[0-9]+/[0-9]+/[0-9]+([^"]*)")re");
  for (const auto& c : cases) {
    view->QueryString(c.queryString);
    Show();
    const std::string body = Body();
    EXPECT_TRUE(Contains(body, std::string("HREF=\"calendar.asp?MV=2/15/2024") + c.carried + "\""))
        << c.queryString;
    // Being a set, it ends up with a single element only if all matched links carry the same text.
    std::set<std::string> carried;
    std::size_t links = 0;
    // The default-constructed iterator marks the end of the matches; links counts them in step.
    for (std::sregex_iterator at(body.begin(), body.end(), link), end; at != end; ++at, ++links) {
      carried.insert((*at)[1].str());
    }
    EXPECT_EQ(carried, std::set<std::string>{c.carried}) << c.queryString;
    // A link of another shape would slip past the expression and never reach the set, so the
    // number of matches has to equal the number of addresses in the output.
    EXPECT_EQ(links, Count(body, "HREF=")) << c.queryString;
  }
}

TEST_F(MonthViewRender, DayLinkSpacingWithAndWithoutTargetAndDHTML) {
  // TARGET and DHTML have fixed places with a blank on either side, and these blanks stay when the
  // value is empty. Hence two blanks before HREF without a target, and two before ">" without
  // DHTML.
  const struct {
    const char* target;
    const char* dhtml;
    const char* firstDay;
  } cases[] = {
      {"", "", "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/1/1999\"  >1</A></TD>"},
      {"_top", "",
       "<TD ALIGN=CENTER><A CLASS=\"\" TARGET=\"_top\" HREF=\"calendar.asp?MV=9/1/1999\"  "
       ">1</A></TD>"},
      {"", "onclick=x()",
       "<TD ALIGN=CENTER><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/1/1999\" onclick=x() >1</A></TD>"},
  };
  for (const auto& c : cases) {
    // Both properties are set on every pass, since the view keeps the values of the pass before.
    view->RedirectTarget(c.target);
    view->DHTML(c.dhtml);
    Show();
    EXPECT_TRUE(Contains(Body(), c.firstDay)) << c.target << " " << c.dhtml;
  }
}

TEST_F(MonthViewRender, NeighbourCellsArrowsAndTodayLinkCallThePageItself) {
  // Unlike the page's own address, which is cut to its last segment, a RedirectURL is written with
  // its path as given.
  view->RedirectURL("/booking/day.asp");
  Show();
  const std::string body = Body();
  // 2 arrows, 2 August cells, 3 October cells and the Today link make 8; with the 30 day links
  // below, that accounts for every link of the render.
  EXPECT_EQ(Count(body, "HREF=\"calendar.asp?MV="), 2u + 2u + 3u + 1u);
  EXPECT_EQ(Count(body, "HREF=\"/booking/day.asp?MV="), 30u);
  EXPECT_TRUE(Contains(body, "HREF=\"calendar.asp?MV=8/30/1999\""));
  EXPECT_TRUE(Contains(body, "HREF=\"calendar.asp?MV=10/3/1999\""));
  EXPECT_TRUE(
      Contains(body, "HREF=\"calendar.asp?MV=9/15/1999\"><FONT COLOR=\"#000000\"><B>Today:"));
}

TEST_F(MonthViewRender, ViewSourceReturnsOneRenderEachTime) {
  Show();
  const std::string shown = Body();
  // Emptied so that the check on writes below proves that ViewSource returns its markup without
  // sending it to the page.
  page->response->writes.clear();
  const std::string first = view->ViewSource();
  // A second call in a row shows that the collected text starts afresh: otherwise it would hold
  // the calendar twice.
  const std::string second = view->ViewSource();
  EXPECT_EQ(first, shown);
  EXPECT_EQ(second, shown);
  EXPECT_TRUE(page->response->writes.empty());
  // Capture mode ends with ViewSource.
  EXPECT_EQ((Show(), Body()), shown);
}

TEST_F(MonthViewRender, MissingOrInvalidMVShowsToday) {
  // Covers missing and empty values, days that don't exist such as 2/30/2000, and text that starts
  // like a date but goes on. A value of that last kind is refused as a whole; its leading part
  // isn't used.
  for (const char* query : {"", "MV=", "MV=xyz", "MV=13/13/1999", "MV=2/30/2000",
                            "MV=<script>alert(1)</script>", "MV=1/2/2000\"><b>", "mv=1/1/2000x"}) {
    page->SetQuery(query);
    Show();
    EXPECT_TRUE(Contains(Body(), ">September 1999</FONT>")) << query;
    // A refused MV isn't echoed: the links are built from the date shown, not from the text of the
    // request.
    EXPECT_FALSE(Contains(Body(), "script")) << query;
    // The search is case-sensitive, so the calendar's own "<B>" doesn't count as a hit.
    EXPECT_FALSE(Contains(Body(), "<b>")) << query;
  }
}

TEST_F(MonthViewRender, OtherTextsTheParserTakesChooseTheMonth) {
  // In 31/12/99 the 31 can't be a month, so it is read day first even under the month-first
  // default, and 99 becomes 1999. The arrows again shorten the day: 31 December leads to 30
  // November, and 31 March 2000 to 29 February.
  const struct {
    const char* query;
    const char* title;
    const char* previous;  // the previous-month arrow's date
  } cases[] = {
      {"MV=February 29, 2000", "February 2000", "1/29/2000"},
      {"MV=31/12/99", "December 1999", "11/30/1999"},
      {"MV=2000-03-31", "March 2000", "2/29/2000"},
  };
  for (const auto& c : cases) {
    page->SetQuery(c.query);
    Show();
    EXPECT_TRUE(Contains(Body(), std::string(">") + c.title + "</FONT>")) << c.query;
    EXPECT_TRUE(Contains(Body(), std::string("?MV=") + c.previous + "\"><FONT")) << c.query;
  }
}

TEST_F(MonthViewRender, PageNameIsTheLastSegmentOfTheAddress) {
  // An address that ends in a slash has an empty last segment, so its links begin with the
  // question mark.
  const struct {
    const char* url;
    const char* previousLink;
  } cases[] = {
      {"/app/calendar.asp", "HREF=\"calendar.asp?MV=8/15/1999\""},
      {"calendar.asp", "HREF=\"calendar.asp?MV=8/15/1999\""},
      {"/", "HREF=\"?MV=8/15/1999\""},
      {"/app/", "HREF=\"?MV=8/15/1999\""},
  };
  for (const auto& c : cases) {
    page->request->url = c.url;
    Show();
    // The first "<A CLASS" of the output is the previous-month arrow. A day link wouldn't do here,
    // because the first render stores the page name in RedirectURL and the day links then keep it.
    EXPECT_TRUE(StartsWith(Body().substr(Body().find("<A CLASS")),
                           std::string("<A CLASS=\"\" ") + c.previousLink))
        << c.url;
  }
}

// Day-first servers with four-digit years count as day-first: every date built names that day,
// and following a link shows the month it names.
TEST_F(MonthViewRender, DayFirstServersWithFourDigitYearsBuildTheRightDates) {
  for (const char* pattern : {"dd/MM/yyyy", "d/M/yyyy", "dd.MM.yyyy"}) {
    hx::ConfigureServerDates(pattern);
    // Fetched after the setting is changed on each pass, so the expected texts below are formatted
    // with the pattern under test.
    const hx::ServerDates& dates = hx::CurrentServerDates();
    // 2 January is chosen because both numbers can be a month: a swap of day and month would give
    // 1 February and show in the title, where a day such as 31 couldn't be misread.
    const std::string secondOfJanuary = dates.Format(Date::FromYmd(2000, 1, 2));
    page->SetQuery("MV=" + secondOfJanuary);
    Show();
    std::string body = Body();
    EXPECT_TRUE(Contains(body, ">January 2000</FONT>")) << pattern;
    EXPECT_TRUE(Contains(body, "?MV=" + secondOfJanuary + "\"  >2</A>")) << pattern;
    // The next-month arrow keeps the day, so from 2 January it names 2 February.
    const std::string next = dates.Format(Date::FromYmd(2000, 2, 2));
    EXPECT_TRUE(Contains(body, "?MV=" + next + "\"><FONT COLOR=\"#000000\"><B>&nbsp;>")) << pattern;
    // 1 January 2000 is a Saturday, so its row starts with Monday 27 December 1999; this checks a
    // neighbour date across the turn of the year.
    EXPECT_TRUE(Contains(body, "?MV=" + dates.Format(Date::FromYmd(1999, 12, 27)) + "\">"))
        << pattern;

    // Sends the arrow's own date back as the request, the way a click would, to show that what is
    // written is also read correctly.
    page->SetQuery("MV=" + next);
    Show();
    EXPECT_TRUE(Contains(Body(), ">February 2000</FONT>")) << pattern;
  }
}

TEST_F(MonthViewRender, ShowWithoutAPageFailsAndWritesNothing) {
  // Never given a page, in contrast to the view of the fixture, which is bound first and released
  // further down.
  hx::ASPMonthView unbound;
  for (int run = 0; run < 2; ++run) {
    try {
      // The casts give both branches the type void, as the conditional operator needs here; the
      // first pass tries Show, the second ViewSource.
      run == 0 ? (void)unbound.Show() : (void)unbound.ViewSource();
      ADD_FAILURE() << "rendered without a page";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), hx::ErrorCode::ObjectNotSet);
    }
  }
  // ShowToday is off until a page is bound, and the failed renders haven't changed that.
  EXPECT_FALSE(unbound.ShowToday());

  // After OnEndPage the control behaves as if it had never been bound: both ways of rendering
  // throw, and the page it had receives nothing.
  view->OnEndPage();
  EXPECT_THROW(view->Show(), hx::AutomationError);
  EXPECT_THROW(view->ViewSource(), hx::AutomationError);
  EXPECT_TRUE(page->response->writes.empty());
}

// A client chooses MV: a month whose previous or next month lies outside the date range counts
// as no date, so today's month is shown and no client can make the page fail.
TEST_F(MonthViewRender, MonthsAtTheEdgeOfTheRangeShowToday) {
  page->SetQuery("");
  Show();
  // The reference for the loop: each edge date must give exactly this output, not merely the same
  // title.
  const std::string todaysMonth = Body();
  // Dates run from year 100 to year 9999. January 100 has no previous month and December 9999 no
  // next one, so an arrow couldn't be written, whichever day of the month is named.
  for (const char* query : {"MV=1/1/100", "MV=1/15/100", "MV=1/31/100", "MV=12/1/9999",
                            "MV=12/15/9999", "MV=12/31/9999"}) {
    page->SetQuery(query);
    Show();
    EXPECT_EQ(Body(), todaysMonth) << query;
    EXPECT_EQ(view->ViewSource(), todaysMonth) << query;
  }
  // The months just inside render as themselves, their neighbours at the very edge.
  page->SetQuery("MV=2/15/100");
  Show();
  // The title writes the year as 100, while the links pad it to four digits: 1/15/0100.
  EXPECT_TRUE(Contains(Body(), "\">February 100</FONT>")) << Body();
  EXPECT_TRUE(Contains(Body(), "?MV=1/15/0100\"><FONT COLOR=\"#000000\"><B>&nbsp;<"));
  page->SetQuery("MV=11/30/9999");
  Show();
  EXPECT_TRUE(Contains(Body(), "\">November 9999</FONT>")) << Body();
  // The arrow may point at December 9999, although following it would show today's month: the date
  // exists, it just can't be the shown month.
  EXPECT_TRUE(Contains(Body(), "?MV=12/30/9999\"><FONT COLOR=\"#000000\"><B>&nbsp;>"));
}

// Today itself at the edge is the server's clock, not the client: that still fails, before any
// output, whatever MV says.
TEST_F(MonthViewRender, TodayAtTheEdgeOfTheRangeFailsBeforeAnyOutput) {
  for (const Date today : {Date::FromYmd(100, 1, 15), Date::FromYmd(9999, 12, 15)}) {
    // Captures the date by value, because the source stays installed after this pass of the loop
    // and its variable are gone.
    hx::SetTodaySource([today] { return today; });
    // Even an MV that can't be shown, or isn't a date, doesn't change the error, as today's month
    // is no way out here.
    for (const char* query : {"", "MV=1/15/100", "MV=12/31/9999", "MV=x"}) {
      page->SetQuery(query);
      page->response->writes.clear();
      try {
        view->Show();
        ADD_FAILURE() << query << ": rendered";
      } catch (const hx::AutomationError& e) {
        // The date error itself reaches the caller, in contrast to a bad MV, which is replaced by
        // today without an error.
        EXPECT_EQ(e.Code(), hx::ErrorCode::InvalidDate) << query;
      }
      // The failure has to come before the first write; otherwise the page would be left with half
      // a table.
      EXPECT_TRUE(page->response->writes.empty()) << query;
      EXPECT_THROW(view->ViewSource(), hx::AutomationError) << query;
    }
  }
}

TEST_F(MonthViewRender, SizesThatOverflowFailBeforeAnyOutput) {
  // Only subtractions take place, so the upper end can't overflow. INT32_MIN + 65 less 65 is
  // exactly INT32_MIN and still fits, which makes the third row the smallest pair that renders.
  const struct {
    std::int32_t width;
    std::int32_t height;
    bool overflow;
  } cases[] = {
      {INT32_MIN, 0, true},  // Width - 65
      {0, INT32_MIN, true},  // Height - 50
      {INT32_MIN + 65, INT32_MIN + 50, false},
      {INT32_MAX, INT32_MAX, false},
  };
  for (const auto& c : cases) {
    // Both sizes are set each time, so the extreme value of one row doesn't remain for the next.
    view->Width(c.width);
    view->Height(c.height);
    page->response->writes.clear();
    // The rows that render are handled first and leave the loop pass here, so the c.width - 65 in
    // the check is computed only where it fits in 32 bits.
    if (!c.overflow) {
      EXPECT_NO_THROW(view->Show()) << c.width << " " << c.height;
      EXPECT_TRUE(Contains(Body(), "WIDTH=\"" + std::to_string(c.width - 65) + "\""));
      continue;
    }
    try {
      view->Show();
      ADD_FAILURE() << c.width << " " << c.height << ": rendered";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), hx::ErrorCode::Overflow);
    }
    // Neither the width nor the height may fail halfway: both have to be worked out before
    // anything is written.
    EXPECT_TRUE(page->response->writes.empty());
  }
}

TEST_F(MonthViewRender, OnStartPageTurnsShowTodayOnOnlyWhenBindingSucceeds) {
  auto failing = std::make_shared<hx::MemoryContext>();
  // Makes this context fail with ObjectNotSet when the control asks it for the request, so the
  // binding breaks off.
  failing->requestFailure = hx::ErrorCode::ObjectNotSet;
  hx::ASPMonthView other;
  EXPECT_THROW(other.OnStartPage(failing), hx::AutomationError);
  // ShowToday must still be off, so OnStartPage may turn it on only once the page's objects have
  // been obtained.
  EXPECT_FALSE(other.ShowToday());
  // A failed binding doesn't spoil the control: the same object can be bound to a working page
  // afterwards, even one that another control already uses.
  other.OnStartPage(page);
  EXPECT_TRUE(other.ShowToday());
}

}  // namespace
