#include "month_grid.h"

#include "month_dates.h"

namespace hx::monthview {

MonthGrid ComputeMonthGrid(const ServerDates& dates, Date shown, Date today, bool showToday) {
  MonthGrid grid;
  grid.month = shown.Month();
  grid.year = shown.Year();
  grid.monthName = dates.MonthName(grid.month);
  grid.previousMonthText = PreviousMonthDateText(dates, shown, 0);
  grid.nextMonthText = NextMonthDateText(dates, shown, 0);
  grid.todayText = dates.Format(today);

  const int days = DaysInMonth(grid.month, grid.year);
  const int first = FirstWeekdayOfMonth(grid.month, grid.year);
  const int previousDays =
      grid.month == 1 ? DaysInMonth(12, grid.year - 1) : DaysInMonth(grid.month - 1, grid.year);
  for (int d = previousDays - first + 2; d <= previousDays; ++d) {
    grid.cells.push_back({CellKind::PreviousMonth, d, PreviousMonthDateText(dates, shown, d)});
  }
  const bool todaysMonth = shown.Month() == today.Month() && shown.Year() == today.Year();
  for (int i = 1; i <= days; ++i) {
    grid.cells.push_back({CellKind::ShownMonth, i,
                          dates.Format(DateFromYmd(grid.year, grid.month, i)),
                          showToday && todaysMonth && i == shown.Day()});
  }
  for (int d = 1; grid.cells.size() % 7 != 0; ++d) {
    grid.cells.push_back({CellKind::NextMonth, d, NextMonthDateText(dates, shown, d)});
  }
  return grid;
}

}  // namespace hx::monthview
