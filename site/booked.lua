local layout = Server.Include("_layout.lua")
local Html, BeginPage, EndPage = layout.Html, layout.BeginPage, layout.EndPage
local booking = Server.Include("_booking.lua")

-- The booking read back from its cookie, as the booking page left it.
local booked = booking.Read()
BeginPage("Your booking", "/monthview")
if not booked then
  Response.Write('<p id="booking">Nothing is booked yet.</p>\n')
else
  Response.Write('<dl class="booking" id="booking"><dt>Day</dt><dd id="booked-day">',
                 Html(booked.day), '</dd><dt>Name</dt><dd id="booked-name">', Html(booked.name),
                 '</dd><dt>Note</dt><dd id="booked-note">')
  if booked.note == "" then
    Response.Write('none')
  else
    Response.Write(Html(booked.note), ' (', booked.size, ' bytes)')
  end
  Response.Write('</dd></dl>\n')
end
Response.Write('<p><a href="/booking">Book another day</a> · ',
               '<a href="/api-booking">The booking as JSON</a></p>\n')
EndPage()
