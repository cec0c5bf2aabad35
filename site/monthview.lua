local calendar = Server.Include("_calendar.lua")
local BeginPage, EndPage = calendar.layout.BeginPage, calendar.layout.EndPage
local ReadSettings, ShowCalendar, Switches = calendar.ReadSettings, calendar.ShowCalendar,
  calendar.Switches

-- The MonthView page: the switches that change the calendar's settings, and the calendar.
local settings = ReadSettings()
BeginPage("MonthView", "/monthview")
Response.Write('<p class="intro">The arrows move to the previous and the next month; a day \z
                opens the day page (RedirectURL). The month travels in the link\'s MV \z
                parameter, written in the server\'s short date, which this host takes from \z
                its --locale (or --date-format) option; so do the month and weekday names. \z
                With a range set, days outside it have no link.</p>\n')
Switches(settings, "monthview")
ShowCalendar(settings)
EndPage()
