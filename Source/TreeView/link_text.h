#pragma once

// Node keys travel through toggle links and come back as query values, so they are encoded
// wherever they are written into a link or an attribute.

#include <string>
#include <string_view>

namespace hx::tree {

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (uppercase hex digits), appended to out.
void AppendPercentEncoded(std::string& out, std::string_view text);
std::string PercentEncode(std::string_view text);

// & < > and " as character references, for attribute values in double quotes, appended to out.
void AppendEscapedHtml(std::string& out, std::string_view text);
std::string EscapeHtml(std::string_view text);

}  // namespace hx::tree
