-- The demo's data module: a small made-up computer (drives, folders, files) that the TreeView
-- page shows as a tree and the ListView page folder by folder. A data module runs once per
-- version of its file; every page that reads it (Server.SharedData("_demo_data.lua")) gets the
-- same data without building it again. Its result holds texts, numbers, booleans and tables.

local fileTypes = {
  {"txt", "document", "Text document"}, {"doc", "document", "Document"},
  {"md", "document", "Markdown text"}, {"cpp", "source", "C++ source"},
  {"h", "source", "C++ header"}, {"py", "source", "Python script"}, {"cfg", "gear", "Settings"},
  {"gif", "picture", "GIF image"}, {"png", "picture", "PNG image"},
  {"jpg", "picture", "JPEG image"}, {"ogg", "music", "Ogg audio"},
  {"zip", "archive", "ZIP archive"}, {"csv", "sheet", "Comma-separated values"},
  {"ics", "calendar", "Calendar"}, {"eml", "mail", "Mail message"}, {"exe", "gear", "Program"},
}

-- Sizes and dates that look real and stay the same from run to run.
local function Hash(text)
  local h = 2166136261
  for _, byte in ipairs({text:byte(1, -1)}) do h = ((h ~ byte) * 16777619) & 0xFFFFFFFF end
  return h
end

