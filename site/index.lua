local layout = Server.Include("_layout.lua")
local BeginPage, EndPage = layout.BeginPage, layout.EndPage

-- The start page: what the three controls are, with a link to each demo, and the page that
-- uses two of them together. A control whose
-- library is not loaded cannot be created: its card says "not built".
local cards = {
  {"/treeview", "TreeView", "libhxtree, HXTREE.ASPTreeView", "computer32.gif",
   "A hierarchy with plus/minus boxes and dotted tree lines, node pictures, links, tool tips, " ..
   "bold and coloured nodes, in eight styles. Its open and selected nodes travel in the query " ..
   "string of its links.", "HXTREE.ASPTreeView"},
  {"/listview", "ListView", "libhxlist, HXLIST.ASPListView", "folder32.gif",
   "Items with icons and sub-items in four views: large icons, small icons, a list and a " ..
   "report table with column headers, grid lines and a background picture.",
   "HXLIST.ASPListView"},
  {"/monthview", "MonthView", "libhxmont, HXMONT.ASPMonthView", "calendar32.gif",
   "One month as a calendar grid with previous and next links, day links to a page of your " ..
   "choice, a today row and colours, in the server's date format and month names.",
   "HXMONT.ASPMonthView"},
  {"/folders", "Folders", "libhxtree and libhxlist together", "folder32.gif",
   "A tree of 1,000,000 generated folders that adds only its open branches on each request, " ..
   "beside a sortable, paged list of the chosen folder; every link keeps both states.",
   "HXTREE.ASPTreeView", "HXLIST.ASPListView"},
}
if Server.Files then
  cards[#cards + 1] = {"/docs", "Documents", "libhxtree and libhxlist over Server.Files",
    "folder32.gif", "The host's data folder (--data), read through Server.Files: a tree of its " ..
    "folders along the open branches, a sorted, paged list and the text of a file; a link is " ..
    "shown as a link and never followed.", "HXTREE.ASPTreeView", "HXLIST.ASPListView"}
end
if pcall(Server.Database, "packages") then
  cards[#cards + 1] = {"/packages", "Packages", "libhxtree and libhxlist over a database",
    "folder32.gif", "The package index apt keeps for the archive, in SQLite (--database): the " ..
    "sections as a tree, a section's packages as a list sorted and paged by the database, and " ..
    "a page per package.", "HXTREE.ASPTreeView", "HXLIST.ASPListView"}
end

-- The controls' AccessibleMarkup and Markup travel in the links to their pages when they are
-- not at their defaults.
local query = layout.FrameQuery()

BeginPage("Server-side HTML controls", "/")
Response.Write('<p class="intro">Three controls that a web application creates per request, ' ..
               'fills through properties and collections, and asks to render: the markup goes ' ..
               'straight into the page\'s response, and every interaction is an ordinary link. ' ..
               'Nothing runs in the browser and nothing is kept between requests.</p>\n' ..
               '<div class="switches">')
local classic = layout.Markup() == 0 and "&markup=classic" or ""
layout.AccessibleSwitch(function(value) return "/?a11y=" .. value .. classic end)
local plain = layout.Accessible() == 0 and "a11y=0&" or ""
layout.MarkupSwitch(function(value) return "/?" .. plain .. "markup=" .. value end)
Response.Write('</div>\n<div class="cards">')
for _, card in ipairs(cards) do
  local path, name, library, icon, text = table.unpack(card, 1, 5)
  local built = true
  for i = 6, #card do built = built and pcall(Server.CreateObject, card[i]) end
  Response.Write('<div class="card"><img src="/images/', icon,
                 '" width="32" height="32" alt=""><h2>')
  if built then
    Response.Write('<a href="', path, query, '">', name, '</a>')
  else
    Response.Write(name, ' <span class="missing">(not built)</span>')
  end
  Response.Write('</h2><p class="library">', library, '</p><p>', text, '</p></div>')
end
Response.Write('</div>\n')
Response.Write('<p class="more">A page can be a form or answer with data too: <a ' ..
               'href="/booking">book a day</a> (a form that posts with its token, keeps the ' ..
               'booking in a cookie and sends you on to a page that reads it back) and <a ' ..
               'href="/api-booking">the booking as JSON</a>.</p>\n')
EndPage()
