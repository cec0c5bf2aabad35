// The calendar driven from code: the month VisibleMonth shows when the request names none, and
// the days of the Days collection, in the shown month and in others, classic and accessible.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hx/dispatch.h"
#include "hx/error.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;
using hx::ErrorCode;
using hx::Variant;

// Today is Wednesday 15 September 1999, the page /app/calendar.asp.
class DrivenCalendar : public ::testing::Test {
 protected:
  // The date setting and the today source belong to the process, not to the control, so both are
  // fixed before each test; otherwise expected dates such as 9/15/1999 would depend on the clock.
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
  }
  // Takes the fixed today source out again, so that a test of another fixture in the same process
  // doesn't inherit 15 September 1999.
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  // Renders one request: with an empty mv the query holds no MV at all, which is what lets
  // VisibleMonth take effect. The view is bound again on each call while its properties and days
  // stay, so a test can compare several renders of one control.
  std::string Show(const std::string& mv = "") {
    // The page object is reused, so an MV from an earlier call has to go first.
    page->request->query.clear();
    if (!mv.empty()) page->request->query = {{"MV", mv}};
    view->OnStartPage(page);
    return view->ViewSource();
  }

  // Built by a lambda called on the spot, so the address is in place before a test body runs; the
  // links take their "calendar.asp" from it.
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

// The title cell's text: "March 2024".
std::string Title(const std::string& markup) {
  // WIDTH 115 is the default Width of 180 less 65, and #000000 is the default title colour, so
  // this helper fits only calendars that leave both at their defaults.
  const std::string opening = "WIDTH=\"115\"><B><FONT COLOR=\"#000000\">";
  const std::size_t start = markup.find(opening) + opening.size();
  return markup.substr(start, markup.find("</FONT>", start) - start);
}

// The cell of a day of the shown month, from its <TD to its </TD>.
std::string DayCell(const std::string& markup, int day) {
  // The blank before ">" occurs in the links of the shown month's days; a neighbour month's number
  // stands inside a FONT element and doesn't match. It also keeps day 7 from matching 17 or 27.
  const std::size_t end = markup.find(" >" + std::to_string(day) + "</A></TD>");
  if (end == std::string::npos) return {};
  const std::size_t start = markup.rfind("<TD", end);
  // The 5 is the length of "</TD>", so the closing tag is part of the result.
  return markup.substr(start, markup.find("</TD>", end) + 5 - start);
}

TEST_F(DrivenCalendar, VisibleMonthIsTheMonthWhenTheRequestNamesNone) {
  // The second row shows the arrow's day being cut to the month's length: 31 March 2024 gives 29
  // February. The last row follows others that set a month, so it also shows that Empty clears the
  // earlier value.
  struct {
    const char* name;
    Variant visibleMonth;
    const char* mv;
    const char* title;
    const char* previousArrow;  // the day the arrows carry follows the shown date's
  } cases[] = {
      {"no MV: the visible month", Variant("3/7/2024"), "", "March 2024", "MV=2/7/2024"},
      {"a date as such", Variant(Date::FromYmd(2024, 3, 31)), "", "March 2024", "MV=2/29/2024"},
      {"MV wins", Variant("3/7/2024"), "9/20/1999", "September 1999", "MV=8/20/1999"},
      {"an MV that is no date falls back", Variant("3/7/2024"), "x", "March 2024", "MV=2/7/2024"},
      {"Empty: today's month", Variant(), "", "September 1999", "MV=8/15/1999"},
  };
  for (const auto& c : cases) {
    view->VisibleMonth(c.visibleMonth);
    const std::string markup = Show(c.mv);
    EXPECT_EQ(Title(markup), c.title) << c.name;
    // The arrows carry the day of the shown date, so this tells 7 March from 31 March where the
    // title can't.
    EXPECT_TRUE(Contains(markup, std::string("calendar.asp?") + c.previousArrow)) << c.name;
  }
}

TEST_F(DrivenCalendar, VisibleMonthReadsBackAndRefusesWhatIsNoDay) {
  view->VisibleMonth(Variant("3/7/2024"));
  // Text given to VisibleMonth reads back as the date it names, while Empty stays Empty and isn't
  // replaced by today.
  EXPECT_EQ(view->VisibleMonth().ToDate(), Date::FromYmd(2024, 3, 7));
  view->VisibleMonth(Variant());
  EXPECT_TRUE(view->VisibleMonth().IsEmpty());
  // Returns 0 when nothing is thrown, so a value accepted by mistake fails the comparison with the
  // expected error number.
  const auto failure = [&](const Variant& value) {
    try {
      view->VisibleMonth(value);
    } catch (const hx::AutomationError& error) {
      return error.Number();
    }
    return 0;
  };
  EXPECT_EQ(failure(Variant("someday")), hx::ErrorNumber(ErrorCode::TypeMismatch));
  // A real date, but its next month would be January 10000, which the calendar can't link to;
  // hence InvalidArgument and not the TypeMismatch of text that is no date.
  EXPECT_EQ(failure(Variant("12/15/9999")), hx::ErrorNumber(ErrorCode::InvalidArgument));
  // MinDate and MaxDate bring it into range as they do MV.
  view->VisibleMonth(Variant("3/7/2024"));
  // 7 March lies after this maximum, so the calendar shows the month of 10 January instead.
  view->MaxDate(Variant("1/10/2024"));
  EXPECT_EQ(Title(Show()), "January 2024");
}

