-- nginx's content handler for the Lua peer (content_by_lua_file): the page by its path, the
-- query parsed by nginx, the markup built from the demo's data on every request. The data module
-- (demo_data.lua, written by tools/load_compare.sh from the host's export) is loaded once per
-- worker by require. Today is the fragment site's --today.
local fragments = require("fragments")
local computer = require("demo_data")

local today = {2026, 12, 24}

-- The texts of a query name: nginx gives one text, a list of them, or true for a bare name.
local function Texts(value)
  if type(value) == "string" then return {value} end
  local texts = {}
  if type(value) == "table" then
    for _, text in ipairs(value) do
      if type(text) == "string" then texts[#texts + 1] = text end
    end
  end
  return texts
end

local page, args = ngx.var.uri, ngx.req.get_uri_args()
if page == "/monthview" then
  ngx.print(fragments.MonthView(Texts(args.MV)[1], today))
elseif page == "/treeview" then
  ngx.print(fragments.TreeView(fragments.TreeData(computer), Texts(args.Node)))
elseif page == "/listview" then
  ngx.print(fragments.ListView(fragments.Folders(computer)))
else
  ngx.exit(ngx.HTTP_NOT_FOUND)
end
