#pragma once

// The order in which a sorted ListView renders its items, apart from the markup: each item's
// sort value (a number when its text reads as one by the automation rule, otherwise the text
// case-folded as keys are), and a stable order over those values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hx::list {

// One item's sort value, computed once per render.
struct SortValue {
  bool isNumber = false;
  double number = 0;
  std::string folded;     // the text by simple case folding, as UTF-8 (stray bytes as themselves)
  std::string_view text;  // the text as it is, for ties between texts that fold alike
};

// Numeric text by the automation rule ("12", " 12 ", "&H10", "1D5") is a number; text that
// does not read as one, or that overflows ("1E999"), is text.
SortValue SortValueOf(std::string_view text);

// The text with every letter replaced by its simple case folding; a byte outside a well-formed
// UTF-8 sequence is kept as it is.
std::string FoldedText(std::string_view text);

// Whether a sorts before b ascending: numbers by value before texts; texts by their folded
// bytes, then by their own bytes.
bool SortsBefore(const SortValue& a, const SortValue& b);

// The positions 0..n-1 of the values in sorted order, ties in their given order. Descending
// reverses the comparison, not the result, so ties keep their order there too. Only the
// positions from `first` to `first + count` need to be in place: the others are left in an
// unspecified order, which keeps a page of a long list cheap.
std::vector<std::int32_t> SortedPositions(const std::vector<SortValue>& values, bool descending,
                                          std::int32_t first, std::int32_t count);

}  // namespace hx::list
