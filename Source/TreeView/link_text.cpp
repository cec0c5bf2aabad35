#include "link_text.h"

#include "hx/escape.h"

namespace hx::tree {

void AppendPercentEncoded(std::string& out, std::string_view text) {
  detail::AppendPercentEncoded(out, text);
}

std::string PercentEncode(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  AppendPercentEncoded(encoded, text);
  return encoded;
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
  detail::AppendHtmlEscaped(out, text, detail::Apostrophe::Kept);
}

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendEscapedHtml(escaped, text);
  return escaped;
}

}  // namespace hx::tree
