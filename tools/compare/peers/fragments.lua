-- The comparison's Lua peer (LuaJIT under nginx, or luajit standalone): the three fragment pages
-- built from the demo's data on every call, byte for byte what the controls write for the
-- settings of the fragment site (classic markup, a11y=0). It implements only those settings.
-- Plain Lua 5.1: no integer division, no bit operators, no goto.
local concat, format, floor, byte = table.concat, string.format, math.floor, string.byte

local M = {}

local htmlReferences = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;",
                        ["'"] = "&#39;"}
local function PercentEscape(c) return format("%%%02X", c:byte()) end
-- Text the page set, with & < > " ' as references; most texts have none, and stay as they are.
local function Page(text)
  for i = 1, #text do
    local b = byte(text, i)
    if b == 38 or b == 60 or b == 62 or b == 34 or b == 39 then
      return (text:gsub("[&<>\"']", htmlReferences))
    end
  end
  return text
end
-- A query component: every byte but letters, digits and - . _ ~ as %XX.
local function UrlComponent(text)
  if not text:find("[^%w%-%._~]") then return text end
  return (text:gsub("[^%w%-%._~]", PercentEscape))
end

-- The demo's settings, each name=value percent-encoded, joined by &.
local function Query(settings)
  local parts = {}
  for i = 1, #settings do parts[i] = settings[i][1] .. "=" .. UrlComponent(settings[i][2]) end
  return concat(parts, "&")
end

---------------------------------------------------------------------------------------------
-- The calendar: the month grid from Monday, trailing days of both neighbours, the today row.

local monthNames = {"January", "February", "March", "April", "May", "June", "July", "August",
                    "September", "October", "November", "December"}
local weekdayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}

local function IsLeap(y) return (y % 4 == 0 and y % 100 ~= 0) or y % 400 == 0 end
local function DaysIn(m, y)
  if m == 2 then return IsLeap(y) and 29 or 28 end
  if m == 4 or m == 6 or m == 9 or m == 11 then return 30 end
  return 31
