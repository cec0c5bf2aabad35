-- The list of the ListView demo page alone: the demo's default folder (the Apollo project) in
-- the Report view, no grid lines, headers shown, labels wrapped, a white background.
local fragment = Server.Include("_fragment.lua")
local accessible = fragment.Accessible()
local demo = Server.SharedData("_demo_data.lua")

local function IsFolder(entry)
  return entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer"
end

local lvwLeft, lvwRight, lvwCenter = 0, 1, 2
local folderKey = "d-projects-apollo"
local settings = {{"folder", folderKey}, {"view", 3}, {"grid", 0}, {"headers", 0},
                  {"picture", 0}, {"wrap", 1}, {"a11y", accessible}, {"markup", "classic"}}

-- A folder's link: the page's settings with the folder changed.
local function FolderLink(key)
  settings[1][2] = key
  local query = fragment.Query(settings)
  settings[1][2] = folderKey
  return "listview?" .. query
end

local function SizeText(entry)
  if IsFolder(entry) then return #entry.children .. " items" end
  return entry.sizeKb .. " KB"
end

local function AddItem(items, entry)
  -- Index, Key, Text, Icon, SmallIcon, URL, Target, ToolTipText.
  local url = IsFolder(entry) and FolderLink(entry.key) or ""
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
list.AccessibleMarkup = accessible == 1
list.Markup = 0
list.BackColor = "#FFFFFF"
-- Index, Key, Text, Width, Alignment, Icon.
local headers = list.ColumnHeaders
headers.Add(nil, "name", "Name", 210, lvwLeft, "document16.gif")
headers.Add(nil, "size", "Size", 90, lvwRight)
headers.Add(nil, "type", "Type", 170, lvwCenter)
headers.Add(nil, "modified", "Modified", 130, lvwLeft, "calendar16.gif")
local items = list.ListItems
for _, entry in ipairs(demo.folders[folderKey].children) do AddItem(items, entry) end
list.Show()
