-- The frame every demo page shares: head, navigation, title, and the switch rows that change a
-- control's settings. (A page is one file: each demo page carries its own copy.)
local function Html(text) return Server.HTMLEncode(text) end

local navigation = {
  {"/", "Overview"}, {"/treeview", "TreeView"}, {"/listview", "ListView"},
  {"/monthview", "MonthView"},
}

local function BeginPage(title, current)
  Response.Write('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">' ..
                 '<meta name="viewport" content="width=device-width"><title>', Html(title),
                 ' - Halvex Web Controls</title><link rel="stylesheet" href="/style.css"></head>\n' ..
                 '<body><header class="bar"><span class="brand">Halvex Web Controls</span><nav>')
  for _, item in ipairs(navigation) do
    Response.Write(item[1] == current and '<a class="here" href="' or '<a href="', item[1], '">',
                   item[2], '</a>')
  end
  Response.Write('</nav></header>\n<main><h1>', Html(title), '</h1>\n')
end

local function EndPage()
  Response.Write('</main>\n<footer>Served by hxhost. The controls write their own markup; the ' ..
                 'pages only set their properties, add their items and ask them to show.' ..
                 '</footer>\n</body></html>\n')
end

-- A labelled row of links; the current choice is marked and not a link.
local function SwitchRow(label, choices)
  Response.Write('<div class="switch"><span class="label">', Html(label), '</span>')
  for _, choice in ipairs(choices) do
    if choice.current then
      Response.Write('<b class="current">', Html(choice.label), '</b>')
    else
      Response.Write('<a href="', Html(choice.href), '">', Html(choice.label), '</a>')
    end
  end
  Response.Write('</div>\n')
end

-- A whole number from the query, accepted only within minimum..maximum; else the fallback.
local function QueryNumber(name, minimum, maximum, fallback)
  local text = Request.QueryString(name)
  local digits = {text:byte(text:sub(1, 1) == "-" and 2 or 1, -1)}
  if #digits == 0 then return fallback end
  for _, b in ipairs(digits) do
    if b < 48 or b > 57 then return fallback end
  end
  local value = math.tointeger(tonumber(text))
  if not value or value < minimum or value > maximum then return fallback end
  return value
end

-- Settings that travel in the query string, in order; values percent-encoded.
local Settings = {}
Settings.__index = Settings
function Settings.new() return setmetatable({names = {}, values = {}}, Settings) end
function Settings:Set(name, value)
  if self.values[name] == nil then table.insert(self.names, name) end
  self.values[name] = tostring(value)
end
function Settings:Query(changed, value)
  local parts = {}
  for _, name in ipairs(self.names) do
    local v = name == changed and tostring(value) or self.values[name]
    table.insert(parts, name .. "=" .. Server.URLEncode(v))
  end
  return table.concat(parts, "&")
end
function Settings:With(name, value) return self:Query(name, value) end
function Settings:Copy()
  local copy = Settings.new()
  for _, name in ipairs(self.names) do copy:Set(name, self.values[name]) end
  return copy
end

-- The calendar both MonthView pages show: its day links go to the day page (RedirectURL), with
-- the today row switched on and off, four colour schemes, the server's weekday names, the first
-- day of the week and a booking range.
local schemes = {
  {name = "Defaults"},
  {name = "Ocean", titleBack = "#1F3F66", titleFore = "#FFFFFF", monthBack = "#EAF3FB",
   trailingFore = "#9DB4CC"},
  {name = "Forest", titleBack = "#2E6B2A", titleFore = "#F5F0E1", monthBack = "#F1F8EF",
   trailingFore = "#A8C3A0"},
  {name = "Sunset", titleBack = "#C0392B", titleFore = "#FFF4E0", monthBack = "#FFF8F0",
   trailingFore = "#E0A890"},
}

-- The booking range: texts the server reads in either day/month order, since a day above 12
-- cannot be a month.
local bookingFrom, bookingTo = "12/14/2026", "1/20/2027"

local function ReadSettings()
  local s = {scheme = QueryNumber("scheme", 0, 3, 0), showToday = QueryNumber("today", 0, 1, 1),
             wide = QueryNumber("wide", 0, 1, 0), labels = QueryNumber("labels", 0, 1, 0),
             first = QueryNumber("first", 0, 8, 0), range = QueryNumber("range", 0, 1, 0),
             query = Settings.new()}
  s.query:Set("scheme", s.scheme)
  s.query:Set("today", s.showToday)
  s.query:Set("wide", s.wide)
  s.query:Set("labels", s.labels)
  s.query:Set("first", s.first)
  s.query:Set("range", s.range)
  return s
end

-- Creates, sets up and shows the calendar; every day link goes to the day page.
local function ShowCalendar(s)
  local scheme = schemes[s.scheme + 1]
  local calendar = Server.CreateObject("HXMONT.ASPMonthView")
  calendar.RedirectURL = "day"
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
  Response.Write('</div>\n')
end

local settings = ReadSettings()
BeginPage("MonthView", "/monthview")
Response.Write('<p class="intro">The arrows move to the previous and the next month; a day ' ..
               'opens the day page (RedirectURL). The month travels in the link\'s MV ' ..
               'parameter, written in the server\'s short date, which this host takes from ' ..
               'its --locale (or --date-format) option; so do the month and weekday names. ' ..
               'With a range set, days outside it have no link.</p>\n')
Switches(settings, "monthview")
ShowCalendar(settings)
EndPage()
