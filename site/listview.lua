local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local SwitchRow, QueryNumber, Settings = layout.SwitchRow, layout.QueryNumber, layout.Settings

-- The demo's files and folders: a small made-up computer, built once by the site's data module
-- and shared by every page that reads it.
local demo = Server.SharedData("_demo_data.lua")

local function IsFolder(entry)
  return entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer"
end

-- The ListView demo: one folder of the demo computer in any of the four views, with column
-- widths, alignments and icons, sub-items, ghosted (hidden) and bold (recent) items, grid lines,
-- hidden headers, label wrapping and a background picture. Folders link to their own list.
-- With many=1, a generated folder of 5,000 files below it, sorted by a click on a column header
-- and paged.
local lvwLeft, lvwRight, lvwCenter = 0, 1, 2
local viewNames = {"0 Icon", "1 SmallIcon", "2 List", "3 Report"}

-- The chain of folders from the computer down to the key (empty when the key is unknown).
local function PathTo(key)
  local path = {}
  local folder = demo.folders[key]
  while folder do
    table.insert(path, 1, folder)
    folder = folder.parent
  end
  return path
end

local function SizeText(entry)
  if IsFolder(entry) then return #entry.children .. " items" end
  return entry.sizeKb .. " KB"
end

local function AddColumns(headers)
  -- Index, Key, Text, Width, Alignment, Icon.
  headers.Add(nil, "name", "Name", 210, lvwLeft, "document16.gif")
  headers.Add(nil, "size", "Size", 90, lvwRight)
  headers.Add(nil, "type", "Type", 170, lvwCenter)
  headers.Add(nil, "modified", "Modified", 130, lvwLeft, "calendar16.gif")
end

local function AddItem(items, entry, settings)
  -- Index, Key, Text, Icon, SmallIcon, URL, Target, ToolTipText.
  local url = IsFolder(entry) and "listview?" .. settings:With("folder", entry.key) or ""
  local item = items.Add(nil, entry.key, entry.name, entry.icon .. "32.gif",
                         entry.icon .. "16.gif", url, nil,
                         entry.type .. (IsFolder(entry) and "" or ", " .. SizeText(entry)))
  if entry.hidden then item.Ghosted = true end
  if entry.recent then item.Bold = true end
  if entry.icon == "archive" then item.ForeColor = "#8B5A2B" end

  -- Index, Key, Text, ReportIcon, ToolTipText.
  local subItems = item.ListSubItems
  subItems.Add(nil, "size", SizeText(entry))
  subItems.Add(nil, "type", entry.type, entry.icon .. "16.gif")
  local modified = subItems.Add(nil, "modified", entry.modified, nil,
                                entry.recent and "Changed this month" or "")
  if entry.recent then modified.ForeColor = "#C0392B" end
end

local function Breadcrumbs(path, settings)
  Response.Write('<p class="crumbs">')
  for i, folder in ipairs(path) do
    if i > 1 then Response.Write(' &rsaquo; ') end
    if i == #path then
      Response.Write('<b>', Html(folder.name), '</b>')
    else
      Response.Write('<a href="', Html("listview?" .. settings:With("folder", folder.key)), '">',
                     Html(folder.name), '</a>')
    end
  end
  Response.Write('</p>\n')
end

local folderKey = Request.QueryString("folder")
local path = PathTo(folderKey)
if #path == 0 then
  folderKey = "d-projects-apollo"
  path = PathTo(folderKey)
