/*
 * Does the date arithmetic of the month view: month lengths, the column of day 1, the shown date
 * and the date texts of the months on either side. The neighbour texts limit the day to the
 * month's length before DateFromYmd sees it.
 */
#include "month_dates.h"

#include <algorithm>
#include <optional>

namespace hx::monthview {

int DaysInMonth(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default:
      return 31;
  }
}

int FirstWeekdayOfMonth(int month, int year) {
  // Sunday counts 1 here, so it gives 0 and becomes 7; Monday counts 2 and gives 1.
  const int fromMonday = DateFromYmd(year, month, 1).WeekdayFromSunday() - 1;
  return fromMonday == 0 ? 7 : fromMonday;
}

int FirstColumnOfMonth(int month, int year, int firstDayOfWeek) {
  // Adding 7 keeps the remainder from going negative: a Wednesday start (3) in a Sunday-first week
  // (7) gives 3 % 7 + 1, column 4.
  return (FirstWeekdayOfMonth(month, year) - firstDayOfWeek + 7) % 7 + 1;
}

Date DateFromYmd(int year, int month, int day) {
  return Date::FromYmd(year, month, day);
}

namespace {

std::string MonthDateText(const ServerDates& dates, int year, int month, int day) {
  return dates.Format(DateFromYmd(year, month, std::min(day, DaysInMonth(month, year))));
}

}  // namespace

std::string PreviousMonthDateText(const ServerDates& dates, Date date, int day) {
  if (day == 0) day = date.Day();
  const bool january = date.Month() == 1;
  return MonthDateText(dates, january ? date.Year() - 1 : date.Year(),
                       january ? 12 : date.Month() - 1, day);
}

std::string NextMonthDateText(const ServerDates& dates, Date date, int day) {
  if (day == 0) day = date.Day();
  const bool december = date.Month() == 12;
  return MonthDateText(dates, december ? date.Year() + 1 : date.Year(),
                       december ? 1 : date.Month() + 1, day);
}

Date ShownDate(const ServerDates& dates, std::string_view mv, Date today, const DateRange& range) {
  // The client chooses MV: a month whose neighbour the date range lacks would fail the page.
  const auto atTheEdge = [](Date date) {
    return (date.Year() == 100 && date.Month() == 1) || (date.Year() == 9999 && date.Month() == 12);
  };
  const std::optional<Date> chosen = dates.Parse(mv);
  // today passes through Clamp too, so without an MV the page can still show an end of the range.
  return range.Clamp(chosen && !atTheEdge(*chosen) ? *chosen : today);
}

}  // namespace hx::monthview
