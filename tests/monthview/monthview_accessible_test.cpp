// The calendar's accessible markup: golden cells for the arrows, the weekday row, today, the
// marked day and the neighbouring months, its colours, and a table of calendars showing that it
// only adds to the classic markup, which AccessibleMarkup False writes.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;
using Pieces = std::vector<std::string>;

// Today is Wednesday 15 September 1999, the page /app/calendar.asp.
class AccessibleCalendar : public ::testing::Test {
 protected:
  // The date setting and today's date are set through free functions, not on the view, so values
  // left by another test would carry over; both are brought to a known state first.
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
  }
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  // Binds the current view, renders, and returns a copy of the pieces, so one result survives the
  // next call. Writes are cleared after binding, which leaves just this render. An empty mv keeps
  // the query as it is: a test that passed a date earlier has to clear the query itself to get
  // today.
  Pieces Show(const std::string& mv = "") {
    if (!mv.empty()) page->request->query = {{"MV", mv}};
    view->OnStartPage(page);
    page->response->writes.clear();
    view->Show();
    return page->response->writes;
  }

  std::shared_ptr<hx::MemoryContext> page = [] {
    auto context = std::make_shared<hx::MemoryContext>();
    context->request->url = "/app/calendar.asp";
    return context;
  }();
  std::shared_ptr<hx::ASPMonthView> view = std::make_shared<hx::ASPMonthView>();
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The arrows keep the 20th, the day of MV, in August and October. The title cell is 115 wide, the
// default 180 less 65, and the grid height is -50, the default 0 less 50. The weekday text turns
// to #767676, about 4.5:1 on white, while the title row keeps #C0C0C0 as background under black
// text.
TEST_F(AccessibleCalendar, TitleAndWeekdayRowWithTheDefaults) {
  view->AccessibleMarkup(true);
  const Pieces pieces = Show("9/20/1999");
  EXPECT_EQ(
      pieces[0],
      "<TABLE WIDTH=\"180\" HEIGHT=\"0\" BORDER=1 CELLPADDING=0 CELLSPACING=0  BORDERCOLOR=#C0C0C0>"
      "<TR><TD><TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 >"
      "<TR BGCOLOR=\"#C0C0C0\">"
      "<TD ALIGN=CENTER WIDTH=30><A CLASS=\"\" HREF=\"calendar.asp?MV=8/20/1999\" "
      "aria-label=\"Previous month, August 1999\"><FONT COLOR=\"#000000\">"
      "<B>&nbsp;<&nbsp;</B></FONT></A></TD>"
      "<TD CLASS=\"\" ALIGN=CENTER WIDTH=\"115\"><B><FONT COLOR=\"#000000\">September 1999"
      "</FONT></B></TD>"
      "<TD ALIGN=CENTER WIDTH=30><A CLASS=\"\" HREF=\"calendar.asp?MV=10/20/1999\" "
      "aria-label=\"Next month, October 1999\"><FONT COLOR=\"#000000\">"
      "<B>&nbsp;>&nbsp;</B></FONT></A></TD></TR></TABLE>"
      "<TABLE BGCOLOR=#FFFFFF WIDTH=100% HEIGHT=\"-50\" BORDER=0 CELLPADDING=0 CELLSPACING=1 >"
      "<TR>"
      // The default TitleBackColor #C0C0C0 would be 1.8:1 on white.
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Monday\"><FONT COLOR=\"#767676\">Mon</FONT></TH>"
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Tuesday\"><FONT COLOR=\"#767676\">Tue</FONT></TH>"
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Wednesday\"><FONT COLOR=\"#767676\">Wed</FONT></TH>"
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Thursday\"><FONT COLOR=\"#767676\">Thu</FONT></TH>"
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Friday\"><FONT COLOR=\"#767676\">Fri</FONT></TH>"
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Saturday\"><FONT COLOR=\"#767676\">Sat</FONT></TH>"
      "<TH CLASS=\"\" ALIGN=CENTER abbr=\"Sunday\"><FONT COLOR=\"#767676\">Sun</FONT></TH>"
      "</TR><TR>");
  // The render defaults written back are the classic ones.
  EXPECT_EQ(view->TitleBackColor(), "#C0C0C0");
  EXPECT_EQ(view->TrailingForeColor(), "#C0C0C0");
  EXPECT_EQ(view->TitleForeColor(), "#000000");
}

