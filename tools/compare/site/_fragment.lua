-- What the fragment pages share: the demo's settings of a control, at their defaults but for
-- AccessibleMarkup (a11y in the query, as on the demo pages) and the classic markup, so that each
-- page writes the very markup its control writes on the demo page at ?a11y=0&markup=classic.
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
