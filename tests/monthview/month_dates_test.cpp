// The MonthView's date handling and its month grid, as plain data.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hx/error.h"
#include "hx/variant.h"
#include "month_dates.h"
#include "month_grid.h"

namespace {

using hx::Date;
using hx::ServerDates;
using hx::monthview::CellKind;
using hx::monthview::DayCell;
using hx::monthview::MonthGrid;

const ServerDates kDefault;
const ServerDates kGerman("dd.MM.yyyy", hx::GermanMonthNames());

TEST(MonthDates, DaysInMonth) {
  const struct {
    int month, year, days;
  } cases[] = {
      {1, 1999, 31},  {2, 1999, 28}, {2, 1900, 28}, {2, 2000, 29},  {2, 2004, 29},
      {2, 2100, 28},  {3, 2000, 31}, {4, 2000, 30}, {6, 2000, 30},  {9, 2000, 30},
      {11, 2000, 30}, {7, 2000, 31}, {8, 2000, 31}, {12, 9999, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hx::monthview::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  }
}

TEST(MonthDates, FirstWeekdayCountsFromMonday) {
  const struct {
    int month, year, weekday;
  } cases[] = {
      {2, 1999, 1},  // Monday
      {3, 2021, 1},  // Monday
      {9, 1999, 3},  // Wednesday
      {1, 2000, 6},  // Saturday
      {8, 1999, 7},  // Sunday
      {2, 2004, 7},  // Sunday
      {1, 100, 5},   // Friday, the range's first day
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hx::monthview::FirstWeekdayOfMonth(c.month, c.year), c.weekday)
        << c.month << "/" << c.year;
  }
}

// Every day of the date range, counted one by one from 1 January 100 (a Friday, serial -657434):
// a wrong leap year anywhere (100, 200, 300, 1900, 2000, ...) shifts every later day.
TEST(MonthDates, EveryDayOfTheRangeCountedOneByOne) {
  const auto february = [](int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0) ? 29 : 28;
  };
  const int lengths[] = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::int32_t serial = -657434;
  int fromSunday = 6;
  for (int year = 100; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = month == 2 ? february(year) : lengths[month - 1];
      ASSERT_EQ(hx::monthview::DaysInMonth(month, year), days) << month << "/" << year;
      ASSERT_EQ(hx::monthview::FirstWeekdayOfMonth(month, year), (fromSunday + 5) % 7 + 1)
          << month << "/" << year;
      ASSERT_EQ(hx::Variant(static_cast<double>(serial)).ToDate(), Date::FromYmd(year, month, 1));
      ASSERT_FALSE(Date::IsValid(year, month, days + 1)) << month << "/" << year;
      ASSERT_FALSE(Date::IsValid(year, month, days + 256)) << month << "/" << year;
      for (int day = 1; day <= days; ++day, ++serial, fromSunday = fromSunday % 7 + 1) {
        const Date date{serial};
        ASSERT_EQ(Date::FromYmd(year, month, day).serial, serial)
            << month << "/" << day << "/" << year;
        ASSERT_EQ(date.Year(), year) << serial;
        ASSERT_EQ(date.Month(), month) << serial;
        ASSERT_EQ(date.Day(), day) << serial;
        ASSERT_EQ(date.WeekdayFromSunday(), fromSunday) << serial;
      }
    }
  }
  EXPECT_EQ(serial - 1, 2958465);  // 31 December 9999
}

