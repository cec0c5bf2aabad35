// The calendar's modern markup, for the shipped theme: HTML5 without presentational attributes.
//
//   <div class="hx-month Class" [dir="rtl"] [style="--hx-title-back: ..."]><table>
//   <caption><a class="hx-previous" href="...">arrow + name</a> <span class="hx-title">title</span>
//     <a class="hx-next" href="...">arrow + name</a></caption>
//   <thead><tr><th scope="col" abbr="Monday">Mon</th>...</tr></thead>
//   <tbody><tr><td [class="hooks"] [aria-current="date"]><a href="..."><time
//     datetime="YYYY-MM-DD">d</time></a></td>...</tr>...</tbody></table>
//   [<p class="hx-today-line"><a href="...">Today: <time datetime="...">date</time></a></p>]</div>
//
// The first piece runs to <tbody>, then one piece per week row, then the rest.

#include <array>
#include <cstdio>

#include "calendar_renderer.h"
#include "hx/frame/custom_properties.h"

namespace hx::monthview {
namespace {

using frame::CustomProperty;
using frame::MarkupWriter;

bool HasDigits(const CalendarLook& look) {
  return look.digits && !(*look.digits)[0].empty();
}

// The text as the markup shows it: escaped, in the setting's digits.
void WriteShown(MarkupWriter& out, const CalendarLook& look, std::string_view text) {
  if (!HasDigits(look)) {
    out.Escaped(text);
    return;
  }
  out.Escaped(ShownDigits(text, look.digits));
}

void WriteShownNumber(MarkupWriter& out, const CalendarLook& look, int number) {
  if (!HasDigits(look)) {
    out.Number(number);
    return;
  }
  WriteShown(out, look, std::to_string(number));
}

// "YYYY-MM-DD": a year of 100 to 9999 with four digits.
std::array<char, 10> IsoDigits(int year, int month, int day) {
  return {static_cast<char>('0' + year / 1000 % 10),
          static_cast<char>('0' + year / 100 % 10),
          static_cast<char>('0' + year / 10 % 10),
          static_cast<char>('0' + year % 10),
          '-',
          static_cast<char>('0' + month / 10),
          static_cast<char>('0' + month % 10),
          '-',
          static_cast<char>('0' + day / 10),
          static_cast<char>('0' + day % 10)};
}

// "YYYY-MM-DD" of a cell, the neighbouring months' days in their own month.
void WriteCellDate(MarkupWriter& out, const MonthGrid& grid, const DayCell& cell) {
  int year = grid.year;
  int month = grid.month;
  if (cell.kind == CellKind::PreviousMonth && --month == 0) {
    month = 12;
    --year;
  } else if (cell.kind == CellKind::NextMonth && ++month == 13) {
    month = 1;
    ++year;
  }
  const std::array<char, 10> text = IsoDigits(year, month, cell.day);
  out.Raw(std::string_view(text.data(), text.size()));
}

// "page?MV=date QueryString", MV after the StateName
void WriteAddress(MarkupWriter& out, std::string_view page, std::string_view dateText,
                  const CalendarLook& look) {
  out.Raw("\"", page, "?", look.mvName, "=", dateText, look.queryString, "\"");
}

void WriteWrapperOpening(MarkupWriter& out, const CalendarLook& look) {
  out.Raw("<div class=\"hx-month");
  if (!look.cssClass.empty()) out.Raw(" ", look.cssClass);
  out.Raw("\"");
  if (look.rightToLeft) out.Raw(" dir=\"rtl\"");
  const std::string width = look.width > 0 ? std::to_string(look.width) + "px" : "";
  const std::string height = look.height > 0 ? std::to_string(look.height) + "px" : "";
  constexpr auto kLength = CustomProperty::Kind::Length;
  frame::AppendCustomProperties(out, {{"--hx-title-fore", look.titleForeColor},
                                      {"--hx-title-back", look.titleBackColor},
                                      {"--hx-trailing-fore", look.trailingForeColor},
                                      {"--hx-month-back", look.monthBackColor},
                                      {"--hx-width", width, kLength},
                                      {"--hx-height", height, kLength}});
  out.Raw(">");
}

// A month link: the arrow for the eye, the month's name for everyone else (and for text
// browsers, which show both). A month without a day in MinDate .. MaxDate has no link.
void WriteMonthLink(MarkupWriter& out, const CalendarLook& look, std::string_view hook,
                    std::string_view dateText, bool linked, std::string_view arrow,
                    std::string_view name) {
  if (!linked) return;
  out.Raw("<a class=\"", hook, "\" href=");
  WriteAddress(out, look.pageName, dateText, look);
  out.Raw("><span class=\"hx-arrow\" aria-hidden=\"true\">", arrow, "</span>");
  out.Raw("<span class=\"hx-name\">");
  WriteShown(out, look, name);
  out.Raw("</span></a>");
}

void WriteCaption(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  out.Raw("<caption>");
  WriteMonthLink(out, look, "hx-previous", grid.previousMonthText, grid.previousMonthLinked,
                 "&lsaquo;", look.previousMonthName);
  // Blanks around the title, so that a text browser does not run the names together.
  out.Raw(" <span class=\"hx-title\">");
  WriteShown(out, look, grid.title);
  out.Raw("</span> ");
  WriteMonthLink(out, look, "hx-next", grid.nextMonthText, grid.nextMonthLinked, "&rsaquo;",
                 look.nextMonthName);
  out.Raw("</caption>");
}

void WriteWeekdayHead(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid) {
  out.Raw("<thead><tr>");
  for (int k = 0; k < 7; ++k) {
    const auto weekday = static_cast<std::size_t>((grid.firstDayOfWeek - 1 + k) % 7);
    out.Raw("<th scope=\"col\" abbr=\"").Escaped(look.weekdayFullNames[weekday]).Raw("\">");
    out.Escaped(look.weekdayNames[weekday]).Raw("</th>");
  }
  out.Raw("</tr></thead>");
}

// class="hx-trailing hx-out hx-today hx-marked" as far as they hold, then aria-current.
void WriteCellOpening(MarkupWriter& out, const DayCell& cell) {
  out.Raw("<td");
  std::string_view separator = " class=\"";
  const auto hook = [&](bool holds, std::string_view name) {
    if (!holds) return;
    out.Raw(separator, name);
    separator = " ";
  };
  hook(cell.kind != CellKind::ShownMonth, "hx-trailing");
  hook(!cell.linked, "hx-out");
  hook(cell.today, "hx-today");
  hook(cell.marked, "hx-marked");
  if (separator == " ") out.Raw("\"");
  if (cell.today) out.Raw(" aria-current=\"date\"");
  out.Raw(">");
}

// What every day link of one render writes around its date, joined once per render: a shown
// day's link to RedirectURL and a neighbouring day's link to this page.
struct DayLinkTexts {
  explicit DayLinkTexts(const CalendarLook& look) {
    MarkupWriter(dayBeforeDate).Raw("<a");
    if (!look.targetAttribute.empty()) MarkupWriter(dayBeforeDate).Raw(" ", look.targetAttribute);
    MarkupWriter(dayBeforeDate).Raw(" href=\"", look.redirectURL, "?", look.mvName, "=");
    MarkupWriter(dayAfterDate).Raw(look.queryString, "\"");
    if (!look.dhtml.empty()) MarkupWriter(dayAfterDate).Raw(" ", look.dhtml);
    MarkupWriter(dayAfterDate).Raw(">");
    MarkupWriter(neighbourBeforeDate).Raw("<a href=\"", look.pageName, "?", look.mvName, "=");
    MarkupWriter(neighbourAfterDate).Raw(look.queryString, "\">");
  }

