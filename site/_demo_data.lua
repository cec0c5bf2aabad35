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

return {computer = computer, folders = folders}
