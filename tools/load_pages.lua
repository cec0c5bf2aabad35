-- wrk script of tools/load_test.sh: every demo page, each request with a query of its own.
local keys = {"fav-apollo", "fav-calendar", "fav-overview", "fav-pictures", "help-mail",
              "help-start", "help-state", "net-backup", "net-files", "net-print", "net-public"}

local function pick(list) return list[math.random(#list)] end

local pages = {
  function() return "/" end,
  function()
    return "/treeview?style=" .. math.random(0, 7) .. "&lines=" .. math.random(0, 1) ..
           "&sNode=" .. pick(keys) .. "&Node=" .. pick(keys)
  end,
  function()
    return "/listview?view=" .. math.random(0, 3) .. "&grid=" .. math.random(0, 1) ..
           "&headers=" .. math.random(0, 1) .. "&picture=" .. math.random(0, 1) ..
           "&wrap=" .. math.random(0, 1)
  end,
  function()
    return "/monthview?scheme=" .. math.random(0, 3) .. "&wide=" .. math.random(0, 1) ..
           "&MV=" .. math.random(1, 12) .. "%2F" .. math.random(1, 28) .. "%2F" ..
           math.random(1990, 2040)
  end,
  function()
    return "/day?MV=" .. math.random(1, 12) .. "%2F" .. math.random(1, 28) .. "%2F" ..
           math.random(1990, 2040)
  end,
  function() return "/style.css" end,
}

request = function()
  return wrk.format("GET", pick(pages)())
end
