local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local SwitchRow, QueryNumber, Settings = layout.SwitchRow, layout.QueryNumber, layout.Settings

-- The Folders demo: a tree of 1,000,000 generated folders, of which each request adds only the
-- roots, the branches it opens or selects and their children (the others drawn Expandable),
-- beside a sorted, paged list of the selected folder's entries and a calendar of their
-- modification dates. One page state joins the three: the links of each keep the others' state
-- and the page's settings.
local tvwChild, lvwLeft, lvwRight, lvwReport = 4, 0, 1, 3
local total = 1000000

-- The hierarchy, never stored: a folder is its path (the names from a root down, joined by
-- "/"), and how many folders lie below it decides its children. A hash of the path picks how
-- many there are, how the folders below are shared out among them and what they are called.
-- The words have no k or s, whose capitals have other letters folding to them: a name then
-- matches another text ignoring letter case exactly when their lower cases agree, as the
-- tree's collection compares keys.
local words = {
  "alpha", "archive", "budget", "camera", "data", "delta", "export", "figure", "graph",
  "holiday", "image", "invoice", "journal", "letter", "media", "minute", "movie", "note",
  "office", "paper", "photo", "plan", "print", "private", "project", "public", "recipe",
  "report", "review", "temp", "theme", "travel", "video", "year", "zone", "album", "cache",
  "client", "config", "demo", "font", "game", "help", "home", "inbox", "layout", "legal", "mail"}

-- 64-bit FNV-1a, then mixed so that texts differing in their last byte land far apart; on
-- Lua's wrapping integers, where >> shifts in zeros, as the C++ pages compute it. FNV-1a reads
-- a text byte by byte, so a folder keeps the state after its path and each text that starts
-- with the path goes on from there.
local function Extend(state, text)
  for i = 1, #text do state = (state ~ text:byte(i)) * 0x100000001b3 end
  return state
end

local function Pick(state, suffix, n)
  local hash = Extend(state, suffix)
  hash = (hash ~ (hash >> 29)) * 0xbf58476d1ce4e5b9
  hash = hash ~ (hash >> 32)
  return (hash >> 33) % n
end

local top = {path = "", below = total, state = 0xcbf29ce484222325}
local known = {}  -- every folder met in this request, by path

