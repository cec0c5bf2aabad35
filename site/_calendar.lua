local layout = Server.Include("_layout.lua")
local SwitchRow, QueryNumber, Settings = layout.SwitchRow, layout.QueryNumber, layout.Settings

-- The calendar both MonthView pages show (Server.Include("_calendar.lua")): its day links go to
-- the day page (RedirectURL), with the today row switched on and off, four colour schemes, the
-- server's weekday names, the first day of the week and a booking range.
local schemes = {
  {name = "Defaults"},
  {name = "Ocean", titleBack = "#1F3F66", titleFore = "#FFFFFF", monthBack = "#EAF3FB",
   trailingFore = "#5A6E84"},
  {name = "Forest", titleBack = "#2E6B2A", titleFore = "#F5F0E1", monthBack = "#F1F8EF",
   trailingFore = "#5B7353"},
  {name = "Sunset", titleBack = "#C0392B", titleFore = "#FFF4E0", monthBack = "#FFF8F0",
   trailingFore = "#9A5A44"},
}

-- The booking range: texts the server reads in either day/month order, since a day above 12
-- cannot be a month.
local bookingFrom, bookingTo = "12/14/2026", "1/20/2027"

local function ReadSettings()
  local s = {scheme = QueryNumber("scheme", 0, 3, 0), showToday = QueryNumber("today", 0, 1, 1),
             wide = QueryNumber("wide", 0, 1, 0), labels = QueryNumber("labels", 0, 1, 0),
             first = QueryNumber("first", 0, 8, 0), range = QueryNumber("range", 0, 1, 0),
             accessible = layout.Accessible(), markup = layout.Markup(), query = Settings.new()}
  s.query:Set("scheme", s.scheme)
  s.query:Set("today", s.showToday)
  s.query:Set("wide", s.wide)
  s.query:Set("labels", s.labels)
  s.query:Set("first", s.first)
  s.query:Set("range", s.range)
  s.query:Set("a11y", s.accessible)
  s.query:Set("markup", layout.MarkupName())
  -- With a host of several locales (--locale en-US,de-DE,...), the language travels in the
  -- links too: "lang" names one of them, empty leaves the choice to the browser's
  -- Accept-Language. It is set before the calendar is created, which reads that locale's dates.
  s.locales = Server.Locales
  if #s.locales > 1 then
    local asked = Request.QueryString("lang"):lower()
    s.lang, s.browserLocale = "", Server.Locale
    for _, tag in ipairs(s.locales) do
      if tag:lower() == asked then s.lang = tag end
    end
    if s.lang ~= "" then Server.Locale = s.lang end
    s.query:Set("lang", s.lang)
  end
  return s
end

-- Creates, sets up and shows the calendar; every day link goes to the day page, or to the page
-- named by target.
local function ShowCalendar(s, target)
  local scheme = schemes[s.scheme + 1]
  local calendar = Server.CreateObject("HXMONT.ASPMonthView")
  calendar.EncodeTexts = true
  calendar.RedirectURL = target or "day"
  calendar.ShowToday = s.showToday == 1
  calendar.Class = "mv"
  calendar.Height = s.wide == 1 and 240 or 180
  if s.wide == 1 then calendar.Width = 320 end
  if scheme.titleBack then
    calendar.TitleBackColor = scheme.titleBack
    calendar.TitleForeColor = scheme.titleFore
    calendar.MonthBackColor = scheme.monthBack
    calendar.TrailingForeColor = scheme.trailingFore
  end
  calendar.LocalizedLabels = s.labels == 1
  calendar.FirstDayOfWeek = s.first
  calendar.AccessibleMarkup = s.accessible == 1
  calendar.Markup = s.markup
  if s.range == 1 then
    calendar.MinDate = bookingFrom
    calendar.MaxDate = bookingTo
  end
  -- Carried by every link after the date, so the settings survive navigation.
  calendar.QueryString = s.query:Query()
  Response.Write('<div class="panel calendar" id="calendar">')
  calendar.Show()
  Response.Write('</div>\n')
end

local function Switches(s, target)
  local base = target .. "?"
  Response.Write('<div class="switches">')
  local rows = {}
  for i, scheme in ipairs(schemes) do
    rows[i] = {href = base .. s.query:With("scheme", i - 1), label = scheme.name,
               current = i - 1 == s.scheme}
  end
  SwitchRow("Colours", rows)
  SwitchRow("ShowToday", {
    {href = base .. s.query:With("today", 1), label = "True", current = s.showToday == 1},
    {href = base .. s.query:With("today", 0), label = "False", current = s.showToday == 0}})
  SwitchRow("Width", {
    {href = base .. s.query:With("wide", 0), label = "default (180)", current = s.wide == 0},
    {href = base .. s.query:With("wide", 1), label = "320", current = s.wide == 1}})
  SwitchRow("LocalizedLabels", {
    {href = base .. s.query:With("labels", 0), label = "False", current = s.labels == 0},
    {href = base .. s.query:With("labels", 1), label = "True", current = s.labels == 1}})
  local firstDays = {}
  for i, day in ipairs({{0, "Monday (0)"}, {7, "Sunday (7)"}, {8, "locale (8)"}}) do
    firstDays[i] = {href = base .. s.query:With("first", day[1]), label = day[2],
                    current = s.first == day[1]}
  end
  SwitchRow("FirstDayOfWeek", firstDays)
  SwitchRow("MinDate, MaxDate", {
    {href = base .. s.query:With("range", 0), label = "none", current = s.range == 0},
    {href = base .. s.query:With("range", 1), label = bookingFrom .. " to " .. bookingTo,
     current = s.range == 1}})
  layout.AccessibleSwitch(function(value) return base .. s.query:With("a11y", value) end)
  layout.MarkupSwitch(function(value) return base .. s.query:With("markup", value) end)
  if #s.locales > 1 then
    local languages = {{href = base .. s.query:With("lang", ""), label = "browser's (" ..
                        s.browserLocale .. ")", current = s.lang == ""}}
    for _, tag in ipairs(s.locales) do
      languages[#languages + 1] = {href = base .. s.query:With("lang", tag), label = tag,
                                   current = s.lang == tag}
    end
    SwitchRow("Language", languages)
  end
  Response.Write('</div>\n')
end

-- The layout this module ran, for a page that would otherwise include it a second time.
return {ReadSettings = ReadSettings, ShowCalendar = ShowCalendar, Switches = Switches,
        layout = layout}