TEST_F(DrivenCalendar, DaysOfTheShownPreviousAndAnotherMonth) {
  view->Class("cal");
  // Add returns the new day, so its properties can be set in the same expression.
  view->Days()->Add(Variant("3/7/2024"))->Marked(true);
  const auto february = view->Days()->Add(Variant("2/28/2024"));
  february->Marked(true);
  february->Class("busy");
  // July is neither shown nor a neighbour in the first renders; it matters only in the last check,
  // where MV brings it up.
  view->Days()->Add(Variant(Date::FromYmd(2024, 7, 4)))->Marked(true);
  view->VisibleMonth(Variant("3/1/2024"));

  // The classic marked-day piece differs from another day's only by its blank.
  const std::string march = Show();
  // Today is in 1999, so the blank in "CENTER >" can come only from the Marked day, not from the
  // marking of today.
  EXPECT_EQ(DayCell(march, 7),
            "<TD ALIGN=CENTER ><A CLASS=\"cal\"  HREF=\"calendar.asp?MV=3/7/2024\"  >7</A></TD>");
  EXPECT_EQ(DayCell(march, 8),
            "<TD ALIGN=CENTER><A CLASS=\"cal\"  HREF=\"calendar.asp?MV=3/8/2024\"  >8</A></TD>");
  // 28 February stands in March's first row as February's: it keeps its link to its month.
  EXPECT_TRUE(Contains(march,
                       "<TD CLASS=\"cal\" ALIGN=CENTER><A STYLE=\"text-decoration:none\" "
                       "HREF=\"calendar.asp?MV=2/28/2024\">"));
  // A neighbour month's cell takes nothing from its entry in Days: neither the class nor the mark
  // of 28 February appears here.
  EXPECT_FALSE(Contains(march, "busy"));

  // MV goes before VisibleMonth, so the same control now shows February and the entry applies: its
  // class is appended to the calendar's, giving "cal busy".
  const std::string shownFebruary = Show("2/1/2024");
  EXPECT_EQ(
      DayCell(shownFebruary, 28),
      "<TD ALIGN=CENTER ><A CLASS=\"cal busy\"  HREF=\"calendar.asp?MV=2/28/2024\"  >28</A></TD>");

  view->AccessibleMarkup(true);
  const std::string accessible = Show();
  // Accessible markup puts the class hx-marked on the cell and keeps the blank, so a marked day no
  // longer differs by white space alone.
  EXPECT_EQ(DayCell(accessible, 7),
            "<TD CLASS=\"hx-marked\" ALIGN=CENTER ><A CLASS=\"cal\"  "
            "HREF=\"calendar.asp?MV=3/7/2024\"  >7</A></TD>");
  EXPECT_EQ(DayCell(Show("7/1/2024"), 4),
            "<TD CLASS=\"hx-marked\" ALIGN=CENTER ><A CLASS=\"cal\"  "
            "HREF=\"calendar.asp?MV=7/4/2024\"  >4</A></TD>");
}

TEST_F(DrivenCalendar, ADayWithItsOwnLinkClassAndToolTip) {
  view->RedirectURL("day.asp");
  view->RedirectTarget("main");
  view->QueryString("x=1");
  view->DHTML("onclick=\"go()\"");
  const auto day = view->Days()->Add(Variant("9/7/1999"));
  // A day's own URL replaces the whole address: neither MV nor the QueryString is added to it. The
  // calendar's target and DHTML still apply, as the expected cell shows.
  day->URL("/agenda/1999-09-07");
  day->Class("busy");
  day->ToolTipText("Two meetings");
  const std::string markup = Show();
  EXPECT_EQ(DayCell(markup, 7),
            "<TD ALIGN=CENTER><A CLASS=\"busy\" TARGET=\"main\" HREF=\"/agenda/1999-09-07\" "
            "TITLE=\"Two meetings\" onclick=\"go()\" >7</A></TD>");
  // The other days keep the calendar's link; a day with only a tool tip keeps it too.
  EXPECT_EQ(DayCell(markup, 8),
            "<TD ALIGN=CENTER><A CLASS=\"\" TARGET=\"main\" HREF=\"day.asp?MV=9/8/1999&x=1\" "
            "onclick=\"go()\" >8</A></TD>");
  // An empty URL gives the day the calendar's link again, with its date and x=1, while its class
  // and tool tip remain.
  day->URL("");
  EXPECT_EQ(DayCell(Show(), 7),
            "<TD ALIGN=CENTER><A CLASS=\"busy\" TARGET=\"main\" HREF=\"day.asp?MV=9/7/1999&x=1\" "
            "TITLE=\"Two meetings\" onclick=\"go()\" >7</A></TD>");
}

