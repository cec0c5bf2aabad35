/*
 * Finds the reason phrase of an HTTP status by walking a constant table until the number matches.
 */
#include "http/status.h"

namespace hx::host {
namespace {

struct Phrase {
  HttpStatus status;
  std::string_view text;
};

// A status added to HttpStatus needs a row here too; without one its phrase is empty, and the
// short ErrorReply makes a page with an empty heading.
constexpr Phrase kPhrases[] = {
    {kOk, "OK"},
    {kPartialContent, "Partial Content"},
    {kNotModified, "Not Modified"},
    {kBadRequest, "Bad Request"},
    {kForbidden, "Forbidden"},
    {kNotFound, "Not Found"},
    {kMethodNotAllowed, "Method Not Allowed"},
    {kRequestTimeout, "Request Timeout"},
    {kContentTooLarge, "Content Too Large"},
    {kUriTooLong, "URI Too Long"},
    {kRangeNotSatisfiable, "Range Not Satisfiable"},
    {kRequestHeaderFieldsTooLarge, "Request Header Fields Too Large"},
    {kInternalServerError, "Internal Server Error"},
    {kServiceUnavailable, "Service Unavailable"},
};

}  // namespace

std::string_view ReasonPhrase(unsigned status) {
  for (const Phrase& phrase : kPhrases) {
    if (phrase.status == status) return phrase.text;
  }
  return {};
}

}  // namespace hx::host
