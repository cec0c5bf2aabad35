-- The demo's computer (the data module's result) as source text a peer of the comparison loads
-- once per worker: ?as=lua gives a Lua chunk, ?as=php a PHP file; each returns the tree of
-- entries with the fields the fragment pages read.
local demo = Server.SharedData("_demo_data.lua")
local php = Request.QueryString("as") == "php"
Response.ContentType = "text/plain"

local function Quoted(text)
  if php then return "'" .. text:gsub("[\\']", "\\%0") .. "'" end
  return '"' .. text:gsub('[%c"\\]', function(c) return string.format("\\%03d", c:byte()) end) .. '"'
end

local out = {}
local function Put(...)
  for _, piece in ipairs({...}) do out[#out + 1] = piece end
end

local function Field(name, value)
  if php then Put("'", name, "'=>", value, ",") else Put(name, "=", value, ",") end
end

local function Entry(entry)
  Put(php and "[" or "{")
  for _, name in ipairs({"key", "name", "icon", "type", "modified"}) do
    Field(name, Quoted(entry[name]))
  end
  if entry.sizeKb then Field("sizeKb", tostring(entry.sizeKb)) end
  if entry.hidden then Field("hidden", "true") end
  if entry.recent then Field("recent", "true") end
  Put(php and "'children'=>[" or "children={")
  for _, child in ipairs(entry.children) do
    Entry(child)
    Put(",\n")
  end
  Put(php and "]]" or "}}")
end

Put(php and "<?php return " or "return ")
Entry(demo.computer)
Put(";\n")
Response.Write(table.concat(out))
