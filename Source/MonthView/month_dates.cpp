/*
 * Works out neighbouring months, month lengths and weekday columns with std::chrono's calendar
 * types, and turns days into texts through ServerDates. The month before or after comes from
 * stepping a whole year_month, so a change of year needs no case of its own. Texts for those
 * months share one helper that fits the day to the month's length, while ShownDate goes the other
 * way, from a text to a date.
 */
#include "month_dates.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace hx::monthview {

namespace chrono = std::chrono;

namespace {

chrono::year_month YearMonth(int month, int year) {
  return chrono::year{year} / chrono::month{static_cast<unsigned>(month)};
}

int LastDay(chrono::year_month month) {
  return static_cast<int>(static_cast<unsigned>((month / chrono::last).day()));
}

MonthOfYear ToMonthOfYear(chrono::year_month month) {
  return {static_cast<int>(static_cast<unsigned>(month.month())), static_cast<int>(month.year())};
}

std::string MonthDateText(const ServerDates& dates, MonthOfYear month, int day) {
  return dates.Format(
      DateFromYmd(month.year, month.month, std::min(day, DaysInMonth(month.month, month.year))));
}

}  // namespace

MonthOfYear PreviousMonth(int month, int year) {
  return ToMonthOfYear(YearMonth(month, year) - chrono::months{1});
}

MonthOfYear NextMonth(int month, int year) {
  return ToMonthOfYear(YearMonth(month, year) + chrono::months{1});
}

int DaysInMonth(int month, int year) {
  return LastDay(YearMonth(month, year));
}

int FirstWeekdayOfMonth(int month, int year) {
  const int fromSunday = DateFromYmd(year, month, 1).WeekdayFromSunday();
  // chrono::weekday counts from Sunday = 0 and iso_encoding gives Monday = 1 .. Sunday = 7, so a
  // Sunday goes from 1 through 0 to 7.
  return static_cast<int>(chrono::weekday{static_cast<unsigned>(fromSunday - 1)}.iso_encoding());
}

int FirstColumnOfMonth(int month, int year, int firstDayOfWeek) {
  // Adding 7 keeps the remainder from going negative: a month starting on Wednesday (3) in a week
  // from Sunday (7) gives 3 - 7 + 7 = 3, so column 4.
  return (FirstWeekdayOfMonth(month, year) - firstDayOfWeek + 7) % 7 + 1;
}

Date DateFromYmd(int year, int month, int day) {
  return Date::FromYmd(year, month, day);
}

std::string PreviousMonthDateText(const ServerDates& dates, Date date, int day) {
  return MonthDateText(dates, PreviousMonth(date.Month(), date.Year()),
                       day == 0 ? date.Day() : day);
}

std::string NextMonthDateText(const ServerDates& dates, Date date, int day) {
  return MonthDateText(dates, NextMonth(date.Month(), date.Year()), day == 0 ? date.Day() : day);
}

Date ShownDate(const ServerDates& dates, std::string_view mv, Date today, const DateRange& range) {
  // The client chooses MV: a month whose neighbour the date range lacks would fail the page.
  const auto atTheEdge = [](Date date) {
    return (date.Year() == 100 && date.Month() == 1) || (date.Year() == 9999 && date.Month() == 12);
  };
  const std::optional<Date> chosen = dates.Parse(mv);
  // Today goes through Clamp as well, since it can lie outside the range too.
  return range.Clamp(chosen && !atTheEdge(*chosen) ? *chosen : today);
}

}  // namespace hx::monthview
