#pragma once

// The pure text rules of the host: what a request path may hold, how query strings decode, how
// outside text is made safe for markup. Kept apart from the server so a table of cases tests them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hx::host {

// A request target as the client sent it, split at the first "?".
struct Target {
  std::string_view path;
  std::string_view query;  // without the "?"
};
Target SplitTarget(std::string_view target);

// True when the path starts with "/" and holds only what RFC 3986 lets stand in a path:
// unreserved and sub-delims characters, ":", "@", "/" and well-formed %XX escapes. The controls
// write the page name into links raw, so anything else (a quote, an angle bracket, a blank, a
// byte above 127) must never reach them.
bool IsValidPath(std::string_view path);

// Decodes %XX escapes (and "+" as a blank when asked); nothing when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view text, bool plusAsBlank);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// Splits "a=1&b=x+y" into decoded name/value pairs in the order they occur ("+" is a blank, a
// pair without "=" has an empty value, empty pairs are skipped). Nothing when an escape is
// malformed or a decoded name or value is not valid UTF-8.
std::optional<QueryParameters> DecodeQuery(std::string_view query);

}  // namespace hx::host
