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

  std::string& Buffer() noexcept { return out_; }

 private:
  std::string& out_;
};

}  // namespace hx::frame