TEST_F(DrivenCalendar, NoDayOfTheShownMonthWritesTheCalendarAsWithoutDays) {
  const std::string plain = Show("9/20/1999");
  // A new control, because a render writes defaults back into the properties; the two outputs then
  // differ in nothing but the days.
  view = std::make_shared<hx::ASPMonthView>();
  view->Days()->Add(Variant("10/20/1999"))->Marked(true);
  // 31 August does appear in September's first row, yet its URL must not reach that cell; 20
  // October isn't in the grid at all.
  view->Days()->Add(Variant("8/31/1999"))->URL("/august");
  EXPECT_EQ(Show("9/20/1999"), plain);
  view->Days()->Remove(Variant("8/31/1999"));
  // A number is a position, counted from 1. With 31 August removed, one day is left, so position 1
  // is 20 October.
  view->Days()->Remove(Variant(1));
  EXPECT_EQ(view->Days()->Count(), 0);
  EXPECT_EQ(Show("9/20/1999"), plain);
}

TEST_F(DrivenCalendar, DaysAreKeyedByTheirDate) {
  const std::shared_ptr<hx::ASPMonthDays> days = view->Days();
  const auto added = days->Add(Variant("3/7/2024"));
  EXPECT_EQ(days->Item(Variant("03/07/2024")), added) << "read as a date, not compared as text";
  EXPECT_EQ(days->Item(Variant(Date::FromYmd(2024, 3, 7))), added);
  EXPECT_EQ(days->Item(Variant(1)), added);
  EXPECT_EQ(added->Date().ToDate(), Date::FromYmd(2024, 3, 7));
  // Gives the error number of the call, or 0 if it throws nothing.
  const auto failure = [](auto call) {
    try {
      call();
    } catch (const hx::AutomationError& error) {
      return error.Number();
    }
    return 0;
  };
  // Added first as text and now as a date: both name the same day, so the key is already taken.
  EXPECT_EQ(failure([&] { days->Add(Variant(Date::FromYmd(2024, 3, 7))); }),
            hx::ErrorNumber(ErrorCode::DuplicateKey));
  EXPECT_EQ(failure([&] { days->Item(Variant("3/8/2024")); }),
            hx::ErrorNumber(ErrorCode::NotFound));
  // A missing date is NotFound, but a position beyond the count is OutOfRange.
  EXPECT_EQ(failure([&] { days->Item(Variant(2)); }), hx::ErrorNumber(ErrorCode::OutOfRange));
  EXPECT_EQ(failure([&] { days->Add(Variant("no day")); }),
            hx::ErrorNumber(ErrorCode::TypeMismatch));
  // The refused calls, two of them to Add, have left the collection as it was.
  EXPECT_EQ(days->Count(), 1);
}

// What a page script does: everything by name.
TEST_F(DrivenCalendar, DaysByName) {
  const Variant days = hx::Invoke(*view, "Days", hx::InvokeKind::Get, {});
  const Variant date("9/7/1999");
  // Arguments go in as a pointer and a count, so the Variant has to be a named local that lives
  // through the call.
  const Variant day = hx::Invoke(*days.ToObject(), "Add", hx::InvokeKind::Method, {&date, 1});
  const Variant marked(true);
  hx::Invoke(*day.ToObject(), "Marked", hx::InvokeKind::Let, {&marked, 1});
  const Variant tip("Seven");
  hx::Invoke(*day.ToObject(), "ToolTipText", hx::InvokeKind::Let, {&tip, 1});
  const Variant month("9/1/1999");
  hx::Invoke(*view, "VisibleMonth", hx::InvokeKind::Let, {&month, 1});
  // The tool tip stands between the address and the place of the DHTML; with DHTML empty, two
  // blanks remain before ">".
  EXPECT_EQ(DayCell(Show(), 7),
            "<TD ALIGN=CENTER ><A CLASS=\"\"  HREF=\"calendar.asp?MV=9/7/1999\" TITLE=\"Seven\"  "
            ">7</A></TD>");
  EXPECT_EQ(hx::Invoke(*days.ToObject(), "Count", hx::InvokeKind::Get, {}).ToInt32(), 1);
}

}  // namespace
