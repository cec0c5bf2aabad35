local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local calendar = Server.Include("_calendar.lua")
local booking = Server.Include("_booking.lua")

-- The booking form: a day from the calendar (whose day links come back here), a name and an
-- optional note to attach. The POST carries the page's form token in its hx_token field (the
-- host refuses it without); what was booked goes into a cookie, and the browser on to the
-- booked page with a 303, so that reloading that page sends nothing again.
local problem
if Request.Method == "POST" then
  local day, name = Request.Form("day"), Request.Form("name")
  local note = Request.Files("note")
  if day == "" or #day > 20 then
    problem = "Choose a day in the calendar."
  elseif name == "" or utf8.len(name) > 80 then
    problem = "Give a name of 1 to 80 characters."
  elseif note and #note.name > 255 then
    -- A file system's longest name; the booking's cookie holds it percent-encoded.
    problem = "The note's file name is longer than 255 bytes."
  else
    booking.Keep({day = day, name = name, note = note and note.name or "",
                  size = note and note.size or 0})
    Response.Redirect("/booked")
  end
  Response.Status = 400
end

local settings = calendar.ReadSettings()
local chosen = Request.QueryString("MV")
if Request.Method == "POST" then chosen = Request.Form("day") end
BeginPage("Book a day", "/monthview")
Response.Write('<p class="intro">Choose a day in the calendar, then send the form: it posts ' ..
               'with its form token, the answer keeps the booking in a cookie and sends you on ' ..
               'to the page that reads it back.</p>\n')
calendar.ShowCalendar(settings, "booking")
if problem then Response.Write('<p class="problem" id="problem">', Html(problem), '</p>\n') end
Response.Write('<form class="booking" method="post" action="/booking" ',
               'enctype="multipart/form-data">',
               '<input type="hidden" name="hx_token" value="', Html(Server.FormToken()), '">',
               '<p><label for="day">Day</label> <input id="day" name="day" maxlength="20" ',
               'value="', Html(chosen), '"></p>',
               '<p><label for="name">Your name</label> <input id="name" name="name" ',
               'maxlength="80"></p>',
               '<p><label for="note">A note to attach (optional)</label> ',
               '<input id="note" name="note" type="file"></p>',
               '<p><button type="submit">Book the day</button></p></form>\n')
EndPage()
