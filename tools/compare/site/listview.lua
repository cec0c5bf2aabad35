-- The list of the ListView demo page alone: the demo's default folder (the Apollo project) in
-- the Report view, no grid lines, headers shown, labels wrapped, a white background.
-- Every fixed text is a literal, made once per version of the script; a request joins only what
-- depends on an entry. (A bound list, list.Bind, would be quicker still, but its rows are texts
-- alone: no pictures, links, tool tips or colours per item.)
local accessible = Request.QueryString("a11y") ~= "0"
local demo = Server.SharedData("_demo_data.lua")

local lvwLeft, lvwRight, lvwCenter = 0, 1, 2

-- A folder's link: the page's settings with the folder changed.
local linkTail = accessible and
                 "&view=3&grid=0&headers=0&picture=0&wrap=1&a11y=1&markup=classic" or
                 "&view=3&grid=0&headers=0&picture=0&wrap=1&a11y=0&markup=classic"

local function AddItem(items, entry)
  local icon = entry.icon
  local folder = icon == "folder" or icon == "drive" or icon == "computer"
  local size = folder and #entry.children .. " items" or entry.sizeKb .. " KB"
  -- Index, Key, Text, Icon, SmallIcon, URL, Target, ToolTipText.
  local item = items.Add(nil, entry.key, entry.name, icon .. "32.gif", icon .. "16.gif",
                         folder and "listview?folder=" .. entry.key .. linkTail or "", nil,
                         folder and entry.type or entry.type .. ", " .. size)
  if entry.hidden then item.Ghosted = true end
  if entry.recent then item.Bold = true end
  if icon == "archive" then item.ForeColor = "#8B5A2B" end

  -- Index, Key, Text, ReportIcon, ToolTipText.
  local subItems = item.ListSubItems
  subItems.Add(nil, "size", size)
  subItems.Add(nil, "type", entry.type, icon .. "16.gif")
  if entry.recent then
    subItems.Add(nil, "modified", entry.modified, nil, "Changed this month").ForeColor = "#C0392B"
  else
    subItems.Add(nil, "modified", entry.modified, nil, "")
  end
end

local list = Server.CreateObject("HXLIST.ASPListView")
list.EncodeTexts = true
list.ImagePath = "images"
list.View = 3
list.Width = 620
list.Height = 160
list.LabelWrap = true
list.Class = "lv"
list.GridLines = false
list.HideColumnHeaders = false
list.AccessibleMarkup = accessible
list.Markup = 0
list.BackColor = "#FFFFFF"
-- Index, Key, Text, Width, Alignment, Icon.
local headers = list.ColumnHeaders
headers.Add(nil, "name", "Name", 210, lvwLeft, "document16.gif")
headers.Add(nil, "size", "Size", 90, lvwRight)
headers.Add(nil, "type", "Type", 170, lvwCenter)
headers.Add(nil, "modified", "Modified", 130, lvwLeft, "calendar16.gif")
local items = list.ListItems
for _, entry in ipairs(demo.folders["d-projects-apollo"].children) do AddItem(items, entry) end
list.Show()
