local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local SwitchRow, QueryNumber, Settings = layout.SwitchRow, layout.QueryNumber, layout.Settings

-- The TreeView demo: about two hundred nodes (the demo computer, a network, favourites, help)
-- with pictures, links, targets, tool tips, bold and coloured nodes, and links that switch the
-- control's Style, LineStyle, SingleSelect, AutoScrolling and Class. The tree is a data module,
-- built once and shared; each request adds only the nodes it shows.
local treeData = Server.SharedData("_demo_data.lua").tree
local styleNames = {"0 Text only", "1 Picture, text", "2 Plus/minus, text",
                    "3 Plus/minus, picture, text", "4 Lines, text", "5 Lines, picture, text",
                    "6 Lines, plus/minus, text", "7 Lines, plus/minus, picture, text"}
local classes = {[1] = "serif", [2] = "roomy"}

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

tree.Populate(treeData)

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
Response.Write('<p class="note">', treeData.Count,
               ' nodes in the demo\'s tree.</p></aside></div>\n')
EndPage()
