#pragma once

// What a page may set of its answer: its status, content type, headers and a redirect. Each
// check gives the reason a value is refused, or empty text when it is taken, so that the page's
// error can say why. The host keeps its own framing and connection headers: a page header can
// neither split the answer nor change how it is delimited.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::host {

// A status as a page gives it: a number, or text that starts with one ("404 Not Found", whose
// words are dropped: the host sends its own reason phrase). Only 200 to 599.
std::optional<unsigned> ReadPageStatus(std::string_view text);

// Statuses whose answer carries no body.
bool StatusHasNoBody(unsigned status);

// Why a content type is refused ("type/subtype", optionally "; parameters"), empty when taken.
std::string ContentTypeRefusal(std::string_view type);

// Why a page header is refused, empty when taken: the name a token and none of the host's own
// (framing, connection, Date, Set-Cookie), the value without control bytes other than tab.
std::string HeaderRefusal(std::string_view name, std::string_view value);

// Why a redirect target is refused, empty when taken. A path on this site: one "/" and then
// anything but "/" or "\", with no "\", no byte below 0x21 and no DEL anywhere. An absolute
// address is taken only when its scheme, host and port are those of one of `origins`
// ("https://docs.example.org"), with no byte below 0x21, DEL or "\" either.
std::string RedirectRefusal(std::string_view target, const std::vector<std::string>& origins);

// The Location field of a taken redirect target: each byte outside ASCII percent-encoded (a
// URI holds none; "/café" goes out as "/caf%C3%A9"), the rest as the page wrote it.
std::string LocationOf(std::string_view target);

// A redirect's status: 303 after a POST (the next request is a GET), 302 otherwise.
unsigned RedirectStatus(std::string_view method);

}  // namespace hx::host
