local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage

-- The Documents demo: the host's data folder (--data; `make demo` passes the project's docs
-- folder) read through Server.Files. The tree adds the root, the branches the request opens or
-- selects and their subfolders, the others drawn Expandable; beside it a sorted, paged list of
-- the selected folder, a calendar whose days list what was modified on them, and the text of a
-- file the list links to. Nothing is followed outside the folder: a link is listed as a link and
-- never opened.
local tvwChild, lvwLeft, lvwRight, lvwReport = 4, 0, 1, 3

if not Server.Files then
  BeginPage("Documents", "/docs")
  Response.Write('<p class="intro" id="nodata">This host reads no folder for its pages: start ' ..
                 'it with <code>--data DIR</code> (<code>make demo</code> passes the ' ..
                 'project\'s docs folder) and this page browses DIR.</p>\n')
  EndPage()
  return
end

-- Each folder's entries, listed once per request; a folder refused, or past the cap of entries,
-- lists as empty, and why is kept for the list to say.
local listed, unlisted = {}, {}
local function Entries(path)
  if listed[path] == nil then
    local ok, entries, why = pcall(Server.Files.List, path)
    listed[path] = ok and entries or false
    if not listed[path] then unlisted[path] = ok and why or tostring(entries) end
  end
  return listed[path] or {}
end
local function Join(path, name) return path == "" and name or path .. "/" .. name end
-- A folder's tree key is "/" and its path; the root's is "/".
local function KeyOf(path) return "/" .. path end
-- The last name of a path.
local function NameOf(path)
  local from = 1
  while true do
    local slash = path:find("/", from, true)
    if not slash then return path:sub(from) end
    from = slash + 1
  end
end

