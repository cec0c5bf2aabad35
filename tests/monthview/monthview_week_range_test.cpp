// The added members through libhxmont: at their defaults every piece is the classic markup; the
// first day of the week and the server's weekday names in the weekday row; MinDate and MaxDate
// leaving days, arrows and the today link without links.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hx/error.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;
using hx::Variant;

// German words, Sunday first in the week, with the default pattern and names: what a host's
// locale adds to the setting, and what the defaults must not show.
hx::CalendarTexts GermanTexts() {
  return {
      .shortWeekdays = {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."},
      .weekdays = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
      .today = "Heute",
      .previousMonth = "Letzten Monat",
      .nextMonth =
          "N\xC3\xA4"
          "chsten Monat",
      .firstDayOfWeek = 7};
}

// Today is Wednesday 15 September 1999, the page /app/calendar.asp.
class MonthViewAdditions : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
  }
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  struct Bound {
    std::shared_ptr<hx::MemoryContext> page = std::make_shared<hx::MemoryContext>();
    std::shared_ptr<hx::ASPMonthView> view = std::make_shared<hx::ASPMonthView>();
  };
  static Bound Bind(const std::string& query = "") {
    Bound b;
    b.page->request->url = "/app/calendar.asp";
    if (!query.empty()) b.page->SetQuery(query);
    b.view->OnStartPage(b.page);
    return b;
  }
  static std::vector<std::string> Show(Bound& b) {
    b.page->response->writes.clear();
    b.view->Show();
    EXPECT_EQ(b.page->response->writes.size(), 3u);
    return b.page->response->writes;
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The weekday row as written for the default Class and TitleBackColor.
std::string WeekdayRow(const std::vector<std::string>& names) {
  std::string row = "<TR>";
  for (const auto& name : names) {
    row += "<TD CLASS=\"\" ALIGN=CENTER><FONT COLOR=\"#C0C0C0\">" + name + "</FONT></TD>";
  }
  return row + "</TR>";
}

TEST_F(MonthViewAdditions, AtTheirDefaultsEveryPieceIsTheClassicMarkup) {
  for (const char* query : {"", "MV=2/10/1999", "MV=1/1/2000", "MV=9/3/1999"}) {
    for (const bool showToday : {true, false}) {
      hx::SetServerDates(hx::ServerDates());
      Bound classic = Bind(query);
      classic.view->ShowToday(showToday);
      const auto expected = Show(classic);

      // A setting with another language's words and week changes nothing while the page does
      // not ask for them.
      hx::SetServerDates(hx::ServerDates("M/d/yyyy", hx::EnglishMonthNames(), GermanTexts()));
      Bound explicitDefaults = Bind(query);
      explicitDefaults.view->ShowToday(showToday);
      explicitDefaults.view->LocalizedLabels(false);
      explicitDefaults.view->FirstDayOfWeek(0);
      explicitDefaults.view->MinDate(Variant());
      explicitDefaults.view->MaxDate(Variant());
      EXPECT_EQ(Show(explicitDefaults), expected) << query;
      explicitDefaults.view->FirstDayOfWeek(1);
      EXPECT_EQ(Show(explicitDefaults), expected) << query;

      // The default setting's own week starts on Monday too.
      hx::SetServerDates(hx::ServerDates());
      Bound localeWeek = Bind(query);
      localeWeek.view->ShowToday(showToday);
      localeWeek.view->FirstDayOfWeek(8);
      EXPECT_EQ(Show(localeWeek), expected) << query;
      localeWeek.view->LocalizedLabels(true);
      EXPECT_EQ(Show(localeWeek), expected) << query;
    }
  }
}

TEST_F(MonthViewAdditions, WeekdayRowStartsWithTheFirstDayOfWeek) {
  hx::SetServerDates(hx::ServerDates("M/d/yyyy", hx::EnglishMonthNames(), GermanTexts()));
  const struct {
    int firstDayOfWeek;
    bool localized;
    std::vector<std::string> row;
  } cases[] = {
      {0, false, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
      {7, false, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
      {3, false, {"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"}},
      {8, false, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},  // the setting's Sunday
      {0, true, {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."}},
      {8, true, {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."}},
      {6, true, {"Sa.", "So.", "Mo.", "Di.", "Mi.", "Do.", "Fr."}},
  };
  for (const auto& c : cases) {
    Bound b = Bind();
    b.view->FirstDayOfWeek(c.firstDayOfWeek);
    b.view->LocalizedLabels(c.localized);
    const auto writes = Show(b);
    EXPECT_TRUE(Contains(writes[0], WeekdayRow(c.row) + "<TR>"))
        << c.firstDayOfWeek << " " << c.localized << "\n"
        << writes[0];
  }
}

// September 1999 from Sunday: 29, 30, 31 August before the Wednesday the 1st, the rows breaking
// after each Saturday, and October's 1 and 2 closing the last row.
TEST_F(MonthViewAdditions, SundayFirstWeekRows) {
  Bound b = Bind();
  b.view->FirstDayOfWeek(7);
  const auto writes = Show(b);
  EXPECT_EQ(writes[1].rfind("<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
                            "HREF=\"calendar.asp?MV=8/29/1999\">",
                            0),
            0u);
  EXPECT_EQ(Count(writes[1], "<TD CLASS=\"\" ALIGN=CENTER><A STYLE"), 3u);
  EXPECT_TRUE(Contains(writes[1],
                       "MV=9/4/1999\"  >4</A></TD></TR><TR><TD ALIGN=CENTER><A "
                       "CLASS=\"\"  HREF=\"calendar.asp?MV=9/5/1999\"  >5</A>"));
  EXPECT_EQ(Count(writes[0] + writes[1] + writes[2], "<TR>"), 3u + 5u);  // outer, title, header
  EXPECT_EQ(writes[2].rfind("<TD CLASS=\"\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
                            "HREF=\"calendar.asp?MV=10/1/1999\">",
                            0),
            0u);
  EXPECT_TRUE(Contains(writes[2], ">2</FONT></A></TD></TR></TABLE>"));
  EXPECT_EQ(Count(writes[2], "<A STYLE"), 3u);  // 1 and 2 October, and the today link
}

TEST_F(MonthViewAdditions, LocalizedTodayLabel) {
  hx::SetServerDates(hx::ServerDates("dd.MM.yyyy", hx::GermanMonthNames(), GermanTexts()));
  Bound b = Bind();
  b.view->LocalizedLabels(true);
  EXPECT_TRUE(Contains(Show(b)[2], "<B>Heute:&nbsp;15.09.1999&nbsp;</B>"));
  b.view->LocalizedLabels(false);
  EXPECT_TRUE(Contains(Show(b)[2], "<B>Today:&nbsp;15.09.1999&nbsp;</B>"));
}

TEST_F(MonthViewAdditions, DaysOutsideTheRangeAreWrittenWithoutLinks) {
  Bound b = Bind();
  b.view->Class("mv");
  b.view->TrailingForeColor("#999999");
  b.view->MinDate(Variant("9/10/1999"));
  b.view->MaxDate(Variant(Date::FromYmd(1999, 9, 20)));
  const auto writes = Show(b);
  // Neither August nor October has a day to pick: both arrows are empty cells.
  EXPECT_TRUE(Contains(writes[0],
                       "<TR BGCOLOR=\"#C0C0C0\"><TD ALIGN=CENTER WIDTH=30>&nbsp;</TD><TD "
                       "CLASS=\"mv\" ALIGN=CENTER WIDTH=\"115\"><B><FONT "
                       "COLOR=\"#000000\">September 1999</FONT></B></TD><TD ALIGN=CENTER "
                       "WIDTH=30>&nbsp;</TD></TR>"));
  EXPECT_EQ(writes[1].rfind("<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">30</FONT></TD>"
                            "<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">31</FONT></TD>"
                            "<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">1</FONT></TD>",
                            0),
            0u);
  EXPECT_TRUE(Contains(writes[1],
                       "<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">9</FONT></TD>"
                       "<TD ALIGN=CENTER><A CLASS=\"mv\"  HREF=\"calendar.asp?MV=9/10/1999\"  "
                       ">10</A></TD>"));
  EXPECT_TRUE(Contains(writes[1],
                       "<TD ALIGN=CENTER><A CLASS=\"mv\"  HREF=\"calendar.asp?MV=9/20/1999\"  "
                       ">20</A></TD>"
                       "<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">21</FONT></TD>"));
  EXPECT_EQ(Count(writes[1], "<A "), 11u);  // 10 to 20 September
  EXPECT_TRUE(Contains(writes[1],
                       "<TD ALIGN=CENTER ><A CLASS=\"mv\"  HREF=\"calendar.asp?MV=9/"
                       "15/1999\"  >15</A></TD>"));
  EXPECT_EQ(writes[2].rfind("<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">1</FONT></TD>"
                            "<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">2</FONT></TD>"
                            "<TD CLASS=\"mv\" ALIGN=CENTER><FONT COLOR=\"#999999\">3</FONT></TD>"
                            "</TR></TABLE>",
                            0),
            0u);
  // Today lies in the range: its link stays.
  EXPECT_TRUE(Contains(writes[2],
                       "<A STYLE=\"text-decoration:none\" HREF=\"calendar.asp?MV=9/15/"
                       "1999\"><FONT COLOR=\"#000000\"><B>Today:"));
}

// Today before MinDate: the calendar opens on MinDate, which is then the marked day; the today
// row keeps its text without the link, and the previous month offers nothing.
TEST_F(MonthViewAdditions, TodayBeforeMinDateShowsMinDate) {
  Bound b = Bind();
  b.view->MinDate(Variant("9/30/1999"));
  const auto writes = Show(b);
  EXPECT_TRUE(Contains(writes[0], "<TR BGCOLOR=\"#C0C0C0\"><TD ALIGN=CENTER WIDTH=30>&nbsp;</TD>"));
  EXPECT_TRUE(Contains(writes[0], "HREF=\"calendar.asp?MV=10/30/1999\""));
  EXPECT_TRUE(Contains(writes[1],
                       "<TD ALIGN=CENTER ><A CLASS=\"\"  "
                       "HREF=\"calendar.asp?MV=9/30/1999\"  >30</A></TD>"));
  EXPECT_EQ(Count(writes[1], "<TD ALIGN=CENTER ><A"), 1u);
  EXPECT_TRUE(Contains(writes[2], "HREF=\"calendar.asp?MV=10/3/1999\"><FONT COLOR=\"#C0C0C0\">3"));
  EXPECT_TRUE(Contains(writes[2],
                       "<TR><TD CLASS=\"\" ALIGN=RIGHT><FONT COLOR=\"#000000\"><B>Today:&nbsp;"
                       "9/15/1999&nbsp;</B></FONT></TD></TR></TABLE></TD></TR></TABLE>"));
}

// An MV after MaxDate shows MaxDate's month and day; the next month offers nothing.
TEST_F(MonthViewAdditions, MVAfterMaxDateShowsMaxDate) {
  Bound b = Bind("MV=3/1/2000");
  b.view->MaxDate(Variant("12/5/1999"));
  const auto writes = Show(b);
  EXPECT_TRUE(Contains(writes[0], ">December 1999</FONT>"));
  EXPECT_TRUE(Contains(writes[0], "HREF=\"calendar.asp?MV=11/5/1999\""));
  EXPECT_TRUE(Contains(writes[0], "1999</FONT></B></TD><TD ALIGN=CENTER WIDTH=30>&nbsp;</TD>"));
  EXPECT_EQ(Count(writes[1], "<TD ALIGN=CENTER ><A"), 0u);  // not today's month
  EXPECT_TRUE(Contains(writes[1],
                       "MV=12/5/1999\"  >5</A></TD></TR><TR><TD CLASS=\"\" ALIGN=CENTER><FONT "
                       "COLOR=\"#C0C0C0\">6</FONT></TD>"));
  EXPECT_TRUE(Contains(writes[2], "HREF=\"calendar.asp?MV=9/15/1999\"><FONT COLOR=\"#000000\">"));
}

TEST_F(MonthViewAdditions, RangeEndsTakeDatesAndServerTextsOnly) {
  hx::SetServerDates(hx::ServerDates("dd.MM.yyyy", hx::GermanMonthNames()));
  hx::ASPMonthView view;
  EXPECT_TRUE(view.MinDate().IsEmpty());
  view.MinDate(Variant("10.09.1999"));
  EXPECT_EQ(view.MinDate().ToDate(), Date::FromYmd(1999, 9, 10));
  EXPECT_EQ(view.MinDate().Type(), hx::VarType::Date);
  view.MinDate(Variant("1.2.100"));                    // the earliest
  view.MaxDate(Variant(Date::FromYmd(9999, 11, 30)));  // the latest
  view.MinDate(Variant());
  EXPECT_TRUE(view.MinDate().IsEmpty());

  const struct {
    Variant value;
    std::int32_t number;
  } refused[] = {
      {Variant(5), 13},
      {Variant(36000.0), 13},
      {Variant(true), 13},
      {Variant::Null(), 13},
      {Variant("soon"), 13},
      {Variant("31.01.100"), 5},
      {Variant(Date::FromYmd(9999, 12, 1)), 5},
      {Variant(Date::FromYmd(100, 1, 31)), 5},
  };
  for (const auto& r : refused) {
    for (const bool min : {true, false}) {
      try {
        min ? view.MinDate(r.value) : view.MaxDate(r.value);
        ADD_FAILURE() << r.value.ToText() << " taken";
      } catch (const hx::AutomationError& e) {
        EXPECT_EQ(e.Number(), r.number) << r.value.ToText();
      }
    }
  }
  EXPECT_TRUE(view.MinDate().IsEmpty());
  EXPECT_EQ(view.MaxDate().ToDate(), Date::FromYmd(9999, 11, 30));

  // A MinDate after the MaxDate is refused from either side, and the old value stays.
  view.MaxDate(Variant("10.09.1999"));
  view.MinDate(Variant("10.09.1999"));  // one day is a range
  for (const bool min : {true, false}) {
    try {
      min ? view.MinDate(Variant("11.09.1999")) : view.MaxDate(Variant("09.09.1999"));
      ADD_FAILURE() << "inverted range taken";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Number(), 5);
    }
  }
  EXPECT_EQ(view.MinDate().ToDate(), Date::FromYmd(1999, 9, 10));
  EXPECT_EQ(view.MaxDate().ToDate(), Date::FromYmd(1999, 9, 10));
}

TEST_F(MonthViewAdditions, FirstDayOfWeekOutsideZeroToEightIsRefused) {
  hx::ASPMonthView view;
  for (const int value : {-1, 9, 100}) {
    try {
      view.FirstDayOfWeek(value);
      ADD_FAILURE() << value << " taken";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Number(), 5) << value;
    }
  }
  EXPECT_EQ(view.FirstDayOfWeek(), 0);
  view.FirstDayOfWeek(8);
  EXPECT_EQ(view.FirstDayOfWeek(), 8);
}

}  // namespace