TEST(MonthDates, NeighbouringMonthTextsAreCutToTheMonthAndCrossYears) {
  const struct {
    const ServerDates& dates;
    Date date;
    int day;
    const char* previous;
    const char* next;
  } cases[] = {
      {kDefault, Date::FromYmd(2000, 3, 31), 0, "2/29/2000", "4/30/2000"},
      {kDefault, Date::FromYmd(1999, 3, 31), 0, "2/28/1999", "4/30/1999"},
      {kDefault, Date::FromYmd(1900, 3, 30), 0, "2/28/1900", "4/30/1900"},
      {kDefault, Date::FromYmd(2004, 3, 29), 0, "2/29/2004", "4/29/2004"},
      {kDefault, Date::FromYmd(2000, 1, 15), 0, "12/15/1999", "2/15/2000"},
      {kDefault, Date::FromYmd(1999, 12, 31), 0, "11/30/1999", "1/31/2000"},
      {kDefault, Date::FromYmd(2000, 1, 31), 0, "12/31/1999", "2/29/2000"},
      {kDefault, Date::FromYmd(2029, 12, 1), 0, "11/1/2029", "1/1/2030"},
      // A given day replaces the date's own day.
      {kDefault, Date::FromYmd(1999, 9, 15), 30, "8/30/1999", "10/30/1999"},
      {kDefault, Date::FromYmd(1999, 9, 15), 31, "8/31/1999", "10/31/1999"},
      {kDefault, Date::FromYmd(1999, 9, 15), 1, "8/1/1999", "10/1/1999"},
      // Day first with four-digit years names the very day built.
      {kGerman, Date::FromYmd(2000, 3, 31), 0, "29.02.2000", "30.04.2000"},
      {kGerman, Date::FromYmd(2000, 1, 2), 0, "02.12.1999", "02.02.2000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hx::monthview::PreviousMonthDateText(c.dates, c.date, c.day), c.previous)
        << c.dates.Format(c.date) << " " << c.day;
    EXPECT_EQ(hx::monthview::NextMonthDateText(c.dates, c.date, c.day), c.next)
        << c.dates.Format(c.date) << " " << c.day;
  }
}

TEST(MonthDates, NeighbouringMonthsBeyondTheRangeFail) {
  EXPECT_EQ(hx::monthview::PreviousMonthDateText(kDefault, Date::FromYmd(9999, 12, 31), 0),
            "11/30/9999");
  EXPECT_EQ(hx::monthview::NextMonthDateText(kDefault, Date::FromYmd(100, 1, 1), 0), "2/1/0100");
  try {
    hx::monthview::NextMonthDateText(kDefault, Date::FromYmd(9999, 12, 1), 0);
    ADD_FAILURE() << "January 10000 built";
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::InvalidDate);
  }
  EXPECT_THROW(hx::monthview::PreviousMonthDateText(kDefault, Date::FromYmd(100, 1, 31), 0),
               hx::AutomationError);
}

TEST(MonthDates, ShownDateIsTheParsedValueOrToday) {
  const Date today = Date::FromYmd(1999, 9, 15);
  EXPECT_EQ(hx::monthview::ShownDate(kDefault, "3/31/2000", today), Date::FromYmd(2000, 3, 31));
  EXPECT_EQ(hx::monthview::ShownDate(kGerman, "02.03.2000", today), Date::FromYmd(2000, 3, 2));
  for (const char* notADate : {"", "x", "13/13/2000", "2/30/2000", "\"><script>"}) {
    EXPECT_EQ(hx::monthview::ShownDate(kDefault, notADate, today), today) << notADate;
  }
}

// A month whose neighbour lies outside the date range counts as no date; the months just
// inside stand.
TEST(MonthDates, ShownDateRefusesTheMonthsAtTheEdgeOfTheRange) {
  const Date today = Date::FromYmd(1999, 9, 15);
  for (const char* edge : {"1/1/100", "1/31/100", "12/1/9999", "12/31/9999"}) {
    EXPECT_EQ(hx::monthview::ShownDate(kDefault, edge, today), today) << edge;
  }
  EXPECT_EQ(hx::monthview::ShownDate(kDefault, "2/1/100", today), Date::FromYmd(100, 2, 1));
  EXPECT_EQ(hx::monthview::ShownDate(kDefault, "11/30/9999", today), Date::FromYmd(9999, 11, 30));
  EXPECT_EQ(hx::monthview::ShownDate(kGerman, "31.12.9999", today), today);
}

// The grid in a compact form: "p" previous month, "-" shown month, "n" next month, one letter
// per cell, week rows separated by "|".
std::string Layout(const MonthGrid& grid) {
  std::string layout;
  for (std::size_t k = 0; k < grid.cells.size(); ++k) {
    if (k > 0 && k % 7 == 0) layout += '|';
    const CellKind kind = grid.cells[k].kind;
    layout += kind == CellKind::PreviousMonth ? 'p' : kind == CellKind::ShownMonth ? '-' : 'n';
  }
  return layout;
}

