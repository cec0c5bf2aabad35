local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage

-- The Packages demo: apt's package index of the archive, imported into SQLite when the demo is
-- built (tools/import_packages.py), read through the statements of _sql.lua. The sections as a
-- tree, the chosen section's packages as a list that sorts and pages in SQL (it holds only the
-- shown page), and a page per package (packages?package=NAME).
local tvwChild, lvwLeft, lvwRight, lvwReport = 4, 0, 1, 3
local accessible = layout.Accessible()
local markup = layout.Markup()

local found, database = pcall(Server.Database, "packages")
if not found then
  BeginPage("Packages", "/packages")
  Response.Write('<p class="intro">This host has no packages database. The demo build makes ' ..
                 'one: start the host with <code>--database packages=sqlite:' ..
                 'build/release/demo/packages.db</code> (make demo does).</p>\n')
  EndPage()
  return
end

-- The frame's switches, which every link of the page keeps.
local function FrameParts()
  local parts = {}
  if accessible == 0 then parts[#parts + 1] = "a11y=0" end
  if markup == 0 then parts[#parts + 1] = "markup=classic" end
  return parts
end

-- One package: every value from the database is encoded on its way into the markup.
local function ShowPackage(name)
  local rows = database:Run("package", name)
  local package
  for _, row in pairs(rows) do package = row end
  if not package then
    Response.Status = 404
    BeginPage("Package not found", "/packages")
    Response.Write('<p class="intro">The index holds no package ', Html(name), '.</p>\n')
    EndPage()
    return
  end
  BeginPage("Package " .. package.name, "/packages")
  local back = {"section=" .. Server.URLEncode(package.section)}
  for _, part in ipairs(FrameParts()) do back[#back + 1] = part end
  Response.Write('<p class="crumbs"><a href="packages?', Html(table.concat(back, "&")), '">',
                 Html(package.section), '</a> &rsaquo; <b>', Html(package.name), '</b></p>\n',
                 '<p class="intro">', Html(package.summary), '</p>\n<dl class="package">')
  local fields = {{"Version", "version"}, {"Section", "section"}, {"Installed size (KiB)", "size"},
                  {"Architecture", "architecture"}, {"Priority", "priority"},
                  {"Maintainer", "maintainer"}}
  for _, field in ipairs(fields) do
    Response.Write('<dt>', field[1], '</dt><dd>', Html(package[field[2]]), '</dd>')
  end
  if package.homepage ~= "" then
    -- A link only to an http(s) address; any other text is shown as text.
    local home = package.homepage
    if home:match("^https?://[%w%-%._~:/%?#%[%]@!%$&'%(%)%*%+,;=%%]+$") then
      Response.Write('<dt>Homepage</dt><dd><a href="', Html(home), '">', Html(home), '</a></dd>')
    else
      Response.Write('<dt>Homepage</dt><dd>', Html(home), '</dd>')
    end
  end
  if package.depends ~= "" then
    -- Each dependency's first name links to its own page.
    Response.Write('<dt>Depends</dt><dd><ul class="depends">')
    for clause in package.depends:gmatch("[^,]+") do
      local first = clause:match("^%s*([%w%.%+%-]+)")
      Response.Write('<li>')
      if first then
        Response.Write('<a href="packages?package=', Server.URLEncode(first), '">', Html(first),
                       '</a>', Html(clause:sub(clause:find(first, 1, true) + #first)))
      else
        Response.Write(Html(clause))
      end
      Response.Write('</li>')
    end
    Response.Write('</ul></dd>')
  end
  Response.Write('</dl>\n<pre class="description">', Html(package.description), '</pre>\n')
  EndPage()
end

local wanted = Request.QueryString("package")
if wanted ~= "" then return ShowPackage(wanted) end

-- The sections, grouped by the archive's component (main, contrib, non-free): the tree's
-- roots are the components, their children the sections. A section node's key is the section.
local tree = Server.CreateObject("HXTREE.ASPTreeView")
local list = Server.CreateObject("HXLIST.ASPListView")
local state = Server.PageState()
state.Add(tree)
state.Add(list)
for _, name in ipairs({"a11y", "markup"}) do state.Keep(name) end

tree.EncodeTexts = true
tree.ImagePath = "images"
tree.Style = 7
tree.AccessibleMarkup = accessible == 1
tree.Markup = markup
local nodes = tree.Nodes
local sections, components, first = {}, {}, nil
for _, row in pairs(database:Run("sections")) do
  first = first or row
  local component = row.component
  if not components[component] then
    components[component] = true
    nodes.Add(nil, nil, "component:" .. component, component, "folder16.gif", "folderopen16.gif")
  end
  local label = row.name:match("/(.+)$") or row.name
  local node = nodes.Add("component:" .. component, tvwChild, row.name,
                         label .. " (" .. row.packages .. ")", "document16.gif")
  node.ToolTipText = "The " .. row.packages .. " packages of section " .. row.name
  sections[row.name] = row
end
-- Before any toggle, the first component is open; a link from elsewhere may name the section
-- (section=NAME), which is selected then.
if first then nodes.Item("component:" .. first.component).Expanded = true end
local named = Request.QueryString("section")
if sections[named] then nodes.Item(named).Selected = true end
tree.ReadState()
-- A component's node, or none selected: the first section.
local chosen = tree.SelectedItem and sections[tree.SelectedItem.Key] or first

BeginPage("Packages", "/packages")
Response.Write('<p class="intro">The package index apt keeps for the archive, imported into ' ..
               'SQLite when the demo was built. The tree lists the sections; the list shows ' ..
               'the chosen one\'s packages, sorted and paged by the database: a column header ' ..
               'sorts it (ORDER BY the declared column), the pager turns its pages (Next and ' ..
               'Previous start at the boundary row, so a far page costs what the first does). ' ..
               'The Package box opens a package\'s page.</p>\n')

list.EncodeTexts = true
list.ImagePath = "images"
list.View = lvwReport
list.Width = 350
list.Class = "lv"
list.AccessibleMarkup = accessible == 1
list.Markup = markup
list.AllowSorting = true
list.AllowPaging = true
list.PageSize = 25
if chosen then
  -- By name until a header sorts the list otherwise.
  list.Bind(database:Run{"bySection", chosen.name, sort = "name"}, {
    {Field = "name", Text = "Package", Width = 170},
    {Field = "version", Text = "Version", Width = 110},
    {Field = "size", Text = "Size (KiB)", Width = 70, Alignment = lvwRight, SortType = "number"},
  })
end

-- A section's link selects it and keeps the open components and the list's order; the list of
-- the newly chosen section starts at its first page.
for name in pairs(sections) do
  nodes.Item(name).URL = tree.LinkFor(name, "LVPage,LVAfter,LVBefore")
end

Response.Write('<div class="demo"><div class="panel tree" id="tree">')
tree.Show()
Response.Write('</div>\n<aside class="panel">')
if chosen then
  Response.Write('<p class="crumbs" id="crumbs">', Html(chosen.component), ' &rsaquo; <b>',
                 Html(chosen.name), '</b>, ', chosen.packages, ' packages</p>\n')
  Response.Write('<div class="list" id="list">')
  list.Show()
  Response.Write('</div>\n')
end
local parts = FrameParts()
Response.Write('<form class="open" action="packages" method="get"><label>Package <input ' ..
               'name="package" size="24" required></label>')
for _, part in ipairs(parts) do
  local name, value = part:match("^([^=]+)=(.*)$")
  Response.Write('<input type="hidden" name="', name, '" value="', Html(value), '">')
end
Response.Write(' <button>Open</button></form>\n</aside></div>\n')
EndPage()
