// The MonthView demo: a calendar whose day links go to a day page (RedirectURL), with the
// today row switched on and off, four colour schemes, the server's weekday names, the first day
// of the week and a booking range. The day page shows the chosen date
// and the same calendar with that day marked.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "demo_pages.h"
#include "layout.h"

namespace hx::host::demo {
namespace {

// Serves two pages that draw the same calendar control from the query string alone. Each request
// runs ReadSettings first, which turns the query into numbers and also builds the query text that
// later links carry. MonthViewPage then writes the switch rows, whose links each change one
// setting, and the calendar; DayPage writes the chosen date, the calendar and a link back. Both go
// through ShowCalendar, so a property set there affects both pages.
struct Scheme {
  std::string_view name;
  // Empty colours leave the control's own defaults.
  std::string_view titleBack, titleFore, monthBack, trailingFore;
};

// The position is the number in the scheme parameter: scheme=2 gives Forest with title colour
// #2E6B2A. Reordering the rows changes what existing links show, and row 0 is what a request
// without the parameter gets.
constexpr std::array<Scheme, 4> kSchemes{{
    {"Defaults", "", "", "", ""},
    {"Ocean", "#1F3F66", "#FFFFFF", "#EAF3FB", "#5A6E84"},
    {"Forest", "#2E6B2A", "#F5F0E1", "#F1F8EF", "#5B7353"},
    {"Sunset", "#C0392B", "#FFF4E0", "#FFF8F0", "#9A5A44"},
}};

// The booking range: texts the server reads in either day/month order, since a day above 12
// cannot be a month.
constexpr std::string_view kBookingFrom = "12/14/2026";
// ShowCalendar and the label of the range switch both use these two constants, so a changed date
// shows in both places. The range runs over a year end, from 14 December 2026 to 20 January 2027.
constexpr std::string_view kBookingTo = "1/20/2027";

// The switches of one request, held twice: as numbers for the control's properties and, in query,
// as text for links. ReadSettings fills both together; a new setting needs both, or it is lost at
// the next click.
struct CalendarSettings {
  int scheme = 0;
  int showToday = 1;
  int wide = 0;
  int labels = 0;
  int first = 0;
  int range = 0;
  int accessible = 1;
  int markup = 1;
  Settings query;
};

CalendarSettings ReadSettings(const Page& page) {
  CalendarSettings s;
  // ShowCalendar indexes kSchemes with this number unchecked, so the upper bound 3 has to stay one
  // below the array's size.
  s.scheme = QueryNumber(page, "scheme", 0, 3, 0);
  s.showToday = QueryNumber(page, "today", 0, 1, 1);
  s.wide = QueryNumber(page, "wide", 0, 1, 0);
  s.labels = QueryNumber(page, "labels", 0, 1, 0);
  // Takes 0 to 8, though the switch row offers only 0, 7 and 8. With first=3 the control gets 3
  // and no choice in the row is marked as current.
  s.first = QueryNumber(page, "first", 0, 8, 0);
  s.range = QueryNumber(page, "range", 0, 1, 0);
  s.accessible = Accessible(page);
  s.markup = Markup(page);
  s.query.Set("scheme", std::to_string(s.scheme));
  s.query.Set("today", std::to_string(s.showToday));
  s.query.Set("wide", std::to_string(s.wide));
  s.query.Set("labels", std::to_string(s.labels));
  s.query.Set("first", std::to_string(s.first));
  s.query.Set("range", std::to_string(s.range));
  s.query.Set("a11y", std::to_string(s.accessible));
  // The link carries the markup's name, while s.markup holds the value the control's Markup
  // property takes.
  s.query.Set("markup", std::string(MarkupName(page)));
  return s;
}

// Creates, sets up and shows the calendar; every day link goes to the day page.
void ShowCalendar(Page& page, const CalendarSettings& s) {
  const Scheme& scheme = kSchemes[s.scheme];
  Dispatch calendar = page.Create("HXMONT.ASPMonthView");
  calendar.Let("EncodeTexts", true);
  calendar.Let("RedirectURL", "day");
  calendar.Let("ShowToday", s.showToday == 1);
  calendar.Let("Class", "mv");
  calendar.Let("Height", s.wide == 1 ? 240 : 180);
  if (s.wide == 1) calendar.Let("Width", 320);
  // titleBack alone decides for all four colours, so a scheme that fills in others but leaves this
  // one empty would have them ignored.
  if (!scheme.titleBack.empty()) {
    calendar.Let("TitleBackColor", scheme.titleBack);
    calendar.Let("TitleForeColor", scheme.titleFore);
    calendar.Let("MonthBackColor", scheme.monthBack);
    calendar.Let("TrailingForeColor", scheme.trailingFore);
  }
  calendar.Let("LocalizedLabels", s.labels == 1);
  calendar.Let("FirstDayOfWeek", s.first);
  calendar.Let("AccessibleMarkup", s.accessible == 1);
  calendar.Let("Markup", s.markup);
  if (s.range == 1) {
    calendar.Let("MinDate", kBookingFrom);
    calendar.Let("MaxDate", kBookingTo);
  }
  // Carried by every link after the date, so the settings survive navigation.
  calendar.Let("QueryString", s.query.Query());
  page.Write("<div class=\"panel calendar\" id=\"calendar\">");
  calendar.Call("Show");
  page.Write("</div>\n");
}

void Switches(Page& page, const CalendarSettings& s, std::string_view target) {
  const std::string base = std::string(target) + "?";
  page.Write("<div class=\"switches\">");
  std::vector<Choice> schemes;
  for (int i = 0; i < static_cast<int>(kSchemes.size()); ++i) {
    // With gives the query text with one setting replaced. From scheme=0 and wide=1, the link for
    // i = 3 has scheme=3 and still wide=1.
    schemes.push_back({base + s.query.With("scheme", std::to_string(i)),
                       std::string(kSchemes[i].name), i == s.scheme});
  }
  SwitchRow(page, "Colours", schemes);
  SwitchRow(page, "ShowToday",
            {{base + s.query.With("today", "1"), "True", s.showToday == 1},
             {base + s.query.With("today", "0"), "False", s.showToday == 0}});
  SwitchRow(page, "Width",
            {{base + s.query.With("wide", "0"), "default (180)", s.wide == 0},
             {base + s.query.With("wide", "1"), "320", s.wide == 1}});
  SwitchRow(page, "LocalizedLabels",
            {{base + s.query.With("labels", "0"), "False", s.labels == 0},
             {base + s.query.With("labels", "1"), "True", s.labels == 1}});
  std::vector<Choice> firstDays;
  for (const auto& [day, label] :
       {std::pair{0, "Monday (0)"}, std::pair{7, "Sunday (7)"}, std::pair{8, "locale (8)"}}) {
    firstDays.push_back({base + s.query.With("first", std::to_string(day)), label, s.first == day});
  }
  SwitchRow(page, "FirstDayOfWeek", firstDays);
  SwitchRow(page, "MinDate, MaxDate",
            {{base + s.query.With("range", "0"), "none", s.range == 0},
             {base + s.query.With("range", "1"),
              std::string(kBookingFrom) + " to " + std::string(kBookingTo), s.range == 1}});
  AccessibleSwitch(page,
                   [&](std::string_view value) { return base + s.query.With("a11y", value); });
  MarkupSwitch(page, [&](std::string_view value) { return base + s.query.With("markup", value); });
  page.Write("</div>\n");
}

}  // namespace

void MonthViewPage(Page& page) {
  const CalendarSettings settings = ReadSettings(page);
  BeginPage(page, "MonthView", "/monthview");
  page.Write(
      "<p class=\"intro\">The arrows move to the previous and the next month; a day opens the "
      "day page (RedirectURL). The month travels in the link's MV parameter, written in the "
      "server's short date, which this host takes from its --locale (or --date-format) option; "
      "so do the month and weekday names. With a range set, days outside it have no link."
      "</p>\n");
  Switches(page, settings, "monthview");
  ShowCalendar(page, settings);
  EndPage(page);
}

void DayPage(Page& page) {
  const CalendarSettings settings = ReadSettings(page);
  // MV is read apart from the settings and is not part of settings.query, so it has to be added by
  // hand where a link needs it.
  const std::string chosen = page.Query("MV");
  BeginPage(page, "The chosen day", "/monthview");
  if (chosen.empty()) {
    page.Write("<p class=\"chosen\" id=\"chosen\">No day was chosen.</p>\n");
  } else {
    page.Write("<p class=\"chosen\">You chose <b id=\"chosen\">");
    page.WriteText(chosen);
    page.Write("</b>.</p>\n");
  }
  // RedirectURL is "day" here too, so a click on another day opens this page again with the new
  // date.
  ShowCalendar(page, settings);
  Settings back = settings.query;
  // Puts the date into a copy of the settings, so the link back names the chosen day's month as
  // well as the switches. Without a date the parameter is left out rather than sent empty.
  if (!chosen.empty()) back.Set("MV", chosen);
  page.Write("<p><a href=\"");
  page.WriteText("monthview?" + back.Query());
  page.Write("\">Back to the calendar</a></p>\n");
  EndPage(page);
}

}  // namespace hx::host::demo
