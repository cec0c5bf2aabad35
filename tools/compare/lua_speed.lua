-- The same Lua under Lua 5.4 and under LuaJIT (JIT on, or off with luajit -joff): the demo pages'
-- own Lua with their controls stood in for (as BM_*Page_ScriptWithoutControls runs them in
-- hx_bench, here with Server, Request and Response stood in for as well), and the comparison's
-- peer generators (tools/compare/peers/fragments.lua). DATA is the demo's computer as a Lua chunk
-- (the fragment site's /export?as=lua); it stands in for the data module under both, since
-- LuaJIT cannot read the module's 5.4 operators. The pages' two 5.4-only pieces (math.tointeger,
-- one //) are given to LuaJIT as a function and a rewrite.
--
--   lua5.4 tools/compare/lua_speed.lua DATA.lua [N]; luajit ...; luajit -joff ...
local here = arg[0]:gsub("[^/]*$", "")
package.path = here .. "peers/?.lua;" .. package.path
local fragments = require("fragments")
local site = here .. "../../site/"
local computer = dofile(assert(arg[1], "usage: lua_speed.lua DATA.lua [N]"))
local runs = tonumber(arg[2] or "20000")
local isJit = jit ~= nil

local function ReadFile(path)
  local file = assert(io.open(path, "rb"))
  local text = file:read("*a")
  file:close()
  if isJit then text = text:gsub("(%b()) // ([%w%.]+)", "math.floor(%1 / %2)") end
  return text
end

-- A chunk compiled once and run with each page's own globals.
local function Compile(name)
  local source = ReadFile(site .. name)
  if isJit then
    local chunk = assert(loadstring(source, name))
    return function(env) return setfenv(chunk, env)() end
  end
  local chunk = assert(load(source, name, "t", {}))
  return function(env)
    debug.setupvalue(chunk, 1, env)
    return chunk()
  end
end

local base = setmetatable({}, {__index = _G})
if isJit then
  base.math = setmetatable({tointeger = function(x)
    if type(x) == "number" and x == math.floor(x) then return x end
  end}, {__index = math})
end

-- The data module's folders by key, each entry's parent, as the module makes them.
local folders = {}
local function Index(entry, parent)
  entry.parent = parent
  if entry.icon == "folder" or entry.icon == "drive" or entry.icon == "computer" then
    folders[entry.key] = entry
  end
  for _, child in ipairs(entry.children) do Index(child, entry) end
end
Index(computer, nil)
local demoData = {computer = computer, folders = folders}

local standIn = {}
setmetatable(standIn, {
  __index = function(self, name) rawset(self, name, self) return self end,
  __call = function(self) return self end, __add = function() return 0 end})

local references = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;",
                    ["'"] = "&#39;"}
local modules = {}
local function NewPage(query, out)
  local n = 0
  local env = setmetatable({}, {__index = base})
  env.Empty, env.Nothing = standIn, standIn
  env.Request = {QueryString = function(name) return query[name] or "" end}
  env.Response = {Write = function(...)
    for i = 1, select("#", ...) do n = n + 1; out[n] = tostring((select(i, ...))) end
  end}
  env.Server = {
    CreateObject = function() return standIn end,
    HTMLEncode = function(text)
      if text == standIn then return "" end
      return (tostring(text):gsub("[&<>\"']", references))
    end,
    URLEncode = function(text)
      return (tostring(text):gsub("[^%w%-%._~]", function(c)
        return string.format("%%%02X", c:byte())
      end))
    end,
    Include = function(name)
      modules[name] = modules[name] or Compile(name)
      return modules[name](env)
    end,
    SharedData = function() return demoData end,
    Locales = {}, Locale = "en-US",
  }
  return env, function() return n end
end

-- Prints the time of one call and the bytes it wrote (the same under either interpreter).
local function Time(name, once)
  local first = once()
  if type(first) == "table" then first = table.concat(first) end
  for _ = 1, runs / 10 do once() end
  local started = os.clock()
  for _ = 1, runs do once() end
  print(string.format("  %-38s %8.2f us %7d bytes", name, (os.clock() - started) * 1e6 / runs,
                      #first))
end

print((isJit and jit.version .. (jit.status() and ", JIT on" or ", JIT off") or _VERSION) ..
      string.format(", %d runs each", runs))
for _, page in ipairs({{"treeview.lua", {sNode = "c-users", Exp = "Y"}},
                       {"listview.lua", {folder = "c", view = "3"}},
                       {"monthview.lua", {}}}) do
  local run = Compile(page[1])
  Time(page[1] .. " (controls stood in for)", function()
    local out = {}
    run((NewPage(page[2], out)))
    return out
  end)
end
local today = {2026, 12, 24}
Time("peer MonthView fragment", function() return fragments.MonthView(nil, today) end)
Time("peer TreeView fragment", function()
  return fragments.TreeView(fragments.TreeData(computer), {"computer", "c", "d", "net"})
end)
Time("peer ListView fragment", function() return fragments.ListView(fragments.Folders(computer)) end)
