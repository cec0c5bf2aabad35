#pragma once

// The order in which a sorted ListView renders its items, apart from the markup: each item's
// sort value (a number when its text reads as one by the automation rule, otherwise the text
// case-folded as keys are; or what the column's SortType or the cell's SortValue make of it),
// and a stable order over those values.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "hx/listview_items.h"
#include "hx/variant.h"

namespace hx::list {

// The text with every letter replaced by its simple case folding; a byte outside a well-formed
// UTF-8 sequence is kept as it is.
std::string FoldedText(std::string_view text);

// The sort values of one render, each computed once, in collection order. The texts must
// outlive the values.
class SortValues {
 public:
  explicit SortValues(std::size_t count);

  // Numeric text by the automation rule ("12", " 12 ", "&H10", "1D5") is a number; text that
  // does not read as one, or that overflows ("1E999"), is text.
  void Add(std::string_view text);
  // The text read as the column's SortType asks: lvwSortNumber as Add does, lvwSortText always
  // as text, lvwSortDate as a date in the M/d/yyyy form (as text when it is none).
  void Add(std::string_view text, lvwASPSortType type);
  // A cell's SortValue: a number or a date as itself, a text as the column reads its texts. An
  // Empty one stands for the shown text; Null or an object without a value sorts as "".
  void Add(const Variant& sortValue, std::string_view shownText, lvwASPSortType type);

  // The positions 0..n-1 in sorted order: numbers by value, then dates by day, then texts; texts
  // by their folded bytes, then by their own bytes; ties in collection order. Descending reverses
  // the comparison, not the result, so ties keep their order there too. Only the positions from
  // `first` to `first + count` need to be in place: the others are left in an unspecified
  // order, which keeps a page of a long list cheap.
  std::vector<std::int32_t> SortedPositions(bool descending, std::int32_t first,
                                            std::int32_t count) const;

 private:
  // Numbers sort before dates, dates before texts.
  enum class Kind : std::uint8_t { Number, Date, Text };

  struct Value {
    Kind kind = Kind::Text;
    double number = 0;  // a number's value, or a date's serial
    // The folded text, in folded_.
    std::size_t foldedStart = 0;
    std::size_t foldedSize = 0;
    std::string_view text;
  };

  void AddText(std::string_view text);
  void AddNumber(Kind kind, double number);

  // -1, 0 or 1 as value a sorts before, with or after value b ascending.
  int Compare(const Value& a, const Value& b) const;

  // Every folded text one after another: one buffer instead of one allocation per item.
  std::string folded_;
  std::vector<Value> values_;
  // Texts that exist only for this sort (a SortValue's value of an object); a deque keeps them
  // where they are as it grows.
  std::deque<std::string> ownTexts_;
};

}  // namespace hx::list
