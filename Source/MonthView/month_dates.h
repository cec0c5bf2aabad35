#pragma once

// The MonthView's date handling over a server date setting: month lengths, the weekday a month
// starts on, the shown date and the texts of days in the neighbouring months. Pure functions of
// their arguments, so that tables of cases can test them without a page.

#include <optional>
#include <string>
#include <string_view>

#include "hx/server_dates.h"

namespace hx::monthview {

// 28 to 31 days; February has 29 in the leap years of the Gregorian calendar.
int DaysInMonth(int month, int year);

// The weekday of the month's first day, Monday = 1 .. Sunday = 7: the week starts on Monday.
int FirstWeekdayOfMonth(int month, int year);

// The column (1 to 7) of the month's first day in a week that starts on `firstDayOfWeek`
// (Monday = 1 .. Sunday = 7); with Monday first it is FirstWeekdayOfMonth.
int FirstColumnOfMonth(int month, int year, int firstDayOfWeek);

// A month of a year, as the calendar names it: 1 to 12 and the year.
struct MonthOfYear {
  int month;
  int year;
};

// The month before / after, across the turn of the year.
MonthOfYear PreviousMonth(int month, int year);
MonthOfYear NextMonth(int month, int year);

// The days a page lets the user pick, MinDate to MaxDate; an end left empty is open.
struct DateRange {
  std::optional<Date> min;
  std::optional<Date> max;

  bool Contains(Date date) const {
    return (!min || date.serial >= min->serial) && (!max || date.serial <= max->serial);
  }
  // Whether any day from `first` to `last` lies in the range.
  bool Meets(Date first, Date last) const {
    return (!min || last.serial >= min->serial) && (!max || first.serial <= max->serial);
  }
  // The nearest day of the range.
  Date Clamp(Date date) const {
    if (min && date.serial < min->serial) return *min;
    if (max && date.serial > max->serial) return *max;
    return date;
  }
};

// The date a year, a month and a day name; InvalidDate outside 1 January 100 .. 31 December 9999.
// The day-first test looks at where the date text puts the day, so writing the numbers in the
// server's order and reading them back always names this very day.
Date DateFromYmd(int year, int month, int day);

// The server date text of a day in the month before / after the month of `date`; `day` 0 means
// the day of `date`. A day the month lacks becomes its last day (31 March gives the end of
// February). InvalidDate when that month lies outside the date range.
std::string PreviousMonthDateText(const ServerDates& dates, Date date, int day);
std::string NextMonthDateText(const ServerDates& dates, Date date, int day);

// The date the MV parameter names, or today when it names none (missing, empty or no date) or
// names a day in January 100 or December 9999, whose neighbouring month lies outside the range;
// then brought into `range` (a day before it shows its first day, one after it its last).
Date ShownDate(const ServerDates& dates, std::string_view mv, Date today,
               const DateRange& range = {});

}  // namespace hx::monthview