TEST_F(AccessibleCalendar, TodayMarkedAndNeighbouringDays) {
  view->AccessibleMarkup(true);
  view->Class("mv");
  const Pieces marked = Show("9/20/1999");
  EXPECT_TRUE(Contains(
      marked[1], R"(<TD CLASS="mv hx-trailing" ALIGN=CENTER><A STYLE="text-decoration:none" )"
                 R"(HREF="calendar.asp?MV=8/31/1999"><FONT COLOR="#767676">31</FONT></A></TD>)"))
      << marked[1];
  // The 15th is today but not the shown day, so its cell has no space before the closing bracket.
  // That space, seen at the 20th below, is the classic mark of the shown day; the new class is
  // added to it.
  EXPECT_TRUE(Contains(marked[1],
                       R"(<TD CLASS="hx-today" aria-current="date" ALIGN=CENTER>)"
                       R"(<A CLASS="mv"  HREF="calendar.asp?MV=9/15/1999"  >15</A></TD>)"));
  EXPECT_TRUE(Contains(marked[1], R"(<TD CLASS="hx-marked" ALIGN=CENTER ><A CLASS="mv"  )"
                                  R"(HREF="calendar.asp?MV=9/20/1999"  >20</A></TD>)"));
  EXPECT_TRUE(Contains(marked[1], R"(<TD ALIGN=CENTER><A CLASS="mv"  )"
                                  R"(HREF="calendar.asp?MV=9/21/1999"  >21</A></TD>)"));
  EXPECT_TRUE(Contains(marked[2], R"(<TD CLASS="mv hx-trailing" ALIGN=CENTER>)"));

  // Without MV today is also the marked day.
  page->request->query.clear();
  // The query was emptied above, so the 15th is now both today and the shown day, and its cell
  // carries both classes, today first.
  const Pieces today = Show();
  EXPECT_TRUE(Contains(today[1],
                       R"(<TD CLASS="hx-today hx-marked" aria-current="date" )"
                       R"(ALIGN=CENTER ><A CLASS="mv"  HREF="calendar.asp?MV=9/15/1999"  >)"));

  // Today among the next month's days of August, and outside a range without a link.
  hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 2); });
  // 2 September lies one day past this limit, so its cell in the August grid loses the link but
  // keeps its classes. It is not marked, because the shown day is 20 August.
  view->MaxDate(Date::FromYmd(1999, 9, 1));
  const Pieces august = Show("8/20/1999");
  EXPECT_TRUE(Contains(august[2], R"(<TD CLASS="mv hx-trailing hx-today" aria-current="date" )"
                                  R"(ALIGN=CENTER><FONT COLOR="#767676">2</FONT></TD>)"))
      << august[2];
}

TEST_F(AccessibleCalendar, ColoursThePageSetStay) {
  view->AccessibleMarkup(true);
  view->TitleBackColor("#1F3F66");
  view->TitleForeColor("#FFFFFF");
  view->MonthBackColor("#EAF3FB");
  view->TrailingForeColor("#9DB4CC");  // too faint, but the page's choice
  const std::string markup = [&] {
    std::string joined;
    for (const std::string& piece : Show()) joined += piece;
    return joined;
  }();
  // The weekday names take the title's background colour as their text colour; TitleForeColor goes
  // to the arrows.
  EXPECT_TRUE(Contains(markup, R"(<FONT COLOR="#1F3F66">Mon</FONT>)"));
  EXPECT_TRUE(Contains(markup, R"(<FONT COLOR="#9DB4CC">31</FONT>)"));
  EXPECT_TRUE(Contains(markup, R"(<FONT COLOR="#FFFFFF"><B>&nbsp;<&nbsp;)"));

  // A dark month background left to the page: the defaults it left empty turn light.
  auto dark = std::make_shared<hx::ASPMonthView>();
  view = dark;
  view->AccessibleMarkup(true);
  // On #202020 the default black of the today row would be about 1.3:1, so it gives way to
  // #878787, about 4.5:1. The default #C0C0C0 already reaches about 9:1, so the weekday names keep
  // it.
  view->MonthBackColor("#202020");
  std::string joined;
  for (const std::string& piece : Show()) joined += piece;
  EXPECT_TRUE(Contains(joined, R"(<FONT COLOR="#C0C0C0">Mon</FONT>)")) << "reads as it is";
  EXPECT_TRUE(Contains(joined, R"(<FONT COLOR="#878787"><B>Today:)")) << joined;
}

TEST_F(AccessibleCalendar, WordsAndFullNamesFromTheDateSetting) {
  hx::CalendarTexts german;
  german.shortWeekdays = {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."};
  german.weekdays = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                     "Freitag", "Samstag",  "Sonntag"};
  german.previousMonth = "Vorheriger Monat";
  // The literal is split because a hex escape takes in all hex digits that follow it: unsplit, the
  // c of "chster" would become part of the second escape.
  german.nextMonth =
      "N\xC3\xA4"
      "chster Monat";
  hx::SetServerDates(hx::ServerDates("dd.MM.yyyy", hx::GermanMonthNames(), german));
  view->AccessibleMarkup(true);
  const Pieces fixed = Show("15.12.1999");
  EXPECT_TRUE(Contains(fixed[0], R"(aria-label="Vorheriger Monat, November 1999")"));
  EXPECT_TRUE(Contains(fixed[0], R"(aria-label="Nächster Monat, Januar 2000")"));
  // The fixed short names keep their English full names.
  EXPECT_TRUE(Contains(fixed[0], R"(abbr="Monday"><FONT COLOR="#767676">Mon<)"));
  // A second render: the defaults written back by the first still count as defaults.
  view->LocalizedLabels(true);
  // TitleBackColor now holds the #C0C0C0 written back by the first render. Taken for the page's
  // own choice, it would appear here in place of #767676.
  const Pieces localized = Show("15.12.1999");
  EXPECT_TRUE(Contains(localized[0], R"(abbr="Montag"><FONT COLOR="#767676">Mo.<)"))
      << localized[0];
  EXPECT_TRUE(Contains(localized[0], R"(abbr="Sonntag"><FONT COLOR="#767676">So.<)"));
}

// What the accessible markup adds, taken out again; colours are compared apart.
std::string WithoutAdditions(std::string markup) {
  // The order counts. The third pattern drops the whole CLASS from a linked day's cell, as the
  // classic cell has none; if the last pattern ran first, an empty CLASS would stay behind and the
  // comparison would fail. What is left for the last two are cells with a classic CLASS: "mv
  // hx-trailing hx-today" shrinks to "mv", and a lone "hx-trailing" to an empty value.
  static const std::pair<std::regex, const char*> additions[] = {
      {std::regex(R"( aria-label="[^"]*")"), ""},
      {std::regex(R"(<TH (CLASS="[^"]*" ALIGN=CENTER) abbr="[^"]*">([^]*?)</TH>)"),
       "<TD $1>$2</TD>"},
      {std::regex(R"(<TD CLASS="hx-[^"]*" (aria-current="date" )?(ALIGN=CENTER ?><A CLASS=))"),
       "<TD $2"},
      {std::regex(R"( aria-current="date")"), ""},
      {std::regex(R"( ?hx-(trailing|today|marked))"), ""},
  };
  for (const auto& [pattern, replacement] : additions) {
    markup = std::regex_replace(markup, pattern, replacement);
  }
  return markup;
}

// Matches any quoted value after COLOR=, so the title row's quoted BGCOLOR is masked too. The
// unquoted BORDERCOLOR and the tables' BGCOLOR are not matched and still have to agree.
std::string WithoutColours(const std::string& markup) {
  static const std::regex colour(R"(COLOR="[^"]*")");
  return std::regex_replace(markup, colour, "COLOR=*");
}

TEST_F(AccessibleCalendar, AddsAttributesOnlyAndFalseWritesTheClassicMarkup) {
  struct Case {
    const char* mv;
    bool showToday;
    const char* cssClass;
    bool colours;
    bool range;
    std::int32_t firstDay;
  };
  const Case cases[] = {
      {"", true, "", false, false, 0},          {"9/20/1999", true, "mv", false, false, 0},
      {"9/20/1999", false, "", true, false, 7}, {"10/3/1999", true, "mv", true, true, 0},
      {"8/20/1999", true, "", false, true, 3},  {"2/1/1999", false, "mv", false, false, 1},
  };
  for (const Case& c : cases) {
    // Builds a new page and control for each call, so defaults written back by one render cannot
    // influence the next.
    const auto render = [&c](int accessible) {
      auto context = std::make_shared<hx::MemoryContext>();
      context->request->url = "/app/calendar.asp";
      if (*c.mv) context->request->query = {{"MV", c.mv}};
      hx::ASPMonthView calendar;
      calendar.OnStartPage(context);
      // Has to follow OnStartPage, which turns ShowToday on and would undo a False set before it.
      calendar.ShowToday(c.showToday);
      calendar.Class(c.cssClass);
      calendar.FirstDayOfWeek(c.firstDay);
      if (c.colours) {
        calendar.TitleBackColor("#2E6B2A");
        calendar.TrailingForeColor("#A8C3A0");
      }
      if (c.range) {
        calendar.MinDate(Date::FromYmd(1999, 8, 25));
        calendar.MaxDate(Date::FromYmd(1999, 10, 2));
      }
      // -1: never set; 0: set True, then False; 1: True.
      if (accessible >= 0) calendar.AccessibleMarkup(true);
      if (accessible == 0) calendar.AccessibleMarkup(false);
      calendar.Show();
      return context->response->writes;
    };
    const Pieces classic = render(-1);
    EXPECT_EQ(render(0), classic) << c.mv;
    Pieces stripped = render(1);
    // Without this check a control that ignored AccessibleMarkup would pass the loop below, since
    // there would be nothing to strip.
    EXPECT_NE(stripped, classic) << c.mv;
    ASSERT_EQ(stripped.size(), classic.size()) << c.mv;
    for (std::size_t k = 0; k < classic.size(); ++k) {
      EXPECT_EQ(WithoutColours(WithoutAdditions(stripped[k])), WithoutColours(classic[k]))
          << c.mv << " piece " << k;
    }
  }
}

}  // namespace
