/*
 * Checks and decodes request text with functions that keep no state and report bad input through
 * their return value. DecodeQuery builds on the others: it cuts the raw query into pairs first,
 * then percent-decodes each side and tests the decoded bytes as UTF-8. That order keeps an escaped
 * "&" or "=" inside the name or value it belongs to.
 */
#include "request_target.h"

#include <cstdint>

namespace hx::host {
namespace {

// Gives -1 for anything but a hex digit, since 0 is a digit's value; callers test for below zero.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool IsSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

}  // namespace

Target SplitTarget(std::string_view target) {
  // Both views point into the caller's text, which must outlive them.
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) return {target, {}};
  return {target.substr(0, mark), target.substr(mark + 1)};
}

bool IsValidPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '%') {
      // The length test comes first so that neither digit is read past the end: "/%4" stops here,
      // as 1 + 2 reaches its size of 3.
      if (i + 2 >= path.size() || HexValue(path[i + 1]) < 0 || HexValue(path[i + 2]) < 0) {
        return false;
      }
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && c != ':' && c != '@' && c != '/') {
      return false;
    }
  }
  return true;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusAsBlank) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%C3" gives 12 * 16 + 3 = 195, a single byte that may be just part of a character, so
      // UTF-8 can be judged only on the whole decoded text.
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusAsBlank) {
      decoded += ' ';
    } else {
      decoded += c;
    }
  }
  return decoded;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The smallest code that needs this length; C0 AF yields 0x2F, below 0x80, and is refused as
    // overlong.
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<QueryParameters> DecodeQuery(std::string_view query) {
  QueryParameters parameters;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      auto name = PercentDecode(pair.substr(0, eq), true);
      auto value = PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
      if (!name || !value || !IsValidUtf8(*name) || !IsValidUtf8(*value)) return std::nullopt;
      parameters.emplace_back(std::move(*name), std::move(*value));
    }
    // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing and read the last
    // pair forever.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return parameters;
}

}  // namespace hx::host
