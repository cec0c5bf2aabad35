-- The comparison's calendar generator (tools/compare/peers/fragments.lua) alone under luajit, on
-- the month BM_MonthViewRender renders: its bytes must equal the benchmark's, then N renders
-- (the MV text parsed in each) are timed. The benchmark leaves its bytes with
--   HX_BENCH_MARKUP_DIR=/tmp build/release/bench/hx_bench --benchmark_filter='BM_MonthViewRender$'
--
--   luajit tools/compare/calendar_bench.lua /tmp/BM_MonthViewRender.html [N]   (luajit -joff: no JIT)
package.path = arg[0]:gsub("[^/]*$", "") .. "peers/?.lua;" .. package.path
local fragments = require("fragments")

local expectedFile, renders = arg[1], tonumber(arg[2] or "200000")
if not expectedFile or not renders then
  io.stderr:write("usage: luajit calendar_bench.lua BM_MonthViewRender.html [N]\n")
  os.exit(2)
end
local file = assert(io.open(expectedFile, "rb"))
local expected = file:read("*a")
file:close()

-- BM_MonthViewRender's calendar: page /app/calendar.asp?MV=9/3/1999, today 9/15/1999, Class
-- "cal", QueryString "lang=en", every other property at its default.
local function Render()
  return fragments.Calendar({today = {1999, 9, 15}, shown = fragments.ParseDate("9/3/1999"),
                             cssClass = "cal", page = "calendar.asp", redirect = "calendar.asp",
                             query = "lang=en", width = 180, height = 0, showToday = true,
                             encode = false})
end

local markup = Render()
if markup ~= expected then
  local at = 1
  while markup:byte(at) == expected:byte(at) do at = at + 1 end
  io.stderr:write(string.format("the bytes differ from %s at byte %d: ...%s\n", expectedFile, at,
                                markup:sub(at, at + 60)))
  os.exit(1)
end
for _ = 1, renders / 10 do Render() end  -- warm (and, with the JIT on, compiled)
local started = os.clock()
local bytes = 0
for _ = 1, renders do bytes = bytes + #Render() end
local seconds = os.clock() - started
local mode = jit and (jit.status() and "JIT on" or "JIT off") or _VERSION
print(string.format("%s: %d renders of %d bytes (the benchmark's, byte for byte): %.2f us each",
                    jit and jit.version .. ", " .. mode or mode, renders, #markup,
                    seconds * 1e6 / renders))
assert(bytes == #markup * renders)
