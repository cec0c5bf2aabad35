-- What treeview_adding.lua (the page adding every node from Lua) takes from the demo's settings:
-- AccessibleMarkup (a11y in the query, as on the demo pages) and the query its links carry. The
-- other fragment pages write these as literals, made once per version of their script.
local function Accessible()
  local text = Request.QueryString("a11y")
  if text == "0" then return 0 end
  return 1
end

-- The demo's query settings, in the demo's order, each name=value percent-encoded.
local function Query(settings)
  local parts = {}
  for i, setting in ipairs(settings) do
    parts[i] = setting[1] .. "=" .. Server.URLEncode(tostring(setting[2]))
  end
  return table.concat(parts, "&")
end

return {Accessible = Accessible, Query = Query}
