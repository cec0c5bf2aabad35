#pragma once

// The calendar's markup, written from the grid and the control's properties after the render
// defaults.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/frame/markup_writer.h"
#include "month_grid.h"

namespace hx::monthview {

// What the page gave one day of the shown month (ASPMonthDays), as the markup writes it; empty
// for the others.
struct ChosenDay {
  std::string url;  // the whole link address, in place of the calendar's
  std::string cssClass;
  std::string toolTipText;
};

// What the markup takes from the control besides the grid.
struct CalendarLook {
  std::string pageName;
  std::string redirectURL;
  std::string targetAttribute;  // TARGET="..." or empty
  std::string cssClass;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string trailingForeColor;
  std::string titleForeColor;
  std::string titleBackColor;
  std::string monthBackColor;
  std::string dhtml;
  std::string queryString;
  std::string mvName = "MV";  // the parameter of the links' dates: StateName then MV
  bool showToday = false;
  // The weekday row's names, Monday first (the row starts with the grid's first day of the
  // week), and the today row's label before its colon. They outlive the render.
  std::array<std::string_view, 7> weekdayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::string_view todayLabel = "Today";
  // The text colours without a property of their own.
  std::string weekdayForeColor = {};  // the weekday names; TitleBackColor unless made readable
  std::string todayForeColor = "#000000";
  // The accessible markup: the arrows' names, the full weekday names and the cells' hooks.
  bool accessible = false;
  std::string previousMonthName = {};
  std::string nextMonthName = {};
  std::array<std::string_view, 7> weekdayFullNames{};
  // The shown month's days by day - 1; empty while the page chose none of them.
  std::vector<ChosenDay> chosenDays{};
  // The modern markup: the date setting's digits for the shown numbers (none or empty: ASCII),
  // and its direction.
  const std::array<std::string, 10>* digits = nullptr;
  bool rightToLeft = false;
  std::string todayIso = {};  // "YYYY-MM-DD"
};

// The classic markup's three texts, in the order the control emits them: the outer table, the
// title table and the weekday row, ending with the first week row opened; the previous month's
// days in the first week row and the days of the shown month; the next month's days, the today
// row and the end of the tables.
struct CalendarPieces {
  std::string_view first;
  std::string_view second;
  std::string_view third;
};

// The classic markup, its pieces one after another in `out`'s buffer; the pieces view that buffer.
// Fails with Overflow when Width - 65 or Height - 50 leaves the 32-bit range.
CalendarPieces WriteCalendar(frame::MarkupWriter& out, const CalendarLook& look,
                             const MonthGrid& grid);

// The modern markup (modern_calendar.cpp), in pieces: each is built in `out`'s buffer, handed to
// `emit` (first true for the first) and cleared. Colours, Width and Height as the page set them.
using PieceSink = std::function<void(std::string_view piece, bool first)>;
void WriteModernCalendar(frame::MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid,
                         const PieceSink& emit);

// "YYYY-MM-DD", as a datetime attribute writes a day.
std::string IsoDate(int year, int month, int day);

// The text with its ASCII digits written in `digits` (ten of them), or as it stands without.
std::string ShownDigits(std::string_view text, const std::array<std::string, 10>* digits);

}  // namespace hx::monthview
