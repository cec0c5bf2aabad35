#pragma once

/// \file
/// Letter case for names, identifiers and option words: folded for ASCII letters only; other
/// bytes compare as they are. Collection keys compare by Unicode case folding instead
/// (hx/frame/keys.h).

#include <cstddef>
#include <string_view>

namespace hx {

/// The small letter of an ASCII capital; every other byte as it is.
constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

/// Whether two names are the same ignoring ASCII letter case.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace hx
