-- The frame every demo page shares: head, navigation, title, the switch rows that change a
-- control's settings, and the settings that travel in the query string. A page takes it with
-- Server.Include("_layout.lua").
local function Html(text) return Server.HTMLEncode(text) end

local navigation = {
  {"/", "Overview"}, {"/treeview", "TreeView"}, {"/listview", "ListView"},
  {"/monthview", "MonthView"}, {"/folders", "Folders"},
}
-- The Documents page browses the host's data folder, when it has one (--data).
if Server.Files then navigation[#navigation + 1] = {"/docs", "Documents"} end
-- The Packages page reads the host's packages database, when it has one (--database).
if pcall(Server.Database, "packages") then
  navigation[#navigation + 1] = {"/packages", "Packages"}
end

-- A whole number from the query, accepted only within minimum..maximum; else the fallback.
local function QueryNumber(name, minimum, maximum, fallback)
  local text = Request.QueryString(name)
  local first = text:sub(1, 1) == "-" and 2 or 1
  if #text < first then return fallback end
  for i = first, #text do
    local b = text:byte(i)
    if b < 48 or b > 57 then return fallback end
  end
  local value = math.tointeger(tonumber(text))
  if not value or value < minimum or value > maximum then return fallback end
  return value
end

-- The controls' AccessibleMarkup: on unless the query says a11y=0; every link carries it.
local function Accessible() return QueryNumber("a11y", 0, 1, 1) end

-- The controls' Markup: hxModern (1) unless the query says markup=classic; every link carries
-- it. MarkupName gives the value the links carry.
local function Markup() return Request.QueryString("markup") == "classic" and 0 or 1 end
local function MarkupName() return Markup() == 0 and "classic" or "modern" end

-- The query the navigation links carry: the switches of the frame that are not at their default.
local function FrameQuery()
  local parts = {}
  if Accessible() == 0 then parts[#parts + 1] = "a11y=0" end
  if Markup() == 0 then parts[#parts + 1] = "markup=classic" end
  return #parts > 0 and "?" .. table.concat(parts, "&") or ""
end

local function BeginPage(title, current)
  Response.Write('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">' ..
                 '<meta name="viewport" content="width=device-width"><title>', Html(title),
                 ' - Halvex Web Controls</title><link rel="stylesheet" href="/style.css">' ..
                 '<link rel="stylesheet" href="/theme/halvex.css"></head>\n' ..
                 '<body><header class="bar"><span class="brand">Halvex Web Controls</span><nav>')
  local query = FrameQuery()
  for _, item in ipairs(navigation) do
    Response.Write(item[1] == current and '<a class="here" href="' or '<a href="', item[1], query,
                   '">', item[2], '</a>')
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

-- Settings that travel in the query string, in order; values percent-encoded. Each setting is
-- kept as its encoded name=value, so a link that changes one setting encodes that one only.
local Settings = {}
Settings.__index = Settings
function Settings.new()
  return setmetatable({names = {}, values = {}, places = {}, encoded = {}}, Settings)
end
function Settings:Set(name, value)
  local text = tostring(value)
  local place = self.places[name]
  if place == nil then
    place = #self.names + 1
    self.names[place], self.places[name] = name, place
  end
  self.values[name] = text
  self.encoded[place] = name .. "=" .. Server.URLEncode(text)
end
-- The query of every setting; with changed given, that setting's value is value instead.
function Settings:Query(changed, value)
  local place = changed ~= nil and self.places[changed]
  if not place then return table.concat(self.encoded, "&") end
  local encoded = self.encoded
  local own, kept = changed .. "=" .. Server.URLEncode(tostring(value)), encoded[place]
  encoded[place] = own
  local query = table.concat(encoded, "&")
  encoded[place] = kept
  return query
end
function Settings:With(name, value) return self:Query(name, value) end
function Settings:Copy()
  local copy = Settings.new()
  for _, name in ipairs(self.names) do copy:Set(name, self.values[name]) end
  return copy
end

-- The AccessibleMarkup switch row; link(value) is the page's address with a11y set to value.
local function AccessibleSwitch(link)
  local accessible = Accessible()
  SwitchRow("AccessibleMarkup", {
    {href = link(1), label = "True", current = accessible == 1},
    {href = link(0), label = "False", current = accessible == 0}})
end

-- The Markup switch row; link(value) is the page's address with markup set to value.
local function MarkupSwitch(link)
  local markup = Markup()
  SwitchRow("Markup", {
    {href = link("modern"), label = "1 hxModern", current = markup == 1},
    {href = link("classic"), label = "0 hxClassic", current = markup == 0}})
end

return {Html = Html, BeginPage = BeginPage, EndPage = EndPage, SwitchRow = SwitchRow,
        QueryNumber = QueryNumber, Settings = Settings, Accessible = Accessible,
        AccessibleSwitch = AccessibleSwitch, Markup = Markup, MarkupName = MarkupName,
        MarkupSwitch = MarkupSwitch, FrameQuery = FrameQuery}
