-- The tree of the TreeView demo page alone, every node added from Lua on every request: the
-- page before trees were populated from their data (treeview.lua), kept to measure the two side
-- by side; it writes the same bytes.
local fragment = Server.Include("_fragment.lua")
local accessible = fragment.Accessible()
local demo = Server.SharedData("_demo_data.lua")
local computer = demo.computer

local function IsFolder(entry)
  return entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer"
end

-- About two hundred nodes (the demo computer, a network, favourites, help) with pictures,
-- links, targets, tool tips, bold and coloured nodes.
local tvwChild = 4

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

local tree = Server.CreateObject("HXTREE.ASPTreeView")
tree.EncodeTexts = true
tree.ImagePath = "images"
tree.Style = 7
tree.LineStyle = 1
tree.SingleSelect = false
tree.AutoScrolling = false
tree.QueryString = fragment.Query({{"style", 7}, {"lines", 1}, {"single", 0}, {"scroll", 0},
                                   {"class", 0}, {"a11y", accessible}, {"markup", "classic"}})
tree.AccessibleMarkup = accessible == 1
tree.Markup = 0

local nodes = tree.Nodes
AddComputer(nodes)
AddNetwork(nodes)
AddFavourites(nodes)
AddHelp(nodes)
tree.Show()
