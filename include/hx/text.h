#pragma once

#include <cstddef>
#include <string_view>

namespace hx {

// Letter case is folded for ASCII letters only; other bytes compare as they are. For names,
// identifiers and option words; collection keys compare by hx/frame/keys.h.
constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace hx
