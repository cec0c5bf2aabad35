local booking = Server.Include("_booking.lua")

-- The booking of the cookie as JSON: {"booked": null} without one.
local booked = booking.Read()
Response.ContentType = "application/json"
if not booked then
  Response.Write('{"booked":null}\n')
else
  Response.Write('{"booked":{"day":', booking.Json(booked.day), ',"name":',
                 booking.Json(booked.name), ',"note":', booking.Json(booked.note), ',"size":',
                 booked.size, '}}\n')
end