TEST(MonthGrid, WeekRowsAsTheMonthNeeds) {
  const Date today = Date::FromYmd(1999, 9, 15);
  const struct {
    Date shown;
    const char* layout;
    int firstDay;  // day number of the first cell
    int lastDay;   // day number of the last cell
  } cases[] = {
      // February 1999 begins on a Monday and has four rows, no neighbouring days.
      {Date::FromYmd(1999, 2, 10), "-------|-------|-------|-------", 1, 28},
      // Begins on a Monday, ends on a Wednesday.
      {Date::FromYmd(2021, 3, 1), "-------|-------|-------|-------|---nnnn", 1, 4},
      // Ends on a Sunday: no next-month cells.
      {Date::FromYmd(2004, 2, 1), "pppppp-|-------|-------|-------|-------", 26, 29},
      // 31 days beginning on a Saturday or a Sunday: six rows.
      {Date::FromYmd(2000, 1, 1), "ppppp--|-------|-------|-------|-------|-nnnnnn", 27, 6},
      {Date::FromYmd(1999, 8, 1), "pppppp-|-------|-------|-------|-------|--nnnnn", 26, 5},
      {Date::FromYmd(1999, 9, 15), "pp-----|-------|-------|-------|----nnn", 30, 3},
  };
  for (const auto& c : cases) {
    const MonthGrid grid = hx::monthview::ComputeMonthGrid(kDefault, c.shown, today, true);
    EXPECT_EQ(Layout(grid), c.layout) << kDefault.Format(c.shown);
    EXPECT_EQ(grid.cells.front().day, c.firstDay) << kDefault.Format(c.shown);
    EXPECT_EQ(grid.cells.back().day, c.lastDay) << kDefault.Format(c.shown);
  }
}

TEST(MonthGrid, CellsCarryTheirDatesAndTheArrowsTheShownDay) {
  const MonthGrid grid = hx::monthview::ComputeMonthGrid(kDefault, Date::FromYmd(2000, 3, 31),
                                                         Date::FromYmd(1999, 9, 15), true);
  EXPECT_EQ(grid.month, 3);
  EXPECT_EQ(grid.year, 2000);
  EXPECT_EQ(grid.monthName, "March");
  EXPECT_EQ(grid.previousMonthText, "2/29/2000");
  EXPECT_EQ(grid.nextMonthText, "4/30/2000");
  EXPECT_EQ(grid.todayText, "9/15/1999");
  // 1 March 2000 is a Wednesday: 28 and 29 February before it, 1 and 2 April after the 31st.
  const std::vector<DayCell> expected_start = {
      {CellKind::PreviousMonth, 28, "2/28/2000"},
      {CellKind::PreviousMonth, 29, "2/29/2000"},
      {CellKind::ShownMonth, 1, "3/1/2000"},
      {CellKind::ShownMonth, 2, "3/2/2000"},
  };
  EXPECT_EQ(std::vector<DayCell>(grid.cells.begin(), grid.cells.begin() + 4), expected_start);
  const std::vector<DayCell> expected_end = {
      {CellKind::ShownMonth, 31, "3/31/2000"},
      {CellKind::NextMonth, 1, "4/1/2000"},
      {CellKind::NextMonth, 2, "4/2/2000"},
  };
  EXPECT_EQ(std::vector<DayCell>(grid.cells.end() - 3, grid.cells.end()), expected_end);

  // Day first: each cell names its own day, not the one with day and month exchanged.
  const MonthGrid german = hx::monthview::ComputeMonthGrid(kGerman, Date::FromYmd(2000, 1, 2),
                                                           Date::FromYmd(1999, 9, 15), true);
  EXPECT_EQ(german.monthName, "Januar");
  EXPECT_EQ(german.cells[5], (DayCell{CellKind::ShownMonth, 1, "01.01.2000"}));
  EXPECT_EQ(german.cells[6], (DayCell{CellKind::ShownMonth, 2, "02.01.2000"}));
  EXPECT_EQ(german.cells[17], (DayCell{CellKind::ShownMonth, 13, "13.01.2000"}));
}

