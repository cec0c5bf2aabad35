-- The TreeView demo page as it was before it populated its tree from the demo's data module:
-- it adds all of its nodes through the binding on every request. Kept for the benchmark beside
-- the page that populates (site/treeview.lua); both write the same bytes.
local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local SwitchRow, QueryNumber, Settings = layout.SwitchRow, layout.QueryNumber, layout.Settings

-- The demo's files and folders: a small made-up computer, built once by the site's data module
-- and shared by every page that reads it.
local demo = Server.SharedData("_demo_data.lua")
local computer = demo.computer

local function IsFolder(entry)
  return entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer"
end

-- The TreeView demo: about two hundred nodes (the demo computer, a network, favourites, help)
-- with pictures, links, targets, tool tips, bold and coloured nodes, and links that switch the
-- control's Style, LineStyle, SingleSelect, AutoScrolling and Class.
local tvwChild = 4
local styleNames = {"0 Text only", "1 Picture, text", "2 Plus/minus, text",
                    "3 Plus/minus, picture, text", "4 Lines, text", "5 Lines, picture, text",
                    "6 Lines, plus/minus, text", "7 Lines, plus/minus, picture, text"}
local classes = {[1] = "serif", [2] = "roomy"}

local function ToolTip(file)
  return file.type .. ", " .. file.sizeKb .. " KB, changed " .. file.modified
end

-- A file-system entry and everything below it: parent key, relation, key, text, picture, open
-- picture, address, target, tool tip.
local function AddEntry(nodes, parent, entry)
  local image = entry.icon .. "16.gif"
  local node
  if IsFolder(entry) then
    node = nodes.Add(parent, tvwChild, entry.key, entry.name, image,
                     entry.icon == "folder" and "folderopen16.gif" or "",
                     "listview?folder=" .. entry.key, nil, "Show " .. entry.name .. " as a list")
  else
    node = nodes.Add(parent, tvwChild, entry.key, entry.name, image, nil, nil, nil, ToolTip(entry))
  end
  if entry.recent then node.Bold = true end
  if entry.hidden then node.ForeColor = "#6E6E6E" end
  for _, child in ipairs(entry.children) do AddEntry(nodes, entry.key, child) end
end

local function AddComputer(nodes)
  local root = nodes.Add(nil, nil, computer.key, computer.name, "computer16.gif", nil,
                         "listview?folder=computer", nil, "Everything on this machine")
  root.Bold = true
  for _, drive in ipairs(computer.children) do AddEntry(nodes, computer.key, drive) end
end

local function AddNetwork(nodes)
  nodes.Add(nil, nil, "net", "Network", "globe16.gif")
  nodes.Add("net", tvwChild, "net-files", "File server", "drive16.gif")
  nodes.Add("net-files", tvwChild, "net-public", "public", "folder16.gif", "folderopen16.gif")
  for _, name in ipairs({"price-list.csv", "floor-plan.png", "visitors.txt"}) do
    local first = name:sub(1, 1)
    local image = first == "f" and "picture16.gif" or first == "p" and "sheet16.gif" or
                  "document16.gif"
    nodes.Add("net-public", tvwChild, "net-public-" .. name, name, image, nil, nil, nil,
              "On the file server, readable by everyone")
  end
  nodes.Add("net-files", tvwChild, "net-backup", "backup", "folder16.gif", "folderopen16.gif")
  for _, name in ipairs({"monday.zip", "tuesday.zip", "wednesday.zip"}) do
    nodes.Add("net-backup", tvwChild, "net-backup-" .. name, name, "archive16.gif", nil, nil, nil,
              "Nightly backup")
  end
  local printer = nodes.Add("net", tvwChild, "net-print", "Print server", "computer16.gif", nil,
                            nil, nil, "Two jobs waiting")
  printer.ForeColor = "#C0392B"
  nodes.Add("net-print", tvwChild, "net-print-1", "quarterly-report.doc", "document16.gif")
  nodes.Add("net-print", tvwChild, "net-print-2", "poster.png", "picture16.gif")
end

local function AddFavourites(nodes)
  local favourites = {
    {"fav-apollo", "Apollo, report view", "folder16.gif",
     "listview?folder=d-projects-apollo&view=3", "", "The Apollo project as a table", "#1F3F66"},
    {"fav-pictures", "Anna's pictures as icons", "picture16.gif",
     "listview?folder=c-users-anna-pictures&view=0", "", "Large icons", "#2E6B2A"},
    {"fav-calendar", "This month", "calendar16.gif", "monthview", "_blank",
     "Opens the calendar in a new window", "#C0392B"},
    {"fav-overview", "Overview of the controls", "book16.gif", "/", "", "The start page", ""},
  }
  local root = nodes.Add(nil, nil, "fav", "Favourites", "star16.gif")
  root.Bold = true
  for _, f in ipairs(favourites) do
    local node = nodes.Add("fav", tvwChild, f[1], f[2], f[3], nil, f[4],
                           f[5] ~= "" and f[5] or Empty, f[6])
    if f[7] ~= "" then node.ForeColor = f[7] end
  end
