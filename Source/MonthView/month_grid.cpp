#include "month_grid.h"

#include <algorithm>

#include "month_dates.h"

namespace hx::monthview {
namespace {

// How the date setting writes the days of one month: the text before the day's number, whether
// a day below 10 has a leading zero, and the text after the number. Read off the text of day 20
// (a date text is three numbers between two separators, and no month or four-digit year reads
// 20), and the leading zero off day 1's, which is the pattern's and so the same in every month:
// a grid formats a day or two a month instead of every cell's.
class MonthDayTexts {
 public:
  MonthDayTexts(const ServerDates& dates, MonthOfYear month) : MonthDayTexts(dates, month, false) {
    padded_ = dates.Format(DateFromYmd(month.year, month.month, 1)).size() ==
              before_.size() + 2 + after_.size();
  }
  // A month of the same setting as `like`.
  MonthDayTexts(const ServerDates& dates, MonthOfYear month, const MonthDayTexts& like)
      : MonthDayTexts(dates, month, like.padded_) {}

  std::string Text(int day) const {
    const bool twoDigits = day >= 10 || padded_;
    std::string text(before_.size() + (twoDigits ? 2 : 1) + after_.size(), '0');
    char* at = std::copy(before_.begin(), before_.end(), text.data());
    if (twoDigits) *at++ = static_cast<char>('0' + day / 10);
    *at++ = static_cast<char>('0' + day % 10);
    std::copy(after_.begin(), after_.end(), at);
    return text;
  }

 private:
  MonthDayTexts(const ServerDates& dates, MonthOfYear month, bool padded) : padded_(padded) {
    const std::string text = dates.Format(DateFromYmd(month.year, month.month, 20));
    std::size_t at = 0;
    while (true) {
      const std::size_t end = std::min(text.find_first_not_of("0123456789", at), text.size());
      if (end == text.size() || text.compare(at, end - at, "20") == 0) break;
      at = end + 1;
    }
    before_ = text.substr(0, at);
    after_ = text.substr(std::min(at + 2, text.size()));
  }

  std::string before_;
  std::string after_;
  bool padded_ = false;
};

}  // namespace

MonthGrid ComputeMonthGrid(const ServerDates& dates, Date shown, Date today, bool showToday,
                           const GridRules& rules) {
  MonthGrid grid;
  grid.month = shown.Month();
  grid.year = shown.Year();
  grid.monthName = dates.MonthName(grid.month);
  grid.title = dates.MonthTitle(grid.month, grid.year);
  grid.todayText = dates.Format(today);
  grid.firstDayOfWeek = rules.firstDayOfWeek;

  const int days = DaysInMonth(grid.month, grid.year);
  const int first = FirstColumnOfMonth(grid.month, grid.year, rules.firstDayOfWeek);
  const MonthOfYear previous = PreviousMonth(grid.month, grid.year);
  const MonthOfYear next = NextMonth(grid.month, grid.year);
  const int previousDays = DaysInMonth(previous.month, previous.year);
  const int nextDays = DaysInMonth(next.month, next.year);
  grid.previousMonthTitle = dates.MonthTitle(previous.month, previous.year);
  grid.nextMonthTitle = dates.MonthTitle(next.month, next.year);

  const MonthDayTexts shownTexts(dates, {grid.month, grid.year});
  const MonthDayTexts previousTexts(dates, previous, shownTexts);
  const MonthDayTexts nextTexts(dates, next, shownTexts);
  // The arrows keep the shown day, or the month's last when it is shorter.
  grid.previousMonthText = previousTexts.Text(std::min(shown.Day(), previousDays));
  grid.nextMonthText = nextTexts.Text(std::min(shown.Day(), nextDays));

  const DateRange& range = rules.range;
  const Date previousLast = DateFromYmd(previous.year, previous.month, previousDays);
  const Date shownFirst = DateFromYmd(grid.year, grid.month, 1);
  const Date nextFirst = DateFromYmd(next.year, next.month, 1);
  grid.previousMonthLinked =
      range.Meets(DateFromYmd(previous.year, previous.month, 1), previousLast);
  grid.nextMonthLinked = range.Meets(nextFirst, DateFromYmd(next.year, next.month, nextDays));
  grid.todayLinked = range.Contains(today);

  // A month's days are consecutive serials from its first.
  const auto cell = [&](CellKind kind, const MonthDayTexts& texts, Date monthFirst, int d,
                        bool marked) {
    const Date day{monthFirst.serial + d - 1};
    grid.cells.push_back(
        {kind, d, texts.Text(d), marked, range.Contains(day), day.serial == today.serial});
  };
  // A neighbouring month's cell is its own date: the days it shows are all in that month.
  grid.cells.reserve(42);
  const Date previousFirst{previousLast.serial - previousDays + 1};
  for (int d = previousDays - first + 2; d <= previousDays; ++d) {
    cell(CellKind::PreviousMonth, previousTexts, previousFirst, d, false);
  }
  const bool todaysMonth = shown.Month() == today.Month() && shown.Year() == today.Year();
  const int markedDay = showToday && todaysMonth ? shown.Day() : 0;
  for (int i = 1; i <= days; ++i) {
    cell(CellKind::ShownMonth, shownTexts, shownFirst, i, i == markedDay);
  }
  for (int d = 1; grid.cells.size() % 7 != 0; ++d) {
    cell(CellKind::NextMonth, nextTexts, nextFirst, d, false);
  }
  return grid;
}

}  // namespace hx::monthview
