#include "month_grid.h"

#include "month_dates.h"

namespace hx::monthview {

MonthGrid ComputeMonthGrid(const ServerDates& dates, Date shown, Date today, bool showToday,
                           const GridRules& rules) {
  MonthGrid grid;
  grid.month = shown.Month();
  grid.year = shown.Year();
  grid.monthName = dates.MonthName(grid.month);
  grid.title = dates.MonthTitle(grid.month, grid.year);
  grid.previousMonthText = PreviousMonthDateText(dates, shown, 0);
  grid.nextMonthText = NextMonthDateText(dates, shown, 0);
  grid.todayText = dates.Format(today);
  grid.firstDayOfWeek = rules.firstDayOfWeek;

  const int days = DaysInMonth(grid.month, grid.year);
  const int first = FirstColumnOfMonth(grid.month, grid.year, rules.firstDayOfWeek);
  const auto [previousMonth, previousYear] = PreviousMonth(grid.month, grid.year);
  const auto [nextMonth, nextYear] = NextMonth(grid.month, grid.year);
  const int previousDays = DaysInMonth(previousMonth, previousYear);
  grid.previousMonthTitle = dates.MonthTitle(previousMonth, previousYear);
  grid.nextMonthTitle = dates.MonthTitle(nextMonth, nextYear);

  const DateRange& range = rules.range;
  grid.previousMonthLinked = range.Meets(DateFromYmd(previousYear, previousMonth, 1),
                                         DateFromYmd(previousYear, previousMonth, previousDays));
  grid.nextMonthLinked =
      range.Meets(DateFromYmd(nextYear, nextMonth, 1),
                  DateFromYmd(nextYear, nextMonth, DaysInMonth(nextMonth, nextYear)));
  grid.todayLinked = range.Contains(today);

  // A neighbouring month's cell is its own date: the days it shows are all in that month.
  grid.cells.reserve(42);
  for (int d = previousDays - first + 2; d <= previousDays; ++d) {
    const Date day = DateFromYmd(previousYear, previousMonth, d);
    grid.cells.push_back({CellKind::PreviousMonth, d, dates.Format(day), false, range.Contains(day),
                          day.serial == today.serial});
  }
  const bool todaysMonth = shown.Month() == today.Month() && shown.Year() == today.Year();
  for (int i = 1; i <= days; ++i) {
    const Date day = DateFromYmd(grid.year, grid.month, i);
    grid.cells.push_back({CellKind::ShownMonth, i, dates.Format(day),
                          showToday && todaysMonth && i == shown.Day(), range.Contains(day),
                          day.serial == today.serial});
  }
  for (int d = 1; grid.cells.size() % 7 != 0; ++d) {
    const Date day = DateFromYmd(nextYear, nextMonth, d);
    grid.cells.push_back({CellKind::NextMonth, d, dates.Format(day), false, range.Contains(day),
                          day.serial == today.serial});
  }
  return grid;
}

}  // namespace hx::monthview