end

local function AddHelp(nodes)
  nodes.Add(nil, nil, "help", "Help", "help16.gif")
  nodes.Add("help", tvwChild, "help-start", "Getting started", "book16.gif", nil, "/", "_blank",
            "Opens in a new window")
  nodes.Add("help", tvwChild, "help-state", "How the tree keeps its state", "book16.gif", nil, nil,
            nil, "Every toggle link carries the open nodes in its query string: no session")
  local contact = nodes.Add("help", tvwChild, "help-mail", "Write to support", "mail16.gif", nil,
                            nil, nil, "support@example.invalid")
  contact.ForeColor = "#8E5BA8"
end

local style = QueryNumber("style", 0, 7, 7)
local lineStyle = QueryNumber("lines", 0, 1, 1)
local singleSelect = QueryNumber("single", 0, 1, 0)
local autoScrolling = QueryNumber("scroll", 0, 1, 0)
local treeClass = QueryNumber("class", 0, 2, 0)
local accessible = layout.Accessible()
local markup = layout.Markup()

local settings = Settings.new()
settings:Set("style", style)
settings:Set("lines", lineStyle)
settings:Set("single", singleSelect)
settings:Set("scroll", autoScrolling)
settings:Set("class", treeClass)
settings:Set("a11y", accessible)
settings:Set("markup", layout.MarkupName())
local function Link(name, value) return "treeview?" .. settings:With(name, value) end

BeginPage("TreeView", "/treeview")
Response.Write('<p class="intro">Click a plus box to open a node, a minus box to close it. The ' ..
               'tree keeps no session: the open nodes travel in the query string of every ' ..
               'toggle link. Folder names link to the folder\'s list.</p>\n<div class="switches">')
local styles = {}
for s = 0, 7 do
  styles[#styles + 1] = {href = Link("style", s), label = styleNames[s + 1], current = s == style}
end
SwitchRow("Style", styles)
SwitchRow("LineStyle", {
  {href = Link("lines", 0), label = "0 tvwTreeLines", current = lineStyle == 0},
  {href = Link("lines", 1), label = "1 tvwRootLines", current = lineStyle == 1}})
SwitchRow("SingleSelect", {
  {href = Link("single", 0), label = "False", current = singleSelect == 0},
  {href = Link("single", 1), label = "True", current = singleSelect == 1}})
SwitchRow("AutoScrolling", {
  {href = Link("scroll", 0), label = "False", current = autoScrolling == 0},
  {href = Link("scroll", 1), label = "True", current = autoScrolling == 1}})
SwitchRow("Class", {
  {href = Link("class", 0), label = "(none)", current = treeClass == 0},
  {href = Link("class", 1), label = "serif", current = treeClass == 1},
  {href = Link("class", 2), label = "roomy", current = treeClass == 2}})
layout.AccessibleSwitch(function(value) return Link("a11y", value) end)
layout.MarkupSwitch(function(value) return Link("markup", value) end)
Response.Write('</div>\n')

local tree = Server.CreateObject("HXTREE.ASPTreeView")
tree.EncodeTexts = true
tree.ImagePath = "images"
tree.Style = style
tree.LineStyle = lineStyle
tree.SingleSelect = singleSelect == 1
tree.AutoScrolling = autoScrolling == 1
if treeClass ~= 0 then tree.Class = classes[treeClass] end
tree.QueryString = settings:Query()
tree.AccessibleMarkup = accessible == 1
tree.Markup = markup

local nodes = tree.Nodes
AddComputer(nodes)
AddNetwork(nodes)
AddFavourites(nodes)
AddHelp(nodes)

Response.Write('<div class="demo"><div class="panel tree" id="tree">')
tree.Show()
Response.Write('</div>\n<aside class="panel"><h2>SelectedItem</h2>')
local selected = tree.SelectedItem
if selected == Nothing or selected == Empty then
  Response.Write('<p>No node is selected.</p>')
else
  Response.Write('<dl><dt>Text</dt><dd id="selected-text">', Html(selected.Text),
                 '</dd><dt>FullPath</dt><dd id="full-path">', Html(selected.FullPath),
                 '</dd><dt>Expanded</dt><dd>', selected.Expanded and "True" or "False",
                 '</dd></dl>')
end
Response.Write('<p class="note">', nodes.Count,
               ' nodes in the demo\'s tree.</p></aside></div>\n')
EndPage()