// Every cell's link text is the setting's text of the cell's own date, and the arrows' the texts
// PreviousMonthDateText and NextMonthDateText give, for each field order, with and without
// padding, in months and years whose numbers look like a day's (October, 2020, 120).
TEST(MonthGrid, CellDateTextsAreTheSettingsTextsOfTheirDays) {
  const char* patterns[] = {"M/d/yyyy", "d.M.yyyy",   "dd.MM.yyyy", "yyyy-MM-dd",
                            "yyyy/M/d", "MM-dd-yyyy", "dd/MM/yyyy", "d-M-yyyy"};
  const Date shown[] = {Date::FromYmd(2020, 10, 20), Date::FromYmd(2020, 1, 2),
                        Date::FromYmd(2019, 12, 31), Date::FromYmd(120, 2, 20),
                        Date::FromYmd(2021, 3, 31),  Date::FromYmd(2021, 1, 30),
                        Date::FromYmd(2000, 2, 29),  Date::FromYmd(9999, 11, 30)};
  for (const char* pattern : patterns) {
    const ServerDates dates(pattern, hx::EnglishMonthNames());
    for (const Date date : shown) {
      const MonthGrid grid = hx::monthview::ComputeMonthGrid(dates, date, date, true);
      EXPECT_EQ(grid.previousMonthText, hx::monthview::PreviousMonthDateText(dates, date, 0))
          << pattern << " " << dates.Format(date);
      EXPECT_EQ(grid.nextMonthText, hx::monthview::NextMonthDateText(dates, date, 0))
          << pattern << " " << dates.Format(date);
      for (const DayCell& cell : grid.cells) {
        const auto [month, year] = cell.kind == CellKind::PreviousMonth
                                       ? hx::monthview::PreviousMonth(grid.month, grid.year)
                                   : cell.kind == CellKind::NextMonth
                                       ? hx::monthview::NextMonth(grid.month, grid.year)
                                       : hx::monthview::MonthOfYear{grid.month, grid.year};
        ASSERT_EQ(cell.dateText, dates.Format(Date::FromYmd(year, month, cell.day)))
            << pattern << " " << dates.Format(date);
      }
    }
  }
}

// The title and the neighbouring months' names follow the setting's year-month pattern, across
// the turn of the year.
TEST(MonthGrid, TitlesFollowTheYearMonthPattern) {
  const MonthGrid plain = hx::monthview::ComputeMonthGrid(kDefault, Date::FromYmd(2027, 1, 5),
                                                          Date::FromYmd(2027, 1, 5), true);
  EXPECT_EQ(plain.title, "January 2027");
  EXPECT_EQ(plain.previousMonthTitle, "December 2026");
  hx::CalendarTexts texts;
  texts.yearMonthPattern = "y年M月";
  const hx::ServerDates japanese("yyyy/MM/dd", hx::EnglishMonthNames(), texts);
  const MonthGrid grid = hx::monthview::ComputeMonthGrid(japanese, Date::FromYmd(2027, 1, 5),
                                                         Date::FromYmd(2027, 1, 5), true);
  EXPECT_EQ(grid.title, "2027年1月");
  EXPECT_EQ(grid.previousMonthTitle, "2026年12月");
  EXPECT_EQ(grid.nextMonthTitle, "2027年2月");
}

TEST(MonthGrid, MarkedDay) {
  const Date today = Date::FromYmd(1999, 9, 15);
  const struct {
    Date shown;
    bool showToday;
    int marked;  // 0: none
  } cases[] = {
      {today, true, 15},                       // no MV: today
      {Date::FromYmd(1999, 9, 3), true, 3},    // MV in the current month
      {Date::FromYmd(1999, 10, 15), true, 0},  // another month
      {Date::FromYmd(2000, 9, 15), true, 0},   // the same month of another year
      {today, false, 0},                       // ShowToday off
      {Date::FromYmd(1999, 9, 3), false, 0},
  };
  for (const auto& c : cases) {
    const MonthGrid grid = hx::monthview::ComputeMonthGrid(kDefault, c.shown, today, c.showToday);
    int marked = 0;
    int count = 0;
    for (const DayCell& cell : grid.cells) {
      if (!cell.marked) continue;
      marked = cell.day;
      ++count;
      EXPECT_EQ(cell.kind, CellKind::ShownMonth);
    }
    EXPECT_LE(count, 1);
    EXPECT_EQ(marked, c.marked) << kDefault.Format(c.shown) << " " << c.showToday;
  }
}

