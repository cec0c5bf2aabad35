#pragma once

// The HTTP statuses the host answers with, by name, and their reason phrases.

#include <string_view>

namespace hx::host {

// Unscoped, so that a status stands wherever the server keeps one as a number.
enum HttpStatus : unsigned {
  kOk = 200,
  kPartialContent = 206,
  kNotModified = 304,
  kBadRequest = 400,
  kForbidden = 403,
  kNotFound = 404,
  kMethodNotAllowed = 405,
  kRequestTimeout = 408,
  kContentTooLarge = 413,
  kUriTooLong = 414,
  kRangeNotSatisfiable = 416,
  kRequestHeaderFieldsTooLarge = 431,
  kInternalServerError = 500,
  kServiceUnavailable = 503,
};

// The reason phrase of one of the statuses above (RFC 9110's words); empty for another.
std::string_view ReasonPhrase(unsigned status);

}  // namespace hx::host
