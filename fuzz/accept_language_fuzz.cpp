// fuzz-libs: hxhost_core
// Arbitrary bytes as an Accept-Language header: the choice is always one of the configured
// locales, ignores letter case, and a header that is just one configured tag chooses it.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host_locales.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> tags{"en-US", "de-DE", "fr-FR", "ja-JP", "zh-Hant-TW"};
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  const std::size_t chosen = hx::host::MatchAcceptLanguage(header, tags);
  Require(chosen < tags.size());
  Require(hx::host::MatchAcceptLanguage(Upper(header), tags) == chosen);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Require(hx::host::MatchAcceptLanguage(tags[i], tags) == i);
  }
  return 0;
}