local function Modified(seed)
  local h = Hash(seed)
  return string.format("2024-%02d-%02d %02d:%02d", 1 + h % 12, 1 + (h // 12) % 28,
                       8 + (h // 336) % 10, (h // 3360) % 60)
end

-- Letters and digits in lower case; every other run of characters becomes one "-".
local function KeyPart(name)
  local part = {}
  for _, b in ipairs({name:lower():byte(1, -1)}) do
    if (b >= 48 and b <= 57) or (b >= 97 and b <= 122) then
      part[#part + 1] = b
    elseif #part > 0 and part[#part] ~= 45 then
      part[#part + 1] = 45
    end
  end
  if part[#part] == 45 then part[#part] = nil end
  return string.char(table.unpack(part))
end

local function IsFolder(entry)
  return entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer"
end

local function File(parentKey, name)
  local file = {key = parentKey .. "-" .. KeyPart(name), name = name, icon = "document",
                type = "File", children = {}}
  local extension = ""
  for i = #name, 1, -1 do
    if name:byte(i) == 46 then extension = name:sub(i + 1) break end
  end
  for _, known in ipairs(fileTypes) do
    if known[1] == extension then file.icon, file.type = known[2], known[3] end
  end
  file.sizeKb = 1 + Hash(file.key) % (file.icon == "archive" and 90000 or 2400)
  file.modified = Modified(file.key)
  local first = name:sub(1, 1)
  file.hidden = first == "~" or first == "."
  file.recent = file.modified:sub(1, 7) == "2024-12"
  return file
end

local function Folder(parentKey, name, files, folders)
  local key = parentKey == "" and KeyPart(name) or parentKey .. "-" .. KeyPart(name)
  local folder = {key = key, name = name, icon = "folder", type = "File folder",
                  modified = Modified(key), children = folders or {}}
  for _, file in ipairs(files) do table.insert(folder.children, File(key, file)) end
  return folder
end

local function Nest(key, name, icon, type, build)
  return {key = key, name = name, icon = icon, type = type, modified = Modified(key),
          children = build(key)}
end

local function Project(parent, name)
  local key = parent .. "-" .. KeyPart(name)
  local lower = KeyPart(name)
  return Folder(parent, name, {"README.md", "~$plan.doc", lower .. "-overview.png"}, {
    Folder(key, "Documents", {"requirements.doc", "interfaces.doc", "test-plan.doc"}),
    Folder(key, "Source", {"main.cpp", lower .. ".cpp", lower .. ".h", "build.py"}),
    Folder(key, "Meetings", {"kick-off.ics", "review.ics", "minutes.eml"}),
  })
end

local function UserHome(parent, name)
  local key = parent .. "-" .. KeyPart(name)
  return Folder(parent, name, {".profile.cfg"}, {
    Folder(key, "Documents", {"letter.doc", "notes.txt", "budget.csv", "travel.doc", "ideas.md"}),
    Folder(key, "Pictures", {"holiday-01.jpg", "holiday-02.jpg", "family.jpg", "garden.png"}),
    Folder(key, "Music", {"morning.ogg", "evening.ogg", "rain.ogg"}),
    Folder(key, "Mail", {"welcome.eml", "invoice.eml"}),
  })
end

local computer = Nest("computer", "Computer", "computer", "Computer", function()
  return {
    Nest("c", "System (C:)", "drive", "Local disk", function(c)
      return {
        Folder(c, "Programs", {}, {
          Folder(c .. "-programs", "Halvex Studio",
                 {"studio.exe", "studio.cfg", "license.txt", "plugins.zip"}),
          Folder(c .. "-programs", "Image Tools", {"resize.exe", "convert.exe", "palette.gif"}),
          Folder(c .. "-programs", "Sound Mixer", {"mixer.exe", "presets.cfg"}),
          Folder(c .. "-programs", "Mail Client", {"mail.exe", "accounts.cfg", "signature.txt"}),
        }),
        Folder(c, "Users", {}, {UserHome(c .. "-users", "anna"), UserHome(c .. "-users", "ben"),
                                UserHome(c .. "-users", "chris")}),
        Folder(c, "Settings", {"network.cfg", "display.cfg", "printers.cfg", "fonts.zip"}),
      }
    end),
    Nest("d", "Data (D:)", "drive", "Local disk", function(d)
      return {
        Folder(d, "Projects", {"portfolio.csv"}, {
          Project(d .. "-projects", "Apollo"), Project(d .. "-projects", "Borealis"),
          Project(d .. "-projects", "Cygnus"), Project(d .. "-projects", "Draco"),
        }),
        Folder(d, "Archive", {"2019.zip", "2020.zip", "2021.zip", "2022.zip", "2023.zip"}),
        Folder(d, "Shared", {"holidays.csv", "phone-list.csv", "rooms.csv", "team-calendar.ics"}),
      }
    end),
  }
end)

-- Every folder (the drives and the computer too) by key, and each entry's parent.
local folders = {}
local function Index(entry, parent)
  entry.parent = parent
  if IsFolder(entry) then folders[entry.key] = entry end
  for _, child in ipairs(entry.children) do Index(child, entry) end
end
Index(computer, nil)

-- The TreeView page's tree: every node a table named by the node's own properties, its
-- children in Children. The page hands it to tree.Populate, which adds only the nodes a request
-- shows.
local count = 0

local function Node(fields)
  count = count + 1
  return fields
end

local function ToolTip(file)
  return file.type .. ", " .. file.sizeKb .. " KB, changed " .. file.modified
end

-- A file-system entry and everything below it.
local function Entry(entry)
  local node = Node({Key = entry.key, Text = entry.name, Image = entry.icon .. "16.gif"})
  if IsFolder(entry) then
    if entry.icon == "folder" then node.ExpandedImage = "folderopen16.gif" end
    node.URL = "listview?folder=" .. entry.key
    node.ToolTipText = "Show " .. entry.name .. " as a list"
  else
    node.ToolTipText = ToolTip(entry)
  end
  if entry.recent then node.Bold = true end
  if entry.hidden then node.ForeColor = "#6E6E6E" end
  if #entry.children > 0 then
    node.Children = {}
    for _, child in ipairs(entry.children) do table.insert(node.Children, Entry(child)) end
  end
  return node
end

local function Computer()
  local root = Node({Key = computer.key, Text = computer.name, Image = "computer16.gif",
                     URL = "listview?folder=computer", ToolTipText = "Everything on this machine",
                     Bold = true, Children = {}})
  for _, drive in ipairs(computer.children) do table.insert(root.Children, Entry(drive)) end
  return root
end

local function Files(prefix, names, image, toolTip)
  local files = {}
  for _, name in ipairs(names) do
    local picture = image
    if not picture then
      local first = name:sub(1, 1)
      picture = first == "f" and "picture16.gif" or first == "p" and "sheet16.gif" or
                "document16.gif"
    end
    files[#files + 1] = Node({Key = prefix .. name, Text = name, Image = picture,
                              ToolTipText = toolTip})
  end
  return files
end

local function Network()
  return Node({Key = "net", Text = "Network", Image = "globe16.gif", Children = {
    Node({Key = "net-files", Text = "File server", Image = "drive16.gif", Children = {
      Node({Key = "net-public", Text = "public", Image = "folder16.gif",
            ExpandedImage = "folderopen16.gif",
            Children = Files("net-public-", {"price-list.csv", "floor-plan.png", "visitors.txt"},
                             nil, "On the file server, readable by everyone")}),
      Node({Key = "net-backup", Text = "backup", Image = "folder16.gif",
            ExpandedImage = "folderopen16.gif",
            Children = Files("net-backup-", {"monday.zip", "tuesday.zip", "wednesday.zip"},
                             "archive16.gif", "Nightly backup")}),
    }}),
    Node({Key = "net-print", Text = "Print server", Image = "computer16.gif",
          ToolTipText = "Two jobs waiting", ForeColor = "#C0392B", Children = {
      Node({Key = "net-print-1", Text = "quarterly-report.doc", Image = "document16.gif"}),
      Node({Key = "net-print-2", Text = "poster.png", Image = "picture16.gif"}),
    }}),
  }})
end

local function Favourites()
  local favourites = {
    {"fav-apollo", "Apollo, report view", "folder16.gif",
     "listview?folder=d-projects-apollo&view=3", nil, "The Apollo project as a table", "#1F3F66"},
    {"fav-pictures", "Anna's pictures as icons", "picture16.gif",
     "listview?folder=c-users-anna-pictures&view=0", nil, "Large icons", "#2E6B2A"},
    {"fav-calendar", "This month", "calendar16.gif", "monthview", "_blank",
     "Opens the calendar in a new window", "#C0392B"},
    {"fav-overview", "Overview of the controls", "book16.gif", "/", nil, "The start page", nil},
  }
  local root = Node({Key = "fav", Text = "Favourites", Image = "star16.gif", Bold = true,
                     Children = {}})
  for _, f in ipairs(favourites) do
    table.insert(root.Children, Node({Key = f[1], Text = f[2], Image = f[3], URL = f[4],
                                      Target = f[5], ToolTipText = f[6], ForeColor = f[7]}))
  end
  return root
end

local function Help()
  return Node({Key = "help", Text = "Help", Image = "help16.gif", Children = {
    Node({Key = "help-start", Text = "Getting started", Image = "book16.gif", URL = "/",
          Target = "_blank", ToolTipText = "Opens in a new window"}),
    Node({Key = "help-state", Text = "How the tree keeps its state", Image = "book16.gif",
          ToolTipText = "Every toggle link carries the open nodes in its query string: no session"}),
    Node({Key = "help-mail", Text = "Write to support", Image = "mail16.gif",
          ToolTipText = "support@example.invalid", ForeColor = "#8E5BA8"}),
  }})
end

local tree = {Computer(), Network(), Favourites(), Help()}
-- How many nodes the whole tree has, for the page's note.
tree.Count = count

return {computer = computer, folders = folders, tree = tree}
