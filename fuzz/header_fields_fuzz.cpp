// fuzz-libs: hxhost_core
// Arbitrary bytes as the request header fields the host reads itself: Cookie, Range, If-Range,
// If-None-Match, Accept-Encoding and an HTTP date, and as a static file's path and a page's
// cookie. A range lies inside the file, a cookie read back holds no separator or outer blank,
// a date read writes back as it was sent, and a Set-Cookie value holds no control byte.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cookies.h"
#include "static_rules.h"

namespace {

using namespace hx::host;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

void CheckRange(std::string_view field, std::uint64_t size) {
  const ByteRange range = ParseRange(field, size);
  if (range.kind != ByteRange::Kind::Part) return;
  Require(range.length >= 1 && range.first < size && range.length <= size - range.first);
}

void CheckCookies(std::string_view field) {
  for (const auto& [name, value] : ParseCookieHeader(field)) {
    Require(!name.empty() && name.find_first_of(";=") == std::string::npos);
    Require(value.find(';') == std::string::npos);
    Require(!IsBlank(name.front()) && !IsBlank(name.back()));
    Require(value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
  }
}

void CheckDate(std::string_view field) {
  const auto date = ParseHttpDate(field);
  // A leap second is read as the next minute's first.
  if (date && field.size() > 24 && field.substr(23, 2) != "60") Require(HttpDate(*date) == field);
}

void CheckStaticPath(std::string_view path) {
  const StaticTarget target = ResolveStaticPath(path, MediaTypes::BuiltIn());
  if (target.verdict != StaticTarget::Verdict::File) return;
  const std::string& relative = target.relative;
  Require(!relative.empty() && relative.front() != '/' && relative.front() != '.' &&
          relative.front() != '_');
  Require(relative.find('\0') == std::string::npos && relative.find("/.") == std::string::npos &&
          relative.find("/_") == std::string::npos && relative.find("//") == std::string::npos);
}

void CheckSetCookie(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  CookieAttributes attributes;
  const std::size_t semicolon = text.find(';', equals);
  if (semicolon != std::string_view::npos) {
    attributes.path = std::string(text.substr(semicolon + 1));
    text = text.substr(0, semicolon);
  }
  std::string error;
  const auto header =
      SetCookieHeader(text.substr(0, equals), text.substr(equals + 1), attributes, {}, error);
  if (!header) {
    Require(!error.empty());
    return;
  }
  for (const char c : *header) {
    const auto byte = static_cast<unsigned char>(c);
    Require(byte >= 0x20 && byte < 0x7f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::uint64_t fileSize = 0;
  for (std::size_t i = 0; i < 8 && i < size; ++i) fileSize = fileSize << 8 | data[i];
  fileSize >>= static_cast<unsigned>(fileSize & 63);
  CheckRange(input, fileSize);
  CheckRange(input, size);
  CheckCookies(input);
  CheckDate(input);
  CheckStaticPath(input);
  CheckSetCookie(input);
  (void)NoneMatchHits(input, "\"abc\"");
  (void)IfRangeHolds(input, "\"abc\"", 784111777);
  (void)AcceptsGzip(input);
  return 0;
}