end
local folder = path[#path]
local view = QueryNumber("view", 0, 3, 3)
local grid = QueryNumber("grid", 0, 1, 0)
local hideHeaders = QueryNumber("headers", 0, 1, 0)
local picture = QueryNumber("picture", 0, 1, 0)
local labelWrap = QueryNumber("wrap", 0, 1, 1)
local accessible = layout.Accessible()
local markup = layout.Markup()

local settings = Settings.new()
settings:Set("folder", folderKey)
settings:Set("view", view)
settings:Set("grid", grid)
settings:Set("headers", hideHeaders)
settings:Set("picture", picture)
settings:Set("wrap", labelWrap)
settings:Set("a11y", accessible)
settings:Set("markup", layout.MarkupName())

-- With many=1, a generated folder of 5,000 files below, sortable by every column and paged. The
-- list keeps its order and page in its own links (LVSort, LVOrder, LVPage), which carry the
-- page's settings as its QueryString; the switch links carry the list's StateQuery in turn, so
-- neither forgets the other. Built before the switches, which need its state.
local showMany = QueryNumber("many", 0, 1, 0)
if showMany == 1 then settings:Set("many", 1) end
local many, manyState = nil, ""
if showMany == 1 then
  many = Server.CreateObject("HXLIST.ASPListView")
  many.EncodeTexts = true
  many.ImagePath = "images"
  many.View = 3
  many.Width = 620
  many.Class = "lv"
  many.BackColor = "#FFFFFF"
  many.AccessibleMarkup = accessible == 1
  many.Markup = markup
  many.AllowSorting = true
  many.AllowPaging = true
  many.PageSize = 20
  local manyHeaders = many.ColumnHeaders
  manyHeaders.Add(nil, "name", "Name", 230, lvwLeft, "document16.gif")
  manyHeaders.Add(nil, "size", "Size (KB)", 90, lvwRight)
  manyHeaders.Add(nil, "type", "Type", 170, lvwLeft)
  manyHeaders.Add(nil, "modified", "Modified", 130, lvwLeft, "calendar16.gif")
  local manyItems = many.ListItems
  for _, file in ipairs(Server.SharedData("_many_files.lua")) do
    local subItems = manyItems.Add(nil, nil, file.name, nil, file.icon .. "16.gif").ListSubItems
    subItems.Add(nil, nil, file.sizeKb)
    subItems.Add(nil, nil, file.type)
    subItems.Add(nil, nil, file.modified)
  end
  manyState = many.StateQuery
end

local function Link(name, value) return "listview?" .. settings:With(name, value) .. manyState end

BeginPage("ListView", "/listview")
Response.Write('<p class="intro">The files and folders of one folder. Folders link to their ' ..
               'own list; hidden files are ghosted, files changed this month are bold.</p>\n' ..
               '<div class="switches">')
local views = {}
for v = 0, 3 do
  views[#views + 1] = {href = Link("view", v), label = viewNames[v + 1], current = v == view}
end
SwitchRow("View", views)
SwitchRow("GridLines", {{href = Link("grid", 0), label = "False", current = grid == 0},
                        {href = Link("grid", 1), label = "True", current = grid == 1}})
SwitchRow("HideColumnHeaders", {
  {href = Link("headers", 0), label = "False", current = hideHeaders == 0},
  {href = Link("headers", 1), label = "True", current = hideHeaders == 1}})
SwitchRow("LabelWrap", {{href = Link("wrap", 0), label = "False", current = labelWrap == 0},
                        {href = Link("wrap", 1), label = "True", current = labelWrap == 1}})
SwitchRow("Picture", {
  {href = Link("picture", 0), label = "(none)", current = picture == 0},
  {href = Link("picture", 1), label = "background.gif", current = picture == 1}})
SwitchRow("5,000 files", {
  {href = Link("many", 0), label = "Hidden", current = showMany == 0},
  {href = "listview?" .. settings:Query() .. "&many=1", label = "Shown", current = showMany == 1}})
layout.AccessibleSwitch(function(value) return Link("a11y", value) end)
layout.MarkupSwitch(function(value) return Link("markup", value) end)
Response.Write('</div>\n')
Breadcrumbs(path, settings)

local list = Server.CreateObject("HXLIST.ASPListView")
list.EncodeTexts = true
list.ImagePath = "images"
list.View = view
list.Width = 620
list.Height = 160
list.LabelWrap = labelWrap == 1
list.Class = "lv"
list.GridLines = grid == 1
list.HideColumnHeaders = hideHeaders == 1
list.AccessibleMarkup = accessible == 1
list.Markup = markup
if picture == 1 then
  list.Picture = "background.gif"
else
  list.BackColor = "#FFFFFF"
end
AddColumns(list.ColumnHeaders)
local items = list.ListItems
for _, entry in ipairs(folder.children) do AddItem(items, entry, settings) end

Response.Write('<div class="panel list" id="list">')
list.Show()
Response.Write('</div>\n<p class="note">', items.Count, ' items in ', Html(folder.name), '.</p>\n')

if many then
  Response.Write('<h2 id="sorting">Sorting and paging</h2>\n<p class="intro">A generated ' ..
                 'folder of 5,000 files. Click a column header to sort by it, and again to ' ..
                 'reverse the order; the pager moves through the pages. The order and the page ' ..
                 'travel in the links: no session, no script.</p>\n<div class="panel list" ' ..
                 'id="many">')
  many.QueryString = settings:Query()
  many.Show()
  Response.Write('</div>\n<p class="note">Page ', many.CurrentPage, ' of ',
                 (many.ListItems.Count + many.PageSize - 1) // many.PageSize, '.</p>\n')
end
EndPage()
