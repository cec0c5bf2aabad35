#include "calendar_renderer.h"

#include <limits>
#include <string_view>

#include "hx/error.h"

namespace hx::monthview {
namespace {

using frame::MarkupWriter;

std::int32_t Minus(std::int32_t value, std::int32_t amount) {
  const std::int64_t result = std::int64_t{value} - amount;
  if (result < std::numeric_limits<std::int32_t>::min() ||
      result > std::numeric_limits<std::int32_t>::max()) {
    throw AutomationError(ErrorCode::Overflow);
  }
  return static_cast<std::int32_t>(result);
}

// Whether a day cell has hook classes: only in the accessible markup.
bool HasHooks(const CalendarLook& look, const DayCell& cell) {
  return look.accessible && (cell.kind != CellKind::ShownMonth || cell.today || cell.marked);
}

// The hook classes of a day cell, separated by blanks.
void WriteHooks(MarkupWriter& out, const DayCell& cell) {
  std::string_view blank;
  const auto add = [&](std::string_view name) {
    out.Raw(blank, name);
    blank = " ";
  };
  if (cell.kind != CellKind::ShownMonth) add("hx-trailing");
  if (cell.today) add("hx-today");
  if (cell.marked) add("hx-marked");
}

// CLASS="Class" of a cell with its hooks joined, then aria-current on today's cell.
void WriteCellClass(MarkupWriter& out, const CalendarLook& look, const DayCell& cell) {
  out.Raw("<TD CLASS=\"", look.cssClass);
  if (HasHooks(look, cell)) {
    if (!look.cssClass.empty()) out.Raw(" ");
    WriteHooks(out, cell);
  }
  out.Raw("\"");
  if (look.accessible && cell.today) out.Raw(" aria-current=\"date\"");
}

// "page?MV=date QueryString", MV after the StateName
void WriteLinkAddress(MarkupWriter& out, std::string_view page, std::string_view dateText,
                      const CalendarLook& look) {
  out.Raw("\"", page, "?", look.mvName, "=", dateText, look.queryString, "\"");
}

void WriteOuterTableOpening(MarkupWriter& out, const CalendarLook& look) {
  out.Raw("<TABLE WIDTH=").QuotedNumber(look.width);
  out.Raw(" HEIGHT=").QuotedNumber(look.height);
  out.Raw(" BORDER=1 CELLPADDING=0 CELLSPACING=0  BORDERCOLOR=#C0C0C0>");
  out.Raw("<TR><TD>");
}

// The previous- and next-month arrows; `arrow` is "<" or ">". An arrow to a month without a day
// in MinDate .. MaxDate is an empty cell.
void WriteArrowCell(MarkupWriter& out, const CalendarLook& look, std::string_view dateText,
                    bool linked, std::string_view arrow, std::string_view name) {
  if (!linked) {
    out.Raw("<TD ALIGN=CENTER WIDTH=30>&nbsp;</TD>");
    return;
  }
  out.Raw("<TD ALIGN=CENTER WIDTH=30><A CLASS=").Quoted(look.cssClass);
  out.Raw(" HREF=");
  WriteLinkAddress(out, look.pageName, dateText, look);
  if (look.accessible) out.Raw(" aria-label=").QuotedEscaped(name);
  out.Raw("><FONT COLOR=").Quoted(look.titleForeColor);
  out.Raw("><B>&nbsp;", arrow, "&nbsp;</B></FONT></A></TD>");
}

void WriteTitleCell(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  out.Raw("<TD CLASS=").Quoted(look.cssClass);
  out.Raw(" ALIGN=CENTER WIDTH=").QuotedNumber(Minus(look.width, 65));
  out.Raw("><B><FONT COLOR=").Quoted(look.titleForeColor);
  out.Raw(">", grid.title);
  out.Raw("</FONT></B></TD>");
}

void WriteTitleTable(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  out.Raw("<TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 >");
  out.Raw("<TR BGCOLOR=").Quoted(look.titleBackColor);
  out.Raw(">");
  WriteArrowCell(out, look, grid.previousMonthText, grid.previousMonthLinked, "<",
                 look.previousMonthName);
  WriteTitleCell(out, look, grid);
  WriteArrowCell(out, look, grid.nextMonthText, grid.nextMonthLinked, ">", look.nextMonthName);
  out.Raw("</TR>");
  out.Raw("</TABLE>");
}

void WriteDayGridOpening(MarkupWriter& out, const CalendarLook& look) {
  out.Raw("<TABLE BGCOLOR=", look.monthBackColor);
  out.Raw(" WIDTH=100% HEIGHT=").QuotedNumber(Minus(look.height, 50));
  out.Raw(" BORDER=0 CELLPADDING=0 CELLSPACING=1 >");
}

// Seven names from the grid's first day of the week on: the fixed texts unless the page asks
// for the server's language.
void WriteWeekdayRow(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  // The accessible row is a row of column headers, each with the day's full name. The texts
  // around the names are the same in every cell: joined once.
  std::string opening;  // <TD CLASS="Class" ALIGN=CENTER
  MarkupWriter(opening)
      .Raw(look.accessible ? "<TH CLASS=" : "<TD CLASS=")
      .Quoted(look.cssClass)
      .Raw(" ALIGN=CENTER");
  std::string font;  // ><FONT COLOR="WeekdayForeColor">
  MarkupWriter(font).Raw("><FONT COLOR=").Quoted(look.weekdayForeColor).Raw(">");
  const std::string_view closing = look.accessible ? "</FONT></TH>" : "</FONT></TD>";
  out.Raw("<TR>");
  for (int k = 0; k < 7; ++k) {
    const auto weekday = static_cast<std::size_t>((grid.firstDayOfWeek - 1 + k) % 7);
    out.Raw(opening);
    if (look.accessible) out.Raw(" abbr=").QuotedEscaped(look.weekdayFullNames[weekday]);
    out.Raw(font, look.weekdayNames[weekday], closing);
  }
  out.Raw("</TR>");
}

// A day outside MinDate .. MaxDate, of any month: its number in the neighbouring days' colour,
// no link.
void WriteUnlinkedCell(MarkupWriter& out, const CalendarLook& look, const DayCell& cell) {
  WriteCellClass(out, look, cell);
  out.Raw(" ALIGN=CENTER><FONT COLOR=").Quoted(look.trailingForeColor);
  out.Raw(">").Number(cell.day);
  out.Raw("</FONT></TD>");
}

// What every linked day cell of one render writes around its date: joined once per render, so
// that a cell is a few appends rather than a few dozen. A cell without hooks (any cell but in
// the accessible markup) starts with a whole opening.
struct DayLinkTexts {
  explicit DayLinkTexts(const CalendarLook& look) {
    MarkupWriter(neighbourLink)
        .Raw(" ALIGN=CENTER><A STYLE=")
        .Quoted("text-decoration:none")
        .Raw(" HREF=\"", look.pageName, "?", look.mvName, "=");
    MarkupWriter(neighbourOpening).Raw("<TD CLASS=").Quoted(look.cssClass).Raw(neighbourLink);
    MarkupWriter(neighbourAfterDate)
        .Raw(look.queryString, "\"><FONT COLOR=")
        .Quoted(look.trailingForeColor)
        .Raw(">");
    MarkupWriter(dayLink)
        .Quoted(look.cssClass)
        .Raw(" ", look.targetAttribute, " HREF=\"", look.redirectURL, "?", look.mvName, "=");
    MarkupWriter(dayOpening).Raw("<TD ALIGN=CENTER><A CLASS=", dayLink);
    MarkupWriter(markedDayOpening).Raw("<TD ALIGN=CENTER ><A CLASS=", dayLink);
    MarkupWriter(dayAfterDate).Raw(look.queryString, "\" ", look.dhtml, " >");
  }