// Every first day of the week, across the year's end, leap Februaries, four- and six-row months
// and months that start on the first day itself. The expectations come from an independent
// calendar (day 1's column, the whole layout, the first and the last cell's date).
TEST(MonthGrid, FirstDayOfWeekPlacesDayOneAndKeepsTheRowsWhole) {
  const Date today = Date::FromYmd(1999, 9, 15);
  const struct {
    int month, year;
    int firstDayOfWeek;  // 1 = Monday .. 7 = Sunday
    int column;          // of day 1
    const char* layout;
    const char* firstCell;
    const char* lastCell;
  } cases[] = {
      // February 1999 starts on a Monday; February 2015 on a Sunday: four rows when the week
      // starts that day, five otherwise.
      {2, 1999, 1, 1, "-------|-------|-------|-------", "2/1/1999", "2/28/1999"},
      {2, 1999, 7, 2, "p------|-------|-------|-------|-nnnnnn", "1/31/1999", "3/6/1999"},
      {2, 2015, 7, 1, "-------|-------|-------|-------", "2/1/2015", "2/28/2015"},
      {2, 2015, 1, 7, "pppppp-|-------|-------|-------|------n", "1/26/2015", "3/1/2015"},
      // Leap Februaries: 2000 starts on a Tuesday, 2024 on a Thursday.
      {2, 2000, 2, 1, "-------|-------|-------|-------|-nnnnnn", "2/1/2000", "3/6/2000"},
      {2, 2000, 7, 3, "pp-----|-------|-------|-------|---nnnn", "1/30/2000", "3/4/2000"},
      {2, 2024, 4, 1, "-------|-------|-------|-------|-nnnnnn", "2/1/2024", "3/6/2024"},
      {2, 2024, 1, 4, "ppp----|-------|-------|-------|----nnn", "1/29/2024", "3/3/2024"},
      // January 2000 starts on a Saturday: six rows from Sunday or Monday, the previous days in
      // December 1999.
      {1, 2000, 6, 1, "-------|-------|-------|-------|---nnnn", "1/1/2000", "2/4/2000"},
      {1, 2000, 7, 7, "pppppp-|-------|-------|-------|-------|--nnnnn", "12/26/1999", "2/5/2000"},
      {1, 2000, 1, 6, "ppppp--|-------|-------|-------|-------|-nnnnnn", "12/27/1999", "2/6/2000"},
      {1, 2000, 5, 2, "p------|-------|-------|-------|----nnn", "12/31/1999", "2/3/2000"},
      // September 2002, 30 days from a Sunday: six rows from Monday.
      {9, 2002, 7, 1, "-------|-------|-------|-------|--nnnnn", "9/1/2002", "10/5/2002"},
      {9, 2002, 1, 7, "pppppp-|-------|-------|-------|-------|-nnnnnn", "8/26/2002", "10/6/2002"},
      // December 1999 starts on a Wednesday; the next days lie in January 2000; from Saturday
      // the month ends the last row itself.
      {12, 1999, 3, 1, "-------|-------|-------|-------|---nnnn", "12/1/1999", "1/4/2000"},
      {12, 1999, 4, 7, "pppppp-|-------|-------|-------|-------|--nnnnn", "11/25/1999", "1/5/2000"},
      {12, 1999, 6, 5, "pppp---|-------|-------|-------|-------", "11/27/1999", "12/31/1999"},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.month) + "/" + std::to_string(c.year) + " from " +
                             std::to_string(c.firstDayOfWeek);
    EXPECT_EQ(hx::monthview::FirstColumnOfMonth(c.month, c.year, c.firstDayOfWeek), c.column)
        << name;
    const MonthGrid grid =
        hx::monthview::ComputeMonthGrid(kDefault, Date::FromYmd(c.year, c.month, 1), today, true,
                                        {.firstDayOfWeek = c.firstDayOfWeek, .range = {}});
    EXPECT_EQ(grid.firstDayOfWeek, c.firstDayOfWeek) << name;
    EXPECT_EQ(Layout(grid), c.layout) << name;
    EXPECT_EQ(grid.cells.front().dateText, c.firstCell) << name;
    EXPECT_EQ(grid.cells.back().dateText, c.lastCell) << name;
    // Day numbers run on without a gap from the first cell to the last.
    for (std::size_t k = 1; k < grid.cells.size(); ++k) {
      const DayCell& before = grid.cells[k - 1];
      const DayCell& cell = grid.cells[k];
      EXPECT_TRUE(cell.day == before.day + 1 || (cell.day == 1 && cell.kind != before.kind))
          << name << " cell " << k;
    }
  }
}