end
-- 1 for Monday .. 7 for Sunday (Zeller's congruence, shifted).
local function Weekday(y, m, d)
  if m < 3 then m, y = m + 12, y - 1 end
  local k, j = y % 100, floor(y / 100)
  local h = (d + floor(13 * (m + 1) / 5) + k + floor(k / 4) + floor(j / 4) + 5 * j) % 7
  return (h + 5) % 7 + 1
end
local function DateText(y, m, d) return m .. "/" .. d .. "/" .. y end
-- The same day in the month `step` away, clamped to that month's last day.
local function Shifted(y, m, d, step)
  m = m + step
  if m < 1 then m, y = 12, y - 1 elseif m > 12 then m, y = 1, y + 1 end
  local last = DaysIn(m, y)
  return y, m, d > last and last or d
end

-- o: today {y, m, d}, shown {y, m, d}, cssClass, page (arrows, neighbours, today), redirect
-- (the shown month's days), query (QueryString), width, height, showToday, and encode (the
-- control's EncodeTexts: the page's values escaped, the grid's colour quoted).
function M.Calendar(o)
  local out, n = {}, 0
  local function W(...)
    for i = 1, select("#", ...) do n = n + 1; out[n] = select(i, ...) end
  end
  local y, m, d = o.shown[1], o.shown[2], o.shown[3]
  local ty, tm, td = o.today[1], o.today[2], o.today[3]
  local class = o.encode and Page(o.cssClass) or o.cssClass
  local tail = o.query == "" and "" or o.encode and "&amp;" .. Page(o.query) or "&" .. o.query
  local back = o.encode and '"#FFFFFF"' or "#FFFFFF"
  local function Address(page, dateText) return '"' .. page .. "?MV=" .. dateText .. tail .. '"' end
  local py, pm, pd = Shifted(y, m, d, -1)
  local ny, nm, nd = Shifted(y, m, d, 1)

  W('<TABLE WIDTH="', o.width, '" HEIGHT="', o.height,
    '" BORDER=1 CELLPADDING=0 CELLSPACING=0  BORDERCOLOR=#C0C0C0><TR><TD>',
    '<TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 ><TR BGCOLOR="#C0C0C0">',
    '<TD ALIGN=CENTER WIDTH=30><A CLASS="', class, '" HREF=', Address(o.page, DateText(py, pm, pd)),
    '><FONT COLOR="#000000"><B>&nbsp;<&nbsp;</B></FONT></A></TD>',
    '<TD CLASS="', class, '" ALIGN=CENTER WIDTH="', o.width - 65, '"><B><FONT COLOR="#000000">',
    monthNames[m], " ", y, '</FONT></B></TD>',
    '<TD ALIGN=CENTER WIDTH=30><A CLASS="', class, '" HREF=', Address(o.page, DateText(ny, nm, nd)),
    '><FONT COLOR="#000000"><B>&nbsp;>&nbsp;</B></FONT></A></TD></TR></TABLE>',
    '<TABLE BGCOLOR=', back, ' WIDTH=100% HEIGHT="', o.height - 50,
    '" BORDER=0 CELLPADDING=0 CELLSPACING=1 ><TR>')
  for k = 1, 7 do
    W('<TD CLASS="', class, '" ALIGN=CENTER><FONT COLOR="#C0C0C0">', weekdayNames[k], '</FONT></TD>')
  end
  W("</TR><TR>")

  -- A cell's pieces around its day number: the address is the same but for the day.
  local neighbourOpening = '<TD CLASS="' .. class .. '" ALIGN=CENTER><A STYLE="text-decoration:' ..
                           'none" HREF="' .. o.page .. "?MV="
  local neighbourClosing = '</FONT></A></TD>'
  local function Neighbours(cy, cm, from, to)
    local opening, middle = neighbourOpening .. cm .. "/", "/" .. cy .. tail ..
                            '"><FONT COLOR="#C0C0C0">'
    for cd = from, to do W(opening, cd, middle, cd, neighbourClosing) end
  end
  local first = Weekday(y, m, 1)
  local lastYear, lastMonth = Shifted(y, m, 1, -1)
  local previousDays = DaysIn(lastMonth, lastYear)
  Neighbours(lastYear, lastMonth, previousDays - first + 2, previousDays)
  local days = DaysIn(m, y)
  local markedDay = o.showToday and y == ty and m == tm and d or 0
  local dayAddress = '"  HREF="' .. o.redirect .. "?MV=" .. m .. "/"
  local dayMiddle = "/" .. y .. tail .. '"  >'
  local cells = first - 1
  for i = 1, days do
    if cells % 7 == 0 and cells > 0 then W("<TR>") end
    W(i == markedDay and '<TD ALIGN=CENTER ><A CLASS="' or '<TD ALIGN=CENTER><A CLASS="', class,
      dayAddress, i, dayMiddle, i, '</A></TD>')
    cells = cells + 1
    if cells % 7 == 0 then W("</TR>") end
  end
  local nextYear, nextMonth = Shifted(y, m, 1, 1)
  local trailing = (7 - cells % 7) % 7
  Neighbours(nextYear, nextMonth, 1, trailing)
  cells = cells + trailing
  local open = trailing > 0
  if open then W("</TR>") end
  W("</TABLE>")
  if o.showToday then
    local todayText = DateText(ty, tm, td)
    W('<TABLE BGCOLOR=', back, ' WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=2 ><TR><TD CLASS="',
      class, '" ALIGN=RIGHT><A STYLE="text-decoration:none" HREF=', Address(o.page, todayText),
      '><FONT COLOR="#000000"><B>Today:&nbsp;', todayText,
      '&nbsp;</B></FONT></A></TD></TR></TABLE>')
  end
  W("</TD></TR></TABLE>")
  return concat(out, "", 1, n)
end

-- The day an MV value names ("m/d/yyyy"), or nil.
function M.ParseDate(text)
  local m, d, y = (text or ""):match("^(%d%d?)/(%d%d?)/(%d%d%d%d)$")
  if not m then return nil end
  m, d, y = tonumber(m), tonumber(d), tonumber(y)
  if m < 1 or m > 12 or d < 1 or d > DaysIn(m, y) then return nil end
  return {y, m, d}
end

-- The fragment site's MonthView page: mv is the MV value or nil; today {y, m, d}.
function M.MonthView(mv, today)
  return M.Calendar({today = today, shown = M.ParseDate(mv) or today, cssClass = "mv", page = "monthview",
                     redirect = "day", width = 180, height = 180, showToday = true, encode = true,
                     query = Query({{"scheme", "0"}, {"today", "1"}, {"wide", "0"},
                                    {"labels", "0"}, {"first", "0"}, {"range", "0"},
                                    {"a11y", "0"}, {"markup", "classic"}})})
end

---------------------------------------------------------------------------------------------
-- The tree: the demo computer, a network, favourites and help, style 7 with root lines.

local function IsFolder(entry)
  return entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer"
end

-- A node: key, text, image, expandedImage, url, target, tip, bold, color, children.
local function Node(key, text, image, fields)
  local node = fields or {}
  node.key, node.text, node.image = key, text, image
  node.children = node.children or {}
  return node
end

local function EntryNode(entry)
  local node
  if IsFolder(entry) then
    node = Node(entry.key, entry.name, entry.icon .. "16.gif",
                {expandedImage = entry.icon == "folder" and "folderopen16.gif" or nil,
                 url = "listview?folder=" .. entry.key, tip = "Show " .. entry.name .. " as a list"})
  else
    node = Node(entry.key, entry.name, entry.icon .. "16.gif",
                {tip = entry.type .. ", " .. entry.sizeKb .. " KB, changed " .. entry.modified})
  end
  node.bold = entry.recent
  if entry.hidden then node.color = "#6E6E6E" end
  for i, child in ipairs(entry.children) do node.children[i] = EntryNode(child) end
  return node
end

local function Leaves(parentKey, names, image, tip)
  local leaves = {}
  for i, name in ipairs(names) do
    leaves[i] = Node(parentKey .. "-" .. name, name, image(name), {tip = tip})
  end
  return leaves
end

-- The roots after the computer, as the demo page adds them.
local function FixedRoots()
  local function ByFirstLetter(name)
    local first = name:sub(1, 1)
    return first == "f" and "picture16.gif" or first == "p" and "sheet16.gif" or "document16.gif"
  end
  local function Archive() return "archive16.gif" end
  local network = Node("net", "Network", "globe16.gif", {children = {
    Node("net-files", "File server", "drive16.gif", {children = {
      Node("net-public", "public", "folder16.gif", {expandedImage = "folderopen16.gif",
        children = Leaves("net-public", {"price-list.csv", "floor-plan.png", "visitors.txt"},
                          ByFirstLetter, "On the file server, readable by everyone")}),
      Node("net-backup", "backup", "folder16.gif", {expandedImage = "folderopen16.gif",
        children = Leaves("net-backup", {"monday.zip", "tuesday.zip", "wednesday.zip"}, Archive,
                          "Nightly backup")})}}),
    Node("net-print", "Print server", "computer16.gif", {tip = "Two jobs waiting",
      color = "#C0392B", children = {
        Node("net-print-1", "quarterly-report.doc", "document16.gif"),
        Node("net-print-2", "poster.png", "picture16.gif")}})}})
  local favourites = Node("fav", "Favourites", "star16.gif", {bold = true, children = {
    Node("fav-apollo", "Apollo, report view", "folder16.gif", {
      url = "listview?folder=d-projects-apollo&view=3", tip = "The Apollo project as a table",
      color = "#1F3F66"}),
    Node("fav-pictures", "Anna's pictures as icons", "picture16.gif", {
      url = "listview?folder=c-users-anna-pictures&view=0", tip = "Large icons",
      color = "#2E6B2A"}),
    Node("fav-calendar", "This month", "calendar16.gif", {url = "monthview", target = "_blank",
      tip = "Opens the calendar in a new window", color = "#C0392B"}),
    Node("fav-overview", "Overview of the controls", "book16.gif", {url = "/",
      tip = "The start page"})}})
  local help = Node("help", "Help", "help16.gif", {children = {
    Node("help-start", "Getting started", "book16.gif", {url = "/", target = "_blank",
      tip = "Opens in a new window"}),
    Node("help-state", "How the tree keeps its state", "book16.gif", {
      tip = "Every toggle link carries the open nodes in its query string: no session"}),
    Node("help-mail", "Write to support", "mail16.gif", {tip = "support@example.invalid",
      color = "#8E5BA8"})}})
  return network, favourites, help
end

-- The roots and an index of every node by key, with each node's parent: made once per data
-- (per worker under nginx), as a host page would keep them in a data module.
local treeDataOf = setmetatable({}, {__mode = "k"})
local function NewTreeData(computer)
  local root = Node(computer.key, computer.name, "computer16.gif",
                    {url = "listview?folder=computer", tip = "Everything on this machine",
                     bold = true})
  for i, drive in ipairs(computer.children) do root.children[i] = EntryNode(drive) end
  local roots = {root, FixedRoots()}
  local byKey = {}
  local function Index(node, parent)
    node.parent = parent
    byKey[node.key] = node
    for _, child in ipairs(node.children) do Index(child, node) end
  end
  for _, r in ipairs(roots) do Index(r, nil) end
  return {roots = roots, byKey = byKey}
end
function M.TreeData(computer)
  local data = treeDataOf[computer] or NewTreeData(computer)
  treeDataOf[computer] = data
  return data
end

local treeQuery = Query({{"style", "7"}, {"lines", "1"}, {"single", "0"}, {"scroll", "0"},
                         {"class", "0"}, {"a11y", "0"}, {"markup", "classic"}})

-- The fragment site's TreeView page for the Node values of the request (no sNode).
function M.TreeView(data, nodeValues)
  local byKey, roots = data.byKey, data.roots
  local open = {}
  for _, value in ipairs(nodeValues) do
    local node = byKey[value]
    while node do open[node] = true; node = node.parent end
  end
  -- The state: the Node values naming nodes, but the selection (the first root), then that.
  local selected = roots[1]
  local state = {}
  for _, value in ipairs(nodeValues) do
    if byKey[value] and value ~= selected.key then
      state[#state + 1] = "&Node=" .. UrlComponent(value)
    end
  end
  if open[selected] then state[#state + 1] = "&Node=" .. UrlComponent(selected.key) end
  local stateQuery = concat(state):gsub("^&", "?")
  stateQuery = stateQuery == "" and "?" .. treeQuery or stateQuery .. "&" .. treeQuery
  local toggleStart = "<A  HREF=\"treeview" .. Page(stateQuery) .. "&sNode="

  local out, n = {"<NOBR><SPAN  >"}, 1
  local function W(...)
    for i = 1, select("#", ...) do n = n + 1; out[n] = select(i, ...) end
  end
  local columns = {}
  local function Line(node, isFirst, isLast)
    for i = 1, #columns do W(columns[i]) end
    local expanded = open[node] == true
    if #node.children > 0 then
      local connector = (expanded and "tv_minusdots" or "tv_plusdots") ..
                        (isLast and (isFirst and "bt" or "b") or (isFirst and "t" or ""))
      W(toggleStart, UrlComponent(node.key), expanded and "&Exp=N" or "&Exp=Y",
        '" ><IMG ALIGN=ABSMIDDLE SRC="images/', connector,
        '.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>')
    else
      W('<IMG ALIGN=ABSMIDDLE SRC="images/', isLast and "tv_dotsb" or isFirst and "tv_dotst" or
        "tv_dots", '.gif" WIDTH=16 HEIGHT=20 BORDER=0>')
    end
    local linked = node.url ~= nil
    if linked then
      W('<A  HREF="', Page(node.url), '" ', node.tip and 'TITLE="' .. Page(node.tip) .. '"' or "",
        " ", node.target and 'TARGET="' .. Page(node.target) .. '"' or "", "  >")
    end
    local image = expanded and node.expandedImage or node.image
    W("<IMG ALIGN=ABSMIDDLE ", node.tip and 'ALT="' .. Page(node.tip) .. '"' or "",
      ' SRC="images/', Page(image), '" WIDTH=16 HEIGHT=16 BORDER=0>&nbsp;')
    if node.color then W('<FONT Color="', Page(node.color), '" >') end
    if node.bold then W("<B>") end
    W(Page(node.text))
    if node.bold then W("</B>") end
    if node.color then W("</FONT>") end
    if linked then W("</A>") end
    W("<BR>")
    if expanded then
      columns[#columns + 1] = isLast and
          '<IMG ALIGN=ABSMIDDLE SRC="images/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>' or
          '<IMG ALIGN=ABSMIDDLE SRC="images/tv_dotsl.gif" WIDTH=16 HEIGHT=20 BORDER=0>'
      local children = node.children
      for i = 1, #children do Line(children[i], false, i == #children) end
      columns[#columns] = nil
    end
  end
  for i = 1, #roots do Line(roots[i], i == 1, i == #roots) end
  W("</SPAN></NOBR>")
  return concat(out, "", 1, n)
end

---------------------------------------------------------------------------------------------
-- The list: one folder in the Report view, four columns, the remainder cell up to 620.

local function SizeText(entry)
  if IsFolder(entry) then return #entry.children .. " items" end
  return entry.sizeKb .. " KB"
end

-- Every folder of the computer by key; made once per data.
local foldersOf = setmetatable({}, {__mode = "k"})
function M.Folders(computer)
  if foldersOf[computer] then return foldersOf[computer] end
  local folders = {}
  foldersOf[computer] = folders
  local function Index(entry)
    if IsFolder(entry) then folders[entry.key] = entry end
    for _, child in ipairs(entry.children) do Index(child) end
  end
  Index(computer)
  return folders
end

local listHeader = '<TABLE WIDTH=620 CELLPADDING=1 CELLSPACING=1 BGCOLOR="#FFFFFF"   >' ..
  '<TR BGCOLOR=C0C0C0 ><TD CLASS="lv" WIDTH=210 ALIGN=LEFT  >&nbsp;<IMG SRC="images/' ..
  'document16.gif" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;Name</TD><TD CLASS="lv" ' ..
  'WIDTH=90 ALIGN=RIGHT  >&nbsp;Size</TD><TD CLASS="lv" WIDTH=170 ALIGN=CENTER  >&nbsp;Type</TD>' ..
  '<TD CLASS="lv" WIDTH=130 ALIGN=LEFT  >&nbsp;<IMG SRC="images/calendar16.gif" ALIGN=ABSMIDDLE ' ..
  'WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;Modified</TD><TD WIDTH=20 ALIGN=LEFT>&nbsp;</TD></TR>'
local ghostFont = "<FONT COLOR=C0C0C0 >"

-- Text in its colour and weight, or greyed for a ghosted item.
local function Styled(W, text, color, bold, ghosted)
  if ghosted then return W(ghostFont, Page(text), "</FONT>") end
  if color then W('<FONT COLOR="', Page(color), '" >') end
  if bold then W("<B>") end
  W(Page(text))
  if bold then W("</B>") end
  if color then W("</FONT>") end
end

-- The fragment site's ListView page: the demo's default folder.
function M.ListView(folders)
  local key = "d-projects-apollo"
  local out, n = {listHeader}, 1
  local function W(...)
    for i = 1, select("#", ...) do n = n + 1; out[n] = select(i, ...) end
  end
  for _, entry in ipairs(folders[key].children) do
    local folder = IsFolder(entry)
    local size = SizeText(entry)
    local tip = Page(entry.type .. (folder and "" or ", " .. size))
    local ghosted = entry.hidden
    local icon = Page(entry.icon .. "16.gif")
    W('<TR><TD CLASS="lv" ALIGN=LEFT  >&nbsp;')
    local linked = folder and not ghosted
    if linked then
      W('<A CLASS="lv" HREF="listview?',
        Page(Query({{"folder", entry.key}, {"view", "3"}, {"grid", "0"}, {"headers", "0"},
                    {"picture", "0"}, {"wrap", "1"}, {"a11y", "0"}, {"markup", "classic"}})),
        '" TITLE="', tip, '" >')
    end
    W('<IMG SRC="images/', icon, '" ALT="', tip, '" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;')
    Styled(W, entry.name, entry.icon == "archive" and "#8B5A2B" or nil, entry.recent, ghosted)
    if linked then W("</A>") end
    W('</TD><TD CLASS="lv" ALIGN=RIGHT  >&nbsp;')
    Styled(W, size, nil, false, ghosted)
    W('</TD><TD CLASS="lv" ALIGN=CENTER  >&nbsp;<IMG SRC="images/', icon,
      '"  ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;')
    Styled(W, entry.type, nil, false, ghosted)
    W('</TD><TD CLASS="lv" ALIGN=LEFT  >&nbsp;')
    Styled(W, entry.modified, entry.recent and "#C0392B" or nil, false, ghosted)
    W("</TD><TD WIDTH=20 ALIGN=LEFT>&nbsp;</TD></TR>")
  end
  W("</TABLE>")
  return concat(out, "", 1, n)
end

return M
