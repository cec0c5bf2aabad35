#pragma once

// The one way the controls write markup: small appends to the render's one growing buffer
// (cleared between pieces, its capacity kept), in the order of the template they follow.
// Escaping goes through the tables of hx/escape.h, copying runs of unchanged bytes at once.

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "hx/escape.h"

namespace hx::frame {

// How a control writes the texts and values its page set: as they stand (the default, the page
// escapes them), or encoded so that none of them becomes markup or a script (EncodeTexts).
enum class PageValues : bool { AsSet, Encoded };

// Whether an address may be written as it stands when a control encodes: a relative one, or one
// whose scheme is http, https or mailto. The scheme is read as a browser reads it, skipping
// leading blanks and control characters and every tab and line break.
inline bool IsSafeAddress(std::string_view url) {
  std::string scheme;
  bool started = false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t' || byte == '\n' || byte == '\r') continue;
    if (!started && byte <= 0x20) continue;
    started = true;
    if (c == '/' || c == '?' || c == '#') return true;
    if (c == ':') return scheme == "http" || scheme == "https" || scheme == "mailto";
    scheme += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
  }
  return true;
}

// A value the page set for an attribute: as it stands, or escaped with ' as well.
inline std::string PageAttributeText(std::string_view value, PageValues values) {
  if (values == PageValues::AsSet) return std::string(value);
  std::string escaped;
  detail::AppendHtmlEscaped(escaped, value, detail::Apostrophe::Escaped);
  return escaped;
}

// A value the page set where the markup writes it without quotes (BGCOLOR=BackColor): as it
// stands, or escaped between double quotes, so that a blank cannot start another attribute.
inline std::string PageUnquotedText(std::string_view value, PageValues values) {
  if (values == PageValues::AsSet) return std::string(value);
  return "\"" + PageAttributeText(value, values) + "\"";
}

class MarkupWriter {
 public:
  explicit MarkupWriter(std::string& buffer) noexcept : out_(buffer) {}

  // Texts as they stand, one after another.
  template <class... Texts>
  MarkupWriter& Raw(const Texts&... texts) {
    (out_.append(std::string_view(texts)), ...);
    return *this;
  }

  // The decimal text of a number.
  MarkupWriter& Number(std::int64_t value) {
    char digits[24];
    out_.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
    return *this;
  }

  // Text for an attribute value between double quotes (or for markup text): & < > " as
  // character references, ' kept as written.
  MarkupWriter& Escaped(std::string_view text) {
    detail::AppendHtmlEscaped(out_, text, detail::Apostrophe::Kept);
    return *this;
  }

  // One component of a URL (a query value): every byte but A-Z a-z 0-9 - . _ ~ as %XX.
  MarkupWriter& UrlComponent(std::string_view text) {
    detail::AppendPercentEncoded(out_, text);
    return *this;
  }

  // "text": a value between double quotes, as it stands, escaped, or a number.
  MarkupWriter& Quoted(std::string_view text) { return Raw("\"", text, "\""); }
  MarkupWriter& QuotedEscaped(std::string_view text) { return Raw("\"").Escaped(text).Raw("\""); }
  MarkupWriter& QuotedNumber(std::int64_t value) { return Raw("\"").Number(value).Raw("\""); }

  // A text or attribute value the page set: as it stands, or with & < > " ' as references.
  MarkupWriter& Page(std::string_view text, PageValues values) {
    return values == PageValues::AsSet ? Raw(text) : EscapedWithApostrophe(text);
  }

  // An address the page set: as it stands, or escaped, and "#" for one with another scheme
  // than http, https or mailto.
  MarkupWriter& PageAddress(std::string_view url, PageValues values) {
    if (values == PageValues::Encoded && !IsSafeAddress(url)) return Raw("#");
    return Page(url, values);
  }

  // A value the page set that the markup writes without quotes: as it stands, or escaped
  // between double quotes.
  MarkupWriter& PageUnquoted(std::string_view text, PageValues values) {
    if (values == PageValues::AsSet) return Raw(text);
    return Raw("\"").Page(text, values).Raw("\"");
  }

  std::string& Buffer() noexcept { return out_; }

 private:
  // Out of line, so that Page stays a plain append where the renders inline it.
  [[gnu::noinline]] MarkupWriter& EscapedWithApostrophe(std::string_view text) {
    detail::AppendHtmlEscaped(out_, text, detail::Apostrophe::Escaped);
    return *this;
  }

  std::string& out_;
};

}  // namespace hx::frame