TEST(MonthGrid, MondayFirstIsTheClassicGrid) {
  const Date today = Date::FromYmd(1999, 9, 15);
  for (const Date shown : {Date::FromYmd(1999, 2, 10), Date::FromYmd(2000, 1, 1), today}) {
    const MonthGrid classic = hx::monthview::ComputeMonthGrid(kDefault, shown, today, true);
    const MonthGrid monday = hx::monthview::ComputeMonthGrid(kDefault, shown, today, true,
                                                             {.firstDayOfWeek = 1, .range = {}});
    EXPECT_EQ(classic.cells, monday.cells);
    EXPECT_EQ(hx::monthview::FirstColumnOfMonth(shown.Month(), shown.Year(), 1),
              hx::monthview::FirstWeekdayOfMonth(shown.Month(), shown.Year()));
  }
}

// Which cells, arrows and today link a range leaves linked: "L" a linked day, "x" one without a
// link, rows separated by "|".
std::string Links(const MonthGrid& grid) {
  std::string links;
  for (std::size_t k = 0; k < grid.cells.size(); ++k) {
    if (k > 0 && k % 7 == 0) links += '|';
    links += grid.cells[k].linked ? 'L' : 'x';
  }
  return links;
}

TEST(MonthGrid, DaysOutsideTheRangeLoseTheirLinks) {
  using hx::monthview::DateRange;
  const Date today = Date::FromYmd(1999, 9, 15);
  const auto day = [](int month, int d) { return Date::FromYmd(1999, month, d); };
  const struct {
    DateRange range;
    const char* links;  // September 1999: 30, 31 August before it, 1 to 3 October after it
    bool previous, next, todayLinked;
  } cases[] = {
      {{}, "LLLLLLL|LLLLLLL|LLLLLLL|LLLLLLL|LLLLLLL", true, true, true},
      {{day(9, 10), day(9, 20)}, "xxxxxxx|xxxxLLL|LLLLLLL|Lxxxxxx|xxxxxxx", false, false, true},
      // The last day of August and the first of October keep their months' arrows.
      {{day(8, 31), day(10, 1)}, "xLLLLLL|LLLLLLL|LLLLLLL|LLLLLLL|LLLLLxx", true, true, true},
      {{day(9, 16), std::nullopt}, "xxxxxxx|xxxxxxx|xxxLLLL|LLLLLLL|LLLLLLL", false, true, false},
      {{std::nullopt, day(9, 14)}, "LLLLLLL|LLLLLLL|LLxxxxx|xxxxxxx|xxxxxxx", true, false, false},
      {{day(9, 15), day(9, 15)}, "xxxxxxx|xxxxxxx|xxLxxxx|xxxxxxx|xxxxxxx", false, false, true},
  };
  for (const auto& c : cases) {
    const MonthGrid grid =
        hx::monthview::ComputeMonthGrid(kDefault, today, today, true, {.range = c.range});
    EXPECT_EQ(Links(grid), c.links) << c.links;
    EXPECT_EQ(grid.previousMonthLinked, c.previous) << c.links;
    EXPECT_EQ(grid.nextMonthLinked, c.next) << c.links;
    EXPECT_EQ(grid.todayLinked, c.todayLinked) << c.links;
  }
}

TEST(MonthDates, ShownDateIsBroughtIntoTheRangeAfterTheEdgeRule) {
  using hx::monthview::DateRange;
  using hx::monthview::ShownDate;
  const Date today = Date::FromYmd(1999, 9, 15);
  const DateRange range{Date::FromYmd(1999, 10, 5), Date::FromYmd(2000, 2, 10)};
  EXPECT_EQ(ShownDate(kDefault, "", today, range), Date::FromYmd(1999, 10, 5));  // today
  EXPECT_EQ(ShownDate(kDefault, "1/1/1999", today, range), Date::FromYmd(1999, 10, 5));
  EXPECT_EQ(ShownDate(kDefault, "12/24/1999", today, range), Date::FromYmd(1999, 12, 24));
  EXPECT_EQ(ShownDate(kDefault, "3/31/2000", today, range), Date::FromYmd(2000, 2, 10));
  // A month at the edge of the supported dates counts as no date: today, then the range.
  EXPECT_EQ(ShownDate(kDefault, "12/31/9999", today, range), Date::FromYmd(1999, 10, 5));
  EXPECT_EQ(ShownDate(kDefault, "1/15/100", today, {std::nullopt, Date::FromYmd(1999, 9, 1)}),
            Date::FromYmd(1999, 9, 1));
}

}  // namespace
