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

-- The frame's switches, read from the query on their first use in this page (the module runs
-- once per include, so each page reads its own request).
local accessible, markup

-- The controls' AccessibleMarkup: on unless the query says a11y=0; every link carries it.
local function Accessible()
  if accessible == nil then accessible = QueryNumber("a11y", 0, 1, 1) end
  return accessible
end

-- The controls' Markup: hxModern (1) unless the query says markup=classic; every link carries
-- it. MarkupName gives the value the links carry.
local function Markup()
  if markup == nil then markup = Request.QueryString("markup") == "classic" and 0 or 1 end
  return markup
end
local function MarkupName() return Markup() == 0 and "classic" or "modern" end

-- The query the navigation links carry: the switches of the frame that are not at their default.
local frameQueries = {[0] = {[0] = "?a11y=0&markup=classic", [1] = "?a11y=0"},
                      [1] = {[0] = "?markup=classic", [1] = ""}}
local function FrameQuery() return frameQueries[Accessible()][Markup()] end

-- The frame's fixed texts are each one literal (\z joins the lines): a constant of the loaded
-- chunk, made once per version of this file rather than joined on every page.
local function BeginPage(title, current)
  Response.Write('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">\z
                  <meta name="viewport" content="width=device-width"><title>', Html(title),
                 ' - Halvex Web Controls</title><link rel="stylesheet" href="/style.css">\z
                  <link rel="stylesheet" href="/theme/halvex.css"></head>\n\z
                  <body><header class="bar"><span class="brand">Halvex Web Controls</span><nav>')
  local query = FrameQuery()
  for _, item in ipairs(navigation) do
    Response.Write(item[1] == current and '<a class="here" href="' or '<a href="', item[1], query,
                   '">', item[2], '</a>')
  end
  Response.Write('</nav></header>\n<main><h1>', Html(title), '</h1>\n')
end

local function EndPage()
  Response.Write('</main>\n<footer>Served by hxhost. The controls write their own markup; the \z
                  pages only set their properties, add their items and ask them to show.\z
                  </footer>\n</body></html>\n')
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
-- kept as its encoded name=value, so a link that changes one setting encodes that one only; the
-- settings before and after each one are joined once, on the first link that changes it, since a
-- switch row makes a link for each of its choices.
local Settings = {}
Settings.__index = Settings
function Settings.new()
  return setmetatable({names = {}, values = {}, places = {}, encoded = {}, around = {}}, Settings)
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
  if next(self.around) ~= nil then self.around = {} end
end
-- The joined settings before the one at place (with its "&") and after it (with its "&").
local function Around(self, place)
  local encoded = self.encoded
  local before = place > 1 and table.concat(encoded, "&", 1, place - 1) .. "&" or ""
  local after = place < #encoded and "&" .. table.concat(encoded, "&", place + 1) or ""
  local around = {before, after}
  self.around[place] = around
  return around
end
-- The query of every setting, with the setting name's value given as value instead.
function Settings:With(name, value)
  local place = self.places[name]
  if not place then return table.concat(self.encoded, "&") end
  local around = self.around[place] or Around(self, place)
  return around[1] .. name .. "=" .. Server.URLEncode(tostring(value)) .. around[2]
end
-- The query of every setting; with changed given, that setting's value is value instead.
function Settings:Query(changed, value)
  if changed == nil then return table.concat(self.encoded, "&") end
  return self:With(changed, value)
end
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