-- The subfolders of a folder in name order; of names that differ only in letter case the first,
-- since the tree's keys are unique ignoring case.
local function Subfolders(path)
  local folders, seen = {}, {}
  for _, entry in ipairs(Entries(path)) do
    local lower = entry.name:lower()
    if entry.kind == "folder" and not seen[lower] then
      seen[lower] = true
      folders[#folders + 1] = Join(path, entry.name)
    end
  end
  return folders
end

-- The folders from the root down to the one a key names, its letter case ignored; none when it
-- names no folder.
local function PathTo(key)
  if key:sub(1, 1) ~= "/" then return nil end
  local chain, path, rest, at = {""}, "", key:sub(2):lower(), 1
  if rest == "" then return chain end
  while at <= #rest + 1 do
    local slash = rest:find("/", at, true) or #rest + 1
    local name = rest:sub(at, slash - 1)
    at = slash + 1
    local found
    for _, folder in ipairs(Subfolders(path)) do
      if NameOf(folder):lower() == name then found = folder break end
    end
    if not found then return nil end
    path = found
    chain[#chain + 1] = path
  end
  return chain
end

-- A name as the page shows it: control bytes (a file name may hold any but "/" and NUL; a query
-- any at all) become "?", which HTML encoding alone would pass through.
local function Shown(text)
  local pieces, from = {}, 1
  for i = 1, #text do
    local b = text:byte(i)
    if b < 32 or b == 127 then
      pieces[#pieces + 1] = text:sub(from, i - 1) .. "?"
      from = i + 1
    end
  end
  if from == 1 then return text end
  pieces[#pieces + 1] = text:sub(from)
  return table.concat(pieces)
end

-- The UTC date of seconds since the epoch: year, month, day, and the seconds into that day.
local function DateOf(seconds)
  local days, rest = seconds // 86400, seconds % 86400
  local z = days + 719468
  local era = (z >= 0 and z or z - 146096) // 146097
  local doe = z - era * 146097
  local yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
  local doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
  local mp = (5 * doy + 2) // 153
  local day, month = doy - (153 * mp + 2) // 5 + 1, mp < 10 and mp + 3 or mp - 9
  return yoe + era * 400 + (month <= 2 and 1 or 0), month, day, rest
end

-- Seconds since the epoch as "yyyy-mm-dd hh:mm" in UTC, which sorts as text in time order.
local function Stamp(seconds)
  local year, month, day, rest = DateOf(seconds)
  return string.format("%04d-%02d-%02d %02d:%02d", year, month, day, rest // 3600,
                       rest % 3600 // 60)
end

-- The day the calendar's link chose (MV, in the host's short date, which the calendar reads
-- whatever the locale) as "M/d/yyyy", the form a calendar gives its dates back in; nil when
-- there is none, the text is no date, or the host has no calendar.
local chosen = Request.QueryString("MV")
local chosenDay
if chosen ~= "" then
  local made, reader = pcall(Server.CreateObject, "HXMONT.ASPMonthView")
  if made and pcall(function() reader.MinDate = chosen end) then chosenDay = reader.MinDate end
end
local function DayOf(seconds)
  local year, month, day = DateOf(seconds)
  return month .. "/" .. day .. "/" .. year
end

local accessible = layout.Accessible()
local tree = Server.CreateObject("HXTREE.ASPTreeView")
tree.ImagePath = "images"
tree.Style = 7
tree.AccessibleMarkup = accessible == 1
local markup = layout.Markup()
tree.Markup = markup
-- The frame's switches that are not at their default (a11y=0, markup=classic) travel in the
-- links.
-- Names come from the data folder, which may hold any: shown as text, never as markup.
tree.EncodeTexts = true
local base = layout.FrameQuery():sub(2)
tree.QueryString = base

local opened = {[""] = true}
local keys = tree.RequestedKeys
for i = 1, keys.Count do
  for _, path in ipairs(PathTo(keys.Item(i)) or {}) do opened[path] = true end
end

local nodes, known = tree.Nodes, {}
local function AddChildren(parent)
  for _, path in ipairs(Subfolders(parent)) do
    local node = nodes.Add(KeyOf(parent), tvwChild, KeyOf(path), Shown(NameOf(path)),
                           "folder16.gif", "folderopen16.gif")
    known[KeyOf(path)] = path
    if opened[path] then
      AddChildren(path)
    elseif #Subfolders(path) > 0 then
      node.Expandable = true
    end
  end
end
local root = nodes.Add(nil, nil, KeyOf(""), "docs", "folder16.gif", "folderopen16.gif")
known[KeyOf("")] = ""
AddChildren("")
-- A first visit shows the root open; after that the links say what is open.
local top = Subfolders("")[1]
if Request.QueryString("sNode") == "" and top then nodes.Item(KeyOf(top)).EnsureVisible() end

-- The folder the tree will select: the one sNode names as it is, else the root.
local selected = known[Request.QueryString("sNode")] or ""

local list = Server.CreateObject("HXLIST.ASPListView")
list.ImagePath = "images"
list.View = lvwReport
list.Width = 420
list.Class = "lv"
list.BackColor = "#FFFFFF"
list.AccessibleMarkup = accessible == 1
list.Markup = markup
list.EncodeTexts = true
list.AllowSorting = true
list.AllowPaging = true
list.PageSize = 15
local headers = list.ColumnHeaders
headers.Add(nil, "name", "Name", 170, lvwLeft, "document16.gif")
headers.Add(nil, "size", "Size (bytes)", 80, lvwRight)
headers.Add(nil, "modified", "Modified (UTC)", 120, lvwLeft, "calendar16.gif")
headers.Add(nil, "kind", "Kind", 50, lvwLeft)
local items, linked = list.ListItems, {}
local shownEntries = {}
for _, entry in ipairs(Entries(selected)) do
  if not chosenDay or DayOf(entry.modified) == chosenDay then
    shownEntries[#shownEntries + 1] = entry
  end
end
for position, entry in ipairs(shownEntries) do
  local folder = entry.kind == "folder"
  local item = items.Add(nil, "e" .. position, Shown(entry.name),
                         folder and "folder32.gif" or "document32.gif",
                         folder and "folder16.gif" or "document16.gif")
  item.ListSubItems.Add(nil, "size", folder and "" or entry.size)
  item.ListSubItems.Add(nil, "modified", Stamp(entry.modified))
  item.ListSubItems.Add(nil, "kind", entry.kind)
  if folder or entry.kind == "file" then
    linked[#linked + 1] = {item = item, path = Join(selected, entry.name), folder = folder}
  end
end

-- A link to another folder keeps the open branches and the list's order, not its page.
local function FolderLink(path)
  local link = tree.LinkFor(KeyOf(path))
  local from = link:find("&LVPage=", 1, true)
  if not from then return link end
  return link:sub(1, from - 1) .. link:sub(link:find("&", from + 1, true) or #link + 1)
end

BeginPage("Documents", "/docs")
Response.Write('<p class="intro">The host\'s data folder, read through Server.Files: the tree ' ..
               'adds only the open branches and their subfolders, the list sorts and pages the ' ..
               'selected folder, a day of the calendar lists what was modified on it, and a ' ..
               'file\'s name shows its text. Links are listed as links and never followed.' ..
               '</p>\n<div class="switches">')
local classic = markup == 0 and "&markup=classic" or ""
layout.AccessibleSwitch(function(value) return "docs?a11y=" .. value .. classic end)
local plain = accessible == 0 and "a11y=0&" or ""
layout.MarkupSwitch(function(value) return "docs?" .. plain .. "markup=" .. value end)
Response.Write('</div>\n')

tree.QueryString = (base ~= "" and base .. "&" or "") .. list.StateQuery
Response.Write('<div class="demo"><div class="panel tree" id="tree">')
tree.Show()
local shown = tree.SelectedItem
-- The tree's state and the selected folder, for the list's and the calendar's links (the state
-- query comes with a leading "?").
local state = tree.StateQuery
if state:sub(1, 1) == "?" then state = state:sub(2) end
local folderState = state .. "&sNode=" .. Server.URLEncode(shown.Key) ..
                    ((shown.Expanded and shown.Children > 0) and "&Exp=Y" or "&Exp=N")
list.QueryString = folderState .. (chosenDay and "&MV=" .. Server.URLEncode(chosen) or "")
for _, entry in ipairs(linked) do
  entry.item.URL = entry.folder and FolderLink(entry.path) or
                   tree.LinkFor(KeyOf(selected)) .. "&view=" .. Server.URLEncode(entry.path)
end

Response.Write('</div>\n<aside class="panel"><div class="list" id="list">')
list.Show()
Response.Write('</div>\n<p class="note" id="page">Page ', list.CurrentPage, ' of ',
               math.max(1, (items.Count + list.PageSize - 1) // list.PageSize), '.</p>\n')
if unlisted[selected] then
  Response.Write('<p class="note" id="unlisted">Not listed: ', Html(unlisted[selected]), '</p>\n')
end

-- A calendar of modification days: a day's link lists the selected folder's entries modified
-- on it (in UTC).
local made, calendar = pcall(Server.CreateObject, "HXMONT.ASPMonthView")
if made then
  if chosenDay then
    Response.Write('<p class="note" id="day">Modified on ', Html(chosen), ': ', #shownEntries,
                   ' of ', #Entries(selected), ' entries. <a href="',
                   Html("docs?" .. folderState), '">All days</a></p>\n')
  end
  calendar.RedirectURL = "docs"
  calendar.Class = "mv"
  calendar.AccessibleMarkup = accessible == 1
  calendar.Markup = markup
  calendar.QueryString = folderState
  Response.Write('<div class="panel calendar" id="calendar">')
  calendar.Show()
  Response.Write('</div>\n')
end

-- The file the query names: its text when it is text, else what it is; a refusal says why.
local view = Request.QueryString("view")
if view ~= "" then
  Response.Write('<section id="view"><h2>', Html(Shown(view)), '</h2>')
  local ok, text, why = pcall(Server.Files.Read, view)
  if not ok then
    Response.Write('<p class="note" id="refused">', Html(tostring(text)), '</p>')
  elseif not text then
    Response.Write('<p class="note" id="refused">Not shown: ', Html(why), '.</p>')
  elseif text:find("\0", 1, true) or not utf8.len(text) then
    Response.Write('<p class="note">A binary file of ', #text, ' bytes.</p>')
  else
    Response.Write('<pre class="file">', Html(text), '</pre>')
  end
  Response.Write('</section>\n')
end
Response.Write('</aside></div>\n')
EndPage()
