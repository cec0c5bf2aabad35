-- A generated folder of 5,000 files for the ListView page's sorting and paging demo: names in
-- mixed letter case, sizes as plain numbers (so they sort by value) and yyyy-mm-dd dates. The
-- same arithmetic in bench/pages/listview_page.cpp builds the same files.

local kinds = {
  {"txt", "document", "Text document"}, {"csv", "sheet", "Comma-separated values"},
  {"png", "picture", "PNG image"}, {"ogg", "music", "Ogg audio"},
  {"zip", "archive", "ZIP archive"}, {"cpp", "source", "C++ source"},
}
local words = {"Budget", "notes", "Photo", "track", "backup", "Main", "invoice", "Draft",
               "summary", "Log"}

local files = {}
for i = 1, 5000 do
  local kind = kinds[(i * 7) % #kinds + 1]
  files[i] = {
    name = words[(i * 3) % #words + 1] .. " " .. (i * 7919) % 10007 .. "." .. kind[1],
    icon = kind[2],
    type = kind[3],
    sizeKb = (i * 104729) % 99991 + 1,
    modified = string.format("%04d-%02d-%02d", 2015 + (i * 31) % 10, 1 + (i * 17) % 12,
                             1 + (i * 13) % 28),
  }
end
return files