local function ChildrenOf(folder)
  folder = folder or top
  if folder.children then return folder.children end
  local children, path, state, below = {}, folder.path, folder.state, folder.below
  folder.children = children
  if below == 0 then return children end
  local count = math.min(below, 2 + Pick(state, "#n", 9))
  local shared = below - count  -- what is left after one folder each
  local weights, sum = {}, 0
  for i = 1, count do
    weights[i] = 1 + Pick(state, "#w" .. i, 16)
    sum = sum + weights[i]
  end
  local used, running, before = {}, 0, 0
  for i = 1, count do
    running = running + weights[i]
    local upTo = shared * running // sum
    local name = words[1 + Pick(state, "#" .. i, #words)]
    if used[name] then name = name .. "-" .. i end
    used[name] = true
    local step = path == "" and name or "/" .. name
    local child = {name = name, path = path .. step, below = upTo - before,
                   state = Extend(state, step)}
    known[child.path] = child
    children[i] = child
    before = upTo
  end
  return children
end

-- The folders from a root down to the one the text names ignoring letter case, or none. An
-- empty name (a doubled, leading or trailing "/") names nothing.
local function PathTo(text)
  local chain, folder, wanted, at = {}, nil, text:lower(), 1
  while at <= #wanted + 1 do
    local slash = wanted:find("/", at, true) or #wanted + 1
    local name = wanted:sub(at, slash - 1)
    at = slash + 1
    if name == "" then return {} end
    local found
    for _, child in ipairs(ChildrenOf(folder)) do
      if child.name == name then found = child break end
    end
    if not found then return {} end
    folder = found
    chain[#chain + 1] = folder
  end
  return chain
end

-- A date from 2015 to 2024 that the text after the state picks, as yyyy-mm-dd (which sorts as
-- text in date order).
local function Modified(state, seed)
  return string.format("%04d-%02d-%02d", 2015 + Pick(state, seed .. "y", 10),
                       1 + Pick(state, seed .. "m", 12), 1 + Pick(state, seed .. "d", 28))
end

-- Enough files that the list of most folders pages; sizes as plain numbers, so they sort by
-- value.
local function Files(folder)
  local types = {".txt", ".doc", ".png", ".pdf"}
  local files = {}
  for i = 1, 5 + Pick(folder.state, "#f", 56) do
    local seed = "#f" .. i
    files[i] = {name = words[1 + Pick(folder.state, seed, 48)] .. "-" .. i ..
                       types[1 + Pick(folder.state, seed .. "t", 4)],
                sizeKb = 1 + Pick(folder.state, seed .. "b", 900),
                modified = Modified(folder.state, seed)}
  end
  return files
end

local style = QueryNumber("style", 0, 7, 7)
local singleSelect = QueryNumber("single", 0, 1, 0)
local autoScrolling = QueryNumber("scroll", 0, 1, 0)
local accessible = layout.Accessible()
local markup = layout.Markup()
local settings = Settings.new()
settings:Set("style", style)
settings:Set("single", singleSelect)
settings:Set("scroll", autoScrolling)
settings:Set("a11y", accessible)
settings:Set("markup", layout.MarkupName())
local function Link(name, value) return "folders?" .. settings:With(name, value) end

BeginPage("Folders", "/folders")
Response.Write('<p class="intro">A million folders, generated and never stored. Each request ' ..
               'adds to the tree only the open branches and the children of their folders; a ' ..
               'folder whose children were left out still gets its plus box. A column header ' ..
               'sorts the list and the pager pages it; the calendar marks the days its ' ..
               'entries changed. Every link keeps the open folders, the list\'s order and ' ..
               'page and the calendar\'s month; a folder link opens its list at page 1.</p>\n' ..
               '<div class="switches">')
local styles = {}
for s = 0, 7 do styles[#styles + 1] = {href = Link("style", s), label = tostring(s),
                                         current = s == style} end
SwitchRow("Style", styles)
SwitchRow("SingleSelect", {
  {href = Link("single", 0), label = "False", current = singleSelect == 0},
  {href = Link("single", 1), label = "True", current = singleSelect == 1}})
SwitchRow("AutoScrolling", {
  {href = Link("scroll", 0), label = "False", current = autoScrolling == 0},
  {href = Link("scroll", 1), label = "True", current = autoScrolling == 1}})
layout.AccessibleSwitch(function(value) return Link("a11y", value) end)
layout.MarkupSwitch(function(value) return Link("markup", value) end)
Response.Write('</div>\n')

-- The three controls join one page state, which also carries the page's switches.
local tree = Server.CreateObject("HXTREE.ASPTreeView")
local list = Server.CreateObject("HXLIST.ASPListView")
local calendar = Server.CreateObject("HXMONT.ASPMonthView")
local state = Server.PageState()
state.Add(tree)
state.Add(list)
state.Add(calendar)
for _, name in ipairs({"style", "single", "scroll", "a11y", "markup"}) do state.Keep(name) end

tree.EncodeTexts = true
tree.ImagePath = "images"
tree.Style = style
tree.SingleSelect = singleSelect == 1
tree.AutoScrolling = autoScrolling == 1
tree.AccessibleMarkup = accessible == 1
tree.Markup = markup

-- The tree asks the hierarchy for what the request shows: the roots, the open branches and the
-- children of their folders. The first root's children go in too: it is selected when nothing
-- else is, and its list needs them.
local function FolderOf(key) return known[key] or PathTo(key)[#PathTo(key)] end
local function NodesOf(folders)
  local nodes = {}
  for i, folder in ipairs(folders) do
    nodes[i] = {Key = folder.path, Text = folder.name, Image = "folder16.gif",
                ExpandedImage = "folderopen16.gif"}
  end
  return nodes
end
local folderTree = {
  Roots = function() return NodesOf(ChildrenOf(nil)) end,
  Children = function(key)
    local folder = FolderOf(key)
    return folder and NodesOf(ChildrenOf(folder)) or {}
  end,
  Parent = function(key)
    local chain = PathTo(key)
    return chain[#chain - 1] and NodesOf({chain[#chain - 1]})[1]
  end,
  HasChildren = function(key)
    local folder = FolderOf(key)
    return folder ~= nil and folder.below > 0
  end,
}
local nodes = tree.Nodes
tree.Populate(folderTree, ChildrenOf(nil)[1].path)

-- The tree's request pass, ahead of its render: the folder it selects is the one the list and
-- the calendar show.
tree.ReadState()
local selected = known[tree.SelectedItem.Key]

list.EncodeTexts = true
list.ImagePath = "images"
list.View = lvwReport
list.Width = 330
list.Class = "lv"
list.BackColor = "#FFFFFF"
list.AccessibleMarkup = accessible == 1
list.Markup = markup
list.AllowSorting = true
list.AllowPaging = true
list.PageSize = 20
local headers = list.ColumnHeaders
headers.Add(nil, "name", "Name", 150, lvwLeft, "document16.gif")
headers.Add(nil, "size", "Size (KB)", 80, lvwRight)
headers.Add(nil, "modified", "Modified", 100, lvwLeft, "calendar16.gif")
local items = list.ListItems
local folderItems = {}  -- the folders' items, linked once every item is in
local changes, changedDays = {}, {}  -- the names changed on each day, and the days in order
local function Changed(date, name)
  if not changes[date] then
    changes[date] = {}
    changedDays[#changedDays + 1] = date
  end
  table.insert(changes[date], name)
end
local position = 0
for _, child in ipairs(ChildrenOf(selected)) do
  position = position + 1
  local item = items.Add(nil, "e" .. position, child.name, "folder32.gif", "folder16.gif", nil,
                         nil, "Open " .. child.name .. ", " .. child.below .. " folders below")
  local modified = Modified(child.state, "#")
  item.ListSubItems.Add(nil, "size", "")
  item.ListSubItems.Add(nil, "modified", modified)
  folderItems[#folderItems + 1] = {item = item, path = child.path}
  Changed(modified, child.name)
end
for _, file in ipairs(Files(selected)) do
  position = position + 1
  local item = items.Add(nil, "e" .. position, file.name, "document32.gif", "document16.gif")
  item.ListSubItems.Add(nil, "size", file.sizeKb)
  item.ListSubItems.Add(nil, "modified", file.modified)
  Changed(file.modified, file.name)
end

-- A link to another folder keeps the open branches and the list's order, but leaves out the
-- list's page, which belongs to the folder shown now: the next folder's list starts at page 1.
local function FolderLink(path) return tree.LinkFor(path, "LVPage") end
for _, entry in ipairs(folderItems) do entry.item.URL = FolderLink(entry.path) end

-- The calendar opens at the month of the latest change (until a link names a month) and marks
-- every day with a change, its names as the day's tool tip.
calendar.EncodeTexts = true
calendar.Class = "mv"
calendar.Height = 180
calendar.AccessibleMarkup = accessible == 1
calendar.Markup = markup
local latest = changedDays[1]
for _, date in ipairs(changedDays) do
  if date > latest then latest = date end
  local day = calendar.Days.Add(date)
  day.Marked = true
  day.Class = "changed"
  day.ToolTipText = "Changed: " .. table.concat(changes[date], ", ")
end
calendar.VisibleMonth = latest

Response.Write('<div class="demo"><div class="panel tree" id="tree">')
tree.Show()
Response.Write('</div>\n<aside class="panel">')
Response.Write('<p class="crumbs" id="crumbs">')
local chain = PathTo(selected.path)
for i, folder in ipairs(chain) do
  if i > 1 then Response.Write(' &rsaquo; ') end
  if i == #chain then
    Response.Write('<b>', Html(folder.name), '</b>')
  else
    Response.Write('<a href="', Html(FolderLink(folder.path)), '">', Html(folder.name), '</a>')
  end
end
Response.Write('</p>\n')

Response.Write('<div class="list" id="list">')
list.Show()
Response.Write('</div>\n<p class="note" id="page">Page ', list.CurrentPage, ' of ',
               (items.Count + list.PageSize - 1) // list.PageSize, '.</p>\n')
Response.Write('<div class="calendar" id="calendar">')
calendar.Show()
Response.Write('</div>\n<p class="note">', nodes.Count, ' of 1,000,000 folders added for ' ..
               'this request. State query: <code id="state">', Html(tree.StateQuery),
               '</code></p></aside></div>\n')
EndPage()
