#pragma once

/// \file
/// Making outside text safe for a page: for markup and for a query value in a link.
///
/// The tables here are the only ones: the controls' markup writer, the page scripts'
/// Server.HTMLEncode and URLEncode and the host's logs all escape through them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hx {
namespace detail {

/// The digits of %XX and \xHH escapes: upper-case hexadecimal.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

/// The unreserved characters of RFC 3986 (letters, digits, - . _ ~), which a URL component
/// keeps as they are.
inline constexpr std::array<bool, 256> kUnreservedBytes = [] {
  std::array<bool, 256> unreserved{};
  for (int c = 0; c < 256; ++c) {
    unreserved[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
  }
  return unreserved;
}();

/// What may stand in a URL path as it is (RFC 3986): the unreserved characters, the
/// sub-delimiters ! $ & ' ( ) * + , ; =, and : @ /. A % stays when two hexadecimal digits follow.
inline constexpr std::array<bool, 256> kPathBytes = [] {
  std::array<bool, 256> path = kUnreservedBytes;
  for (const char c : std::string_view("!$&'()*+,;=:@/")) {
    path[static_cast<unsigned char>(c)] = true;
  }
  return path;
}();

/// The character references of markup text, by the index kMarkupReferenceOf gives a byte
/// (0: none, the byte stays).
inline constexpr std::array<std::string_view, 6> kMarkupReferences = {"",     "&amp;",  "&lt;",
                                                                      "&gt;", "&quot;", "&#39;"};
inline constexpr std::uint8_t kApostropheReference = 5;

inline constexpr std::array<std::uint8_t, 256> kMarkupReferenceOf = [] {
  std::array<std::uint8_t, 256> of{};
  of['&'] = 1;
  of['<'] = 2;
  of['>'] = 3;
  of['"'] = 4;
  of['\''] = kApostropheReference;
  return of;
}();

/// Whether ' becomes a reference. The controls' attribute values stand between double quotes,
/// where ' is plain text, and their markup keeps it as written; text a page's own markup may
/// put anywhere (HtmlEscape, Server.HTMLEncode) escapes it too.
enum class Apostrophe : bool { Kept, Escaped };

/// Appends text with & < > " (and ', as asked) as character references; runs of bytes that
/// stay go out in one append.
inline void AppendHtmlEscaped(std::string& out, std::string_view text, Apostrophe apostrophe) {
  const std::uint8_t last =
      apostrophe == Apostrophe::Escaped ? kApostropheReference : kApostropheReference - 1;
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::uint8_t reference = kMarkupReferenceOf[static_cast<unsigned char>(text[at])];
    if (reference == 0 || reference > last) continue;
    out.append(text.data() + run, at - run);
    out.append(kMarkupReferences[reference]);
    run = at + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

/// Appends `prefix` and the byte's two hexadecimal digits: %XX, \xHH.
inline void AppendHexEscape(std::string& out, std::string_view prefix, unsigned char byte) {
  out.append(prefix);
  const char digits[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
  out.append(digits, 2);
}

/// Appends text with every byte but the unreserved ones as %XX; runs that stay go out in one
/// append.
inline void AppendPercentEncoded(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (kUnreservedBytes[byte]) continue;
    out.append(text.data() + run, at - run);
    AppendHexEscape(out, "%", byte);
    run = at + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

/// Whether text[at] is a hexadecimal digit.
inline bool IsHexDigitAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  const char c = text[at];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace detail

/// Text for markup: & < > " ' become character references.
inline std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  detail::AppendHtmlEscaped(escaped, text, detail::Apostrophe::Escaped);
  return escaped;
}

/// Text for one component of a URL (a query name or value): every byte but the unreserved
/// characters of RFC 3986 (letters, digits, - . _ ~) as %XX, upper-case hexadecimal.
inline std::string PercentEncodeComponent(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  detail::AppendPercentEncoded(encoded, text);
  return encoded;
}

/// A URL path as a client may have sent it, made fit for a link: every byte that may not stand
/// in a path (a blank, a quote, an angle bracket, a byte above 127, a % without two hexadecimal
/// digits) as %XX, the rest as it is. A path that was fit already comes back unchanged, and the
/// result names the same resource.
inline std::string PercentEncodePath(std::string_view path) {
  std::string encoded;
  encoded.reserve(path.size());
  std::size_t run = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (detail::kPathBytes[byte]) continue;
    if (byte == '%' && detail::IsHexDigitAt(path, at + 1) && detail::IsHexDigitAt(path, at + 2)) {
      continue;
    }
    encoded.append(path.data() + run, at - run);
    detail::AppendHexEscape(encoded, "%", byte);
    run = at + 1;
  }
  encoded.append(path.data() + run, path.size() - run);
  return encoded;
}

}  // namespace hx