  std::string dayBeforeDate;        // <a TARGET href="RedirectURL?MV=
  std::string dayAfterDate;         // QueryString" DHTML>
  std::string neighbourBeforeDate;  // <a href="page?MV=
  std::string neighbourAfterDate;   // QueryString">
};

// A shown-month day's link when the page gave the day its own address, class or title.
[[gnu::noinline]] void WriteChosenDayLinkOpening(MarkupWriter& out, const CalendarLook& look,
                                                 const DayCell& cell, const ChosenDay& chosen) {
  out.Raw("<a");
  if (!chosen.cssClass.empty()) out.Raw(" class=\"", chosen.cssClass, "\"");
  if (!look.targetAttribute.empty()) out.Raw(" ", look.targetAttribute);
  out.Raw(" href=");
  if (!chosen.url.empty()) {
    out.Quoted(chosen.url);
  } else {
    WriteAddress(out, look.redirectURL, cell.dateText, look);
  }
  if (!chosen.toolTipText.empty()) out.Raw(" title=").Quoted(chosen.toolTipText);
  if (!look.dhtml.empty()) out.Raw(" ", look.dhtml);
  out.Raw(">");
}

void WriteDayCell(MarkupWriter& out, const CalendarLook& look, const DayLinkTexts& texts,
                  const MonthGrid& grid, const DayCell& cell) {
  WriteCellOpening(out, cell);
  if (!cell.linked) {
    // No link.
  } else if (cell.kind != CellKind::ShownMonth) {
    out.Raw(texts.neighbourBeforeDate, cell.dateText, texts.neighbourAfterDate);
  } else if (look.chosenDays.empty()) {
    out.Raw(texts.dayBeforeDate, cell.dateText, texts.dayAfterDate);
  } else {
    WriteChosenDayLinkOpening(out, look, cell,
                              look.chosenDays[static_cast<std::size_t>(cell.day - 1)]);
  }
  out.Raw("<time datetime=\"");
  WriteCellDate(out, grid, cell);
  out.Raw("\">");
  WriteShownNumber(out, look, cell.day);
  out.Raw(cell.linked ? "</time></a></td>" : "</time></td>");
}

void WriteTodayLine(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid,
                    std::string_view todayIso) {
  out.Raw("<p class=\"hx-today-line\">");
  if (grid.todayLinked) {
    out.Raw("<a href=");
    WriteAddress(out, look.pageName, grid.todayText, look);
    out.Raw(">");
  }
  out.Escaped(look.todayLabel).Raw(": <time datetime=\"", todayIso, "\">");
  WriteShown(out, look, grid.todayText);
  out.Raw("</time>");
  out.Raw(grid.todayLinked ? "</a></p>" : "</p>");
}

}  // namespace

std::string IsoDate(int year, int month, int day) {
  if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99) {
    const std::array<char, 10> text = IsoDigits(year, month, day);
    return std::string(text.data(), text.size());
  }
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string ShownDigits(std::string_view text, const std::array<std::string, 10>* digits) {
  if (!digits || (*digits)[0].empty()) return std::string(text);
  std::string shown;
  shown.reserve(text.size() * 2);
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      shown += (*digits)[static_cast<std::size_t>(c - '0')];
    } else {
      shown += c;
    }
  }
  return shown;
}

void WriteModernCalendar(MarkupWriter& out, const CalendarLook& look, const MonthGrid& grid,
                         const PieceSink& emit) {
  const auto flush = [&](bool first) {
    emit(out.Buffer(), first);
    out.Buffer().clear();
  };
  WriteWrapperOpening(out, look);
  out.Raw("<table>");
  WriteCaption(out, look, grid);
  WriteWeekdayHead(out, look, grid);
  out.Raw("<tbody>");
  flush(true);
  const DayLinkTexts texts(look);
  for (std::size_t k = 0; k < grid.cells.size(); k += 7) {
    out.Raw("<tr>");
    for (std::size_t i = k; i < k + 7 && i < grid.cells.size(); ++i) {
      WriteDayCell(out, look, texts, grid, grid.cells[i]);
    }
    out.Raw("</tr>");
    flush(false);
  }
  out.Raw("</tbody></table>");
  if (look.showToday) WriteTodayLine(out, look, grid, look.todayIso);
  out.Raw("</div>");
  flush(false);
}

}  // namespace hx::monthview
