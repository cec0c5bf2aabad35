-- The calendar of the MonthView demo page alone: default scheme, today row, width and labels,
-- Monday first, no range, each day linked to the day page.
-- Every fixed text is a literal, made once per version of the script; a request picks the one
-- its AccessibleMarkup (a11y=0 turns it off) needs.
local accessible = Request.QueryString("a11y") ~= "0"

local calendar = Server.CreateObject("HXMONT.ASPMonthView")
calendar.EncodeTexts = true
calendar.RedirectURL = "day"
calendar.ShowToday = true
calendar.Class = "mv"
calendar.Height = 180
calendar.LocalizedLabels = false
calendar.FirstDayOfWeek = 0
calendar.AccessibleMarkup = accessible
calendar.Markup = 0
calendar.QueryString = accessible and
                       "scheme=0&today=1&wide=0&labels=0&first=0&range=0&a11y=1&markup=classic" or
                       "scheme=0&today=1&wide=0&labels=0&first=0&range=0&a11y=0&markup=classic"
calendar.Show()
