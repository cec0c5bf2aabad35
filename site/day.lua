local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local calendar = Server.Include("_calendar.lua")
local ReadSettings, ShowCalendar = calendar.ReadSettings, calendar.ShowCalendar

-- The day page: the chosen date and the same calendar with that day marked.
local settings = ReadSettings()
local chosen = Request.QueryString("MV")
BeginPage("The chosen day", "/monthview")
if chosen == "" then
  Response.Write('<p class="chosen" id="chosen">No day was chosen.</p>\n')
else
  Response.Write('<p class="chosen">You chose <b id="chosen">', Html(chosen), '</b>.</p>\n')
end
ShowCalendar(settings)
local back = settings.query:Copy()
if chosen ~= "" then back:Set("MV", chosen) end
Response.Write('<p><a href="', Html("monthview?" .. back:Query()),
               '">Back to the calendar</a></p>\n')
EndPage()
