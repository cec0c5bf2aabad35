#include "calendar_renderer.h"

#include <limits>
#include <string_view>

#include "hx/error.h"

namespace hx::monthview {
namespace {

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Quoted(std::int32_t number) {
  return Quoted(std::to_string(number));
}

std::int32_t Minus(std::int32_t value, std::int32_t amount) {
  const std::int64_t result = std::int64_t{value} - amount;
  if (result < std::numeric_limits<std::int32_t>::min() ||
      result > std::numeric_limits<std::int32_t>::max()) {
    throw AutomationError(ErrorCode::Overflow);
  }
  return static_cast<std::int32_t>(result);
}

// A plain text (a month word, a weekday name) in an attribute value between double quotes.
std::string QuotedText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '&':
        quoted += "&amp;";
        break;
      case '<':
        quoted += "&lt;";
        break;
      case '>':
        quoted += "&gt;";
        break;
      case '"':
        quoted += "&quot;";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

// The hook classes of a day cell in the accessible markup, separated by blanks; none without it.
std::string DayHooks(const CalendarLook& look, const DayCell& cell) {
  std::string hooks;
  if (!look.accessible) return hooks;
  const auto add = [&hooks](std::string_view name) {
    if (!hooks.empty()) hooks += ' ';
    hooks += name;
  };
  if (cell.kind != CellKind::ShownMonth) add("hx-trailing");
  if (cell.today) add("hx-today");
  if (cell.marked) add("hx-marked");
  return hooks;
}

// CLASS="Class" of a cell with its hooks joined, then aria-current on today's cell.
void AppendCellClass(std::string& out, const CalendarLook& look, const DayCell& cell) {
  const std::string hooks = DayHooks(look, cell);
  out += "<TD CLASS=";
  out += Quoted(look.cssClass.empty() || hooks.empty() ? look.cssClass + hooks
                                                       : look.cssClass + " " + hooks);
  if (look.accessible && cell.today) out += " aria-current=\"date\"";
}

std::string LinkAddress(std::string_view page, std::string_view dateText,
                        std::string_view queryString) {
  std::string address(page);
  address += "?MV=";
  address += dateText;
  address += queryString;
  return Quoted(address);
}

void AppendOuterTableOpening(std::string& out, const CalendarLook& look) {
  out += "<TABLE WIDTH=";
  out += Quoted(look.width);
  out += " HEIGHT=";
  out += Quoted(look.height);
  out += " BORDER=1 CELLPADDING=0 CELLSPACING=0  BORDERCOLOR=#C0C0C0>";
  out += "<TR><TD>";
}

// The previous- and next-month arrows; `arrow` is "<" or ">". An arrow to a month without a day
// in MinDate .. MaxDate is an empty cell.
void AppendArrowCell(std::string& out, const CalendarLook& look, std::string_view dateText,
                     bool linked, std::string_view arrow, std::string_view name) {
  if (!linked) {
    out += "<TD ALIGN=CENTER WIDTH=30>&nbsp;</TD>";
    return;
  }
  out += "<TD ALIGN=CENTER WIDTH=30><A CLASS=";
  out += Quoted(look.cssClass);
  out += " HREF=";
  out += LinkAddress(look.pageName, dateText, look.queryString);
  if (look.accessible) {
    out += " aria-label=";
    out += QuotedText(name);
  }
  out += "><FONT COLOR=";
  out += Quoted(look.titleForeColor);
  out += "><B>&nbsp;";
  out += arrow;
  out += "&nbsp;</B></FONT></A></TD>";
}

void AppendTitleCell(std::string& out, const CalendarLook& look, const MonthGrid& grid) {
  out += "<TD CLASS=";
  out += Quoted(look.cssClass);
  out += " ALIGN=CENTER WIDTH=";
  out += Quoted(Minus(look.width, 65));
  out += "><B><FONT COLOR=";
  out += Quoted(look.titleForeColor);
  out += ">";
  out += grid.monthName;
  out += " ";
  out += std::to_string(grid.year);
  out += "</FONT></B></TD>";
}

void AppendTitleTable(std::string& out, const CalendarLook& look, const MonthGrid& grid) {
  out += "<TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 >";
  out += "<TR BGCOLOR=";
  out += Quoted(look.titleBackColor);
  out += ">";
  AppendArrowCell(out, look, grid.previousMonthText, grid.previousMonthLinked, "<",
                  look.previousMonthName);
  AppendTitleCell(out, look, grid);
  AppendArrowCell(out, look, grid.nextMonthText, grid.nextMonthLinked, ">", look.nextMonthName);
  out += "</TR>";
  out += "</TABLE>";
}

void AppendDayGridOpening(std::string& out, const CalendarLook& look) {
  out += "<TABLE BGCOLOR=";
  out += look.monthBackColor;
  out += " WIDTH=100% HEIGHT=";
  out += Quoted(Minus(look.height, 50));
  out += " BORDER=0 CELLPADDING=0 CELLSPACING=1 >";
}

// Seven names from the grid's first day of the week on: the fixed texts unless the page asks
// for the server's language.
void AppendWeekdayRow(std::string& out, const CalendarLook& look, const MonthGrid& grid) {
  out += "<TR>";
  for (int k = 0; k < 7; ++k) {
    const auto weekday = static_cast<std::size_t>((grid.firstDayOfWeek - 1 + k) % 7);
    // The accessible row is a row of column headers, each with the day's full name.
    out += look.accessible ? "<TH CLASS=" : "<TD CLASS=";
    out += Quoted(look.cssClass);
    out += " ALIGN=CENTER";
    if (look.accessible) {
      out += " abbr=";
      out += QuotedText(look.weekdayFullNames[weekday]);
    }
    out += "><FONT COLOR=";
    out += Quoted(look.weekdayForeColor);
    out += ">";
    out += look.weekdayNames[weekday];
    out += look.accessible ? "</FONT></TH>" : "</FONT></TD>";
  }
  out += "</TR>";
}

// A day outside MinDate .. MaxDate, of any month: its number in the neighbouring days' colour,
// no link.
void AppendUnlinkedCell(std::string& out, const CalendarLook& look, const DayCell& cell) {
  AppendCellClass(out, look, cell);
  out += " ALIGN=CENTER><FONT COLOR=";
  out += Quoted(look.trailingForeColor);
  out += ">";
  out += std::to_string(cell.day);
  out += "</FONT></TD>";
}

// A day of the previous or next month: a link to this page showing that month.
void AppendNeighbourCell(std::string& out, const CalendarLook& look, const DayCell& cell) {
  if (!cell.linked) return AppendUnlinkedCell(out, look, cell);
  AppendCellClass(out, look, cell);
  out += " ALIGN=CENTER><A STYLE=";
  out += Quoted("text-decoration:none");
  out += " HREF=";
  out += LinkAddress(look.pageName, cell.dateText, look.queryString);
  out += "><FONT COLOR=";
  out += Quoted(look.trailingForeColor);
  out += ">";
  out += std::to_string(cell.day);
  out += "</FONT></A></TD>";
}

// A day of the shown month: a link to RedirectURL carrying the day's date.
void AppendDayCell(std::string& out, const CalendarLook& look, const DayCell& cell) {
  if (!cell.linked) return AppendUnlinkedCell(out, look, cell);
  // These cells have no class of their own: the hooks get a new attribute.
  out += "<TD ";
  if (const std::string hooks = DayHooks(look, cell); !hooks.empty()) {
    out += "CLASS=";
    out += Quoted(hooks);
    out += " ";
  }
  if (look.accessible && cell.today) out += "aria-current=\"date\" ";
  out += cell.marked ? "ALIGN=CENTER ><A CLASS=" : "ALIGN=CENTER><A CLASS=";
  out += Quoted(look.cssClass);
  out += " ";
  out += look.targetAttribute;
  out += " HREF=";
  out += LinkAddress(look.redirectURL, cell.dateText, look.queryString);
  out += " ";
  out += look.dhtml;
  out += " >";
  out += std::to_string(cell.day);
  out += "</A></TD>";
}

void AppendTodayTable(std::string& out, const CalendarLook& look, const MonthGrid& grid) {
  out += "<TABLE BGCOLOR=";
  out += look.monthBackColor;
  out += " WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=2 >";
  out += "<TR>";
  out += "<TD CLASS=";
  out += Quoted(look.cssClass);
  out += " ALIGN=RIGHT>";
  // Today outside MinDate .. MaxDate keeps its text but no link.
  if (grid.todayLinked) {
    out += "<A STYLE=";
    out += Quoted("text-decoration:none");
    out += " HREF=";
    out += LinkAddress(look.pageName, grid.todayText, look.queryString);
    out += ">";
  }
  out += "<FONT COLOR=";
  out += Quoted(look.todayForeColor);
  out += "><B>";
  out += look.todayLabel;
  out += ":&nbsp;";
  out += grid.todayText;
  out += "&nbsp;</B></FONT>";
  if (grid.todayLinked) out += "</A>";
  out += "</TD>";
  out += "</TR>";
  out += "</TABLE>";
}

}  // namespace

std::string CalendarPiece1(const CalendarLook& look, const MonthGrid& grid) {
  std::string out;
  AppendOuterTableOpening(out, look);
  AppendTitleTable(out, look, grid);
  AppendDayGridOpening(out, look);
  AppendWeekdayRow(out, look, grid);
  out += "<TR>";  // the first week row, filled by piece 2
  return out;
}

std::string CalendarPiece2(const CalendarLook& look, const MonthGrid& grid) {
  std::string out;
  for (std::size_t k = 0; k < grid.cells.size(); ++k) {
    const DayCell& cell = grid.cells[k];
    if (cell.kind == CellKind::NextMonth) break;
    if (cell.kind == CellKind::PreviousMonth) {
      AppendNeighbourCell(out, look, cell);  // never reaches the end of the first row
      continue;
    }
    const std::size_t column = k % 7 + 1;
    if (column == 1 && k > 0) out += "<TR>";
    AppendDayCell(out, look, cell);
    if (column == 7) out += "</TR>";
  }
  return out;
}

std::string CalendarPiece3(const CalendarLook& look, const MonthGrid& grid) {
  std::string out;
  bool lastRowOpen = false;
  for (const DayCell& cell : grid.cells) {
    if (cell.kind != CellKind::NextMonth) continue;
    AppendNeighbourCell(out, look, cell);
    lastRowOpen = true;
  }
  if (lastRowOpen) out += "</TR>";
  out += "</TABLE>";
  if (look.showToday) AppendTodayTable(out, look, grid);
  out += "</TD></TR>";
  out += "</TABLE>";
  return out;
}

}  // namespace hx::monthview
