-- The booking the booking page keeps in the browser's "booking" cookie
-- (Server.Include("_booking.lua")): the day, the name and the attached note's name and size,
-- each percent-encoded, as "day=...&name=...&note=...&size=...". The cookie comes back as the
-- browser sends it, so Read takes nothing on trust.

local cookie = "booking"
local fields = {"day", "name", "note", "size"}

local function Encode(booking)
  local parts = {}
  for i, field in ipairs(fields) do
    parts[i] = field .. "=" .. Server.URLEncode(tostring(booking[field]))
  end
  return table.concat(parts, "&")
end

-- Percent-decoding; nil when an escape is malformed.
local function Decode(text)
  local out, i = {}, 1
  while i <= #text do
    local c = text:sub(i, i)
    if c == "%" then
      local byte = tonumber(text:sub(i + 1, i + 2), 16)
      if not byte or #text:sub(i + 1, i + 2) ~= 2 then return nil end
      out[#out + 1] = string.char(byte)
      i = i + 3
    else
      out[#out + 1] = c
      i = i + 1
    end
  end
  return table.concat(out)
end

-- Sets the cookie for an hour.
local function Keep(booking)
  Response.SetCookie(cookie, Encode(booking), {MaxAge = 3600})
end

-- The booking the request's cookie holds; nil without one, or when it is not one this site set
-- (a value that does not decode, is not UTF-8, or a size that is not a number).
local function Read()
  local text = Request.Cookies(cookie)
  if text == "" then return nil end
  local booking, start = {}, 1
  for _, field in ipairs(fields) do
    local stop = text:find("&", start, true) or #text + 1
    local pair = text:sub(start, stop - 1)
    local prefix = field .. "="
    if pair:sub(1, #prefix) ~= prefix then return nil end
    local value = Decode(pair:sub(#prefix + 1))
    if not value or not utf8.len(value) then return nil end
    booking[field] = value
    start = stop + 1
  end
  if booking.day == "" or not math.tointeger(tonumber(booking.size)) then return nil end
  booking.size = math.tointeger(tonumber(booking.size))
  return booking
end

-- A JSON string of a UTF-8 text: quotes, backslashes and control bytes escaped, and <, > and &
-- too, so that the text stays inert wherever the JSON ends up.
local function Json(text)
  local out = {'"'}
  for i = 1, #text do
    local c = text:sub(i, i)
    local b = c:byte()
    if c == '"' or c == "\\" then
      out[#out + 1] = "\\" .. c
    elseif b < 32 or c == "<" or c == ">" or c == "&" or b == 127 then
      out[#out + 1] = string.format("\\u%04X", b)
    else
      out[#out + 1] = c
    end
  end
  out[#out + 1] = '"'
  return table.concat(out)
end

return {Keep = Keep, Read = Read, Json = Json}