  std::string neighbourLink;       //  ALIGN=CENTER><A STYLE="text-decoration:none" HREF="page?MV=
  std::string neighbourOpening;    // <TD CLASS="Class" and the link
  std::string neighbourAfterDate;  // QueryString"><FONT COLOR="TrailingForeColor">
  std::string dayLink;             // "Class" TARGET HREF="RedirectURL?MV=
  std::string dayOpening;          // <TD ALIGN=CENTER><A CLASS= and the link
  std::string markedDayOpening;    // <TD ALIGN=CENTER ><A CLASS= and the link
  std::string dayAfterDate;        // QueryString" DHTML >
};

// A day of the previous or next month: a link to this page showing that month.
void WriteNeighbourCell(MarkupWriter& out, const CalendarLook& look, const DayLinkTexts& texts,
                        const DayCell& cell) {
  if (!cell.linked) return WriteUnlinkedCell(out, look, cell);
  if (HasHooks(look, cell)) {
    WriteCellClass(out, look, cell);
    out.Raw(texts.neighbourLink);
  } else {
    out.Raw(texts.neighbourOpening);
  }
  out.Raw(cell.dateText, texts.neighbourAfterDate).Number(cell.day);
  out.Raw("</FONT></A></TD>");
}

// CLASS, the address and TITLE of a day's link when the page gave the day its own: "Class
// DayClass", the day's URL in place of RedirectURL "?MV=" date QueryString, its ToolTipText.
// Kept out of line: most calendars have no such day, and the common cell stays small enough for
// the compiler to inline its appends.
[[gnu::noinline]] void WriteChosenDayLink(MarkupWriter& out, const CalendarLook& look,
                                          const DayCell& cell, const ChosenDay& chosen) {
  if (chosen.cssClass.empty()) {
    out.Quoted(look.cssClass);
  } else {
    out.Raw("\"", look.cssClass, look.cssClass.empty() ? "" : " ", chosen.cssClass, "\"");
  }
  out.Raw(" ", look.targetAttribute);
  out.Raw(" HREF=");
  if (chosen.url.empty()) {
    WriteLinkAddress(out, look.redirectURL, cell.dateText, look);
  } else {
    out.Quoted(chosen.url);
  }
  if (!chosen.toolTipText.empty()) out.Raw(" TITLE=").Quoted(chosen.toolTipText);
}

// A day of the shown month: a link to RedirectURL carrying the day's date, or to the address
// the page gave the day.
void WriteDayCell(MarkupWriter& out, const CalendarLook& look, const DayLinkTexts& texts,
                  const DayCell& cell) {
  if (!cell.linked) return WriteUnlinkedCell(out, look, cell);
  const bool hooks = HasHooks(look, cell);
  if (!hooks && look.chosenDays.empty()) {
    out.Raw(cell.marked ? texts.markedDayOpening : texts.dayOpening, cell.dateText,
            texts.dayAfterDate);
    out.Number(cell.day).Raw("</A></TD>");
    return;
  }
  // These cells have no class of their own: the hooks get a new attribute.
  out.Raw("<TD ");
  if (hooks) {
    out.Raw("CLASS=\"");
    WriteHooks(out, cell);
    out.Raw("\" ");
  }
  if (look.accessible && cell.today) out.Raw("aria-current=\"date\" ");
  out.Raw(cell.marked ? "ALIGN=CENTER ><A CLASS=" : "ALIGN=CENTER><A CLASS=");
  if (look.chosenDays.empty()) {
    out.Raw(texts.dayLink, cell.dateText, texts.dayAfterDate);
  } else {
    WriteChosenDayLink(out, look, cell, look.chosenDays[static_cast<std::size_t>(cell.day - 1)]);
    out.Raw(" ", look.dhtml, " >");
  }
  out.Number(cell.day).Raw("</A></TD>");
}

void WriteTodayTable(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  out.Raw("<TABLE BGCOLOR=", look.monthBackColor);
  out.Raw(" WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=2 >");
  out.Raw("<TR>");
  out.Raw("<TD CLASS=").Quoted(look.cssClass);
  out.Raw(" ALIGN=RIGHT>");
  // Today outside MinDate .. MaxDate keeps its text but no link.
  if (grid.todayLinked) {
    out.Raw("<A STYLE=").Quoted("text-decoration:none");
    out.Raw(" HREF=");
    WriteLinkAddress(out, look.pageName, grid.todayText, look);
    out.Raw(">");
  }
  out.Raw("<FONT COLOR=").Quoted(look.todayForeColor);
  out.Raw("><B>", look.todayLabel, ":&nbsp;", grid.todayText, "&nbsp;</B></FONT>");
  if (grid.todayLinked) out.Raw("</A>");
  out.Raw("</TD>");
  out.Raw("</TR>");
  out.Raw("</TABLE>");
}

// The outer table, the title table and the weekday row, ending with the first week row opened.
void WriteCalendarPiece1(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  WriteOuterTableOpening(out, look);
  WriteTitleTable(out, look, grid);
  WriteDayGridOpening(out, look);
  WriteWeekdayRow(out, look, grid);
  out.Raw("<TR>");  // the first week row, filled by piece 2
}

// The previous month's days in the first week row and the days of the shown month. The day
// cells are dozens of small appends each: flattened, the appends of literals stay a few stores,
// where the compiler's limits for the file would leave many of them calls.
[[gnu::flatten]] void WriteCalendarPiece2(MarkupWriter& out, const CalendarLook& look,
                                          const DayLinkTexts& texts, const MonthGrid& grid) {
  for (std::size_t k = 0; k < grid.cells.size(); ++k) {
    const DayCell& cell = grid.cells[k];
    if (cell.kind == CellKind::NextMonth) break;
    if (cell.kind == CellKind::PreviousMonth) {
      WriteNeighbourCell(out, look, texts, cell);  // never reaches the end of the first row
      continue;
    }
    const std::size_t column = k % 7 + 1;
    if (column == 1 && k > 0) out.Raw("<TR>");
    WriteDayCell(out, look, texts, cell);
    if (column == 7) out.Raw("</TR>");
  }
}

// The next month's days, the today row and the end of the tables.
void WriteCalendarPiece3(MarkupWriter& out, const CalendarLook& look, const DayLinkTexts& texts,
                         const MonthGrid& grid) {
  bool lastRowOpen = false;
  for (const DayCell& cell : grid.cells) {
    if (cell.kind != CellKind::NextMonth) continue;
    WriteNeighbourCell(out, look, texts, cell);
    lastRowOpen = true;
  }
  if (lastRowOpen) out.Raw("</TR>");
  out.Raw("</TABLE>");
  if (look.showToday) WriteTodayTable(out, look, grid);
  out.Raw("</TD></TR>");
  out.Raw("</TABLE>");
}

}  // namespace

CalendarPieces WriteCalendar(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  const std::size_t start = out.Buffer().size();
  const DayLinkTexts texts(look);
  WriteCalendarPiece1(out, look, grid);
  const std::size_t second = out.Buffer().size();
  WriteCalendarPiece2(out, look, texts, grid);
  const std::size_t third = out.Buffer().size();
  WriteCalendarPiece3(out, look, texts, grid);
  const std::string_view markup = std::string_view(out.Buffer()).substr(start);
  return {markup.substr(0, second - start), markup.substr(second - start, third - second),
          markup.substr(third - start)};
}

}  // namespace hx::monthview
