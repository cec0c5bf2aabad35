#pragma once

// Which date sits in which cell of the calendar, and the texts its links carry: computed in full
// before any markup is written, so that emission is a plain transcription and a table of cases
// can check the grid on its own.

#include <cstdint>
#include <string>
#include <vector>

#include "hx/server_dates.h"
#include "month_dates.h"

namespace hx::monthview {

enum class CellKind : std::uint8_t { PreviousMonth, ShownMonth, NextMonth };

struct DayCell {
  CellKind kind = CellKind::ShownMonth;
  int day = 0;
  std::string dateText;  // the MV value of the cell's link
  bool marked = false;   // the shown month's marked day
  bool linked = true;    // false for a day outside MinDate .. MaxDate
  bool today = false;    // today's date, in whichever month's cell it falls

  friend bool operator==(const DayCell&, const DayCell&) = default;
};

struct MonthGrid {
  int month = 0;
  int year = 0;
  std::string monthName;
  std::string title;  // the month and year as the date setting names them: "January 2027"
  std::string previousMonthText;  // the arrows of the title row
  std::string nextMonthText;
  // The neighbouring months as the title names a month: "November 2026".
  std::string previousMonthTitle;
  std::string nextMonthTitle;
  std::string todayText;
  // False when no day of that month, or today, lies in MinDate .. MaxDate: no link then.
  bool previousMonthLinked = true;
  bool nextMonthLinked = true;
  bool todayLinked = true;
  int firstDayOfWeek = 1;  // the weekday of every row's first column, Monday = 1 .. Sunday = 7
  // Week rows of seven cells, one row after another, starting on firstDayOfWeek: the last days
  // of the previous month up to day 1, the days of the shown month, the first days of the next
  // month to the end of the last week. Four to six rows, as the month needs.
  std::vector<DayCell> cells;
};

// How the page lays out the weeks and which days it lets the user pick.
struct GridRules {
  int firstDayOfWeek = 1;  // Monday = 1 .. Sunday = 7
  DateRange range;
};

// The marked day is the shown date's day when ShowToday is on and the shown date lies in
// today's month. Fails with InvalidDate when a neighbouring month lies outside the date range.
MonthGrid ComputeMonthGrid(const ServerDates& dates, Date shown, Date today, bool showToday,
                           const GridRules& rules = {});

}  // namespace hx::monthview
