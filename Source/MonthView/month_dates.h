#pragma once

// The MonthView's date handling over a server date setting: month lengths, the weekday a month
// starts on, the shown date and the texts of days in the neighbouring months. Pure functions of
// their arguments, so that tables of cases can test them without a page.

#include <string>
#include <string_view>

#include "hx/server_dates.h"

namespace hx::monthview {

// 28 to 31 days; February has 29 in the leap years of the Gregorian calendar.
int DaysInMonth(int month, int year);

// The weekday of the month's first day, Monday = 1 .. Sunday = 7: the week starts on Monday.
int FirstWeekdayOfMonth(int month, int year);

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
// names a day in January 100 or December 9999, whose neighbouring month lies outside the range.
Date ShownDate(const ServerDates& dates, std::string_view mv, Date today);

}  // namespace hx::monthview
