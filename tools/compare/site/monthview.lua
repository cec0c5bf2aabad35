-- The calendar of the MonthView demo page alone: default scheme, today row, width and labels,
-- Monday first, no range, each day linked to the day page.
local fragment = Server.Include("_fragment.lua")
local accessible = fragment.Accessible()

local calendar = Server.CreateObject("HXMONT.ASPMonthView")
calendar.EncodeTexts = true
calendar.RedirectURL = "day"
calendar.ShowToday = true
calendar.Class = "mv"
calendar.Height = 180
calendar.LocalizedLabels = false
calendar.FirstDayOfWeek = 0
calendar.AccessibleMarkup = accessible == 1
calendar.Markup = 0
calendar.QueryString = fragment.Query({{"scheme", 0}, {"today", 1}, {"wide", 0}, {"labels", 0},
                                       {"first", 0}, {"range", 0}, {"a11y", accessible},
                                       {"markup", "classic"}})
calendar.Show()
