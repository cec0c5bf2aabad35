/*
 * Turns each item's text or cell value into a sort key, then sorts positions instead of the items
 * themselves. The Add overloads pick a kind and end in AddText or AddNumber, which append one
 * entry to values_, so an entry's index is its item's position. SortedPositions compares those
 * entries through Compare, which means all values must be added, in collection order, before it is
 * called.
 */
#include "sort_order.h"

#include <algorithm>
#include <numeric>

#include "hx/error.h"
#include "hx/frame/keys.h"
#include "hx/variant.h"

namespace hx::list {
namespace {

int Sign(int order) {
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

std::string FoldedText(std::string_view text) {
  std::string folded;
  frame::AppendFoldedKey(folded, text);
  return folded;
}

SortValues::SortValues(std::size_t count) {
  // Only reserves room; SortedPositions goes by the values actually added, not by this count.
  values_.reserve(count);
}

void SortValues::Add(std::string_view text) {
  Add(text, lvwSortNumber);
}

void SortValues::Add(std::string_view text, lvwASPSortType type) {
  if (type == lvwSortText) return AddText(text);
  if (type == lvwSortDate) {
    try {
      return AddNumber(Kind::Date, Variant(std::string(text)).ToDate().serial);
    } catch (const AutomationError&) {
      return AddText(text);
    }
  }
  double number = 0;
  bool isNumber = false;
  try {
    isNumber = TextToNumber(text, number);
  } catch (const AutomationError&) {
    // Numeric text beyond the range of a number sorts as text.
    isNumber = false;
  }
  if (isNumber) return AddNumber(Kind::Number, number);
  AddText(text);
}

void SortValues::Add(const Variant& sortValue, std::string_view shownText, lvwASPSortType type) {
  // Tested before an object is resolved, so an object that resolves to Empty does not fall back to
  // the shown text.
  if (sortValue.IsEmpty()) return Add(shownText, type);
  const Variant value = sortValue.Type() == VarType::Object ? sortValue.Resolved() : sortValue;
  if (const Date* date = value.Get<Date>()) return AddNumber(Kind::Date, date->serial);
  if (const std::string* text = value.Get<std::string>()) {
    // The variant is a copy when it was resolved from an object: keep its text for the sort.
    if (&value == &sortValue) return Add(*text, type);
    return Add(ownTexts_.emplace_back(*text), type);
  }
  if (value.IsNumber()) return AddNumber(Kind::Number, value.ToDouble());
  AddText({});
}

void SortValues::AddText(std::string_view text) {
  Value value;
  value.text = text;
  // An offset rather than a view, because folded_ may reallocate as it grows. After "ab", a text
  // "C" gets start 2 and size 1.
  value.foldedStart = folded_.size();
  frame::AppendFoldedKey(folded_, text);
  value.foldedSize = folded_.size() - value.foldedStart;
  values_.push_back(value);
}

void SortValues::AddNumber(Kind kind, double number) {
  Value value;
  value.kind = kind;
  value.number = number;
  values_.push_back(value);
}

int SortValues::Compare(const Value& a, const Value& b) const {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind != Kind::Text) return a.number < b.number ? -1 : b.number < a.number ? 1 : 0;
  // string_view compares its bytes as unsigned chars.
  const std::string_view folded(folded_);
  const int order = folded.substr(a.foldedStart, a.foldedSize)
                        .compare(folded.substr(b.foldedStart, b.foldedSize));
  // "A" and "a" fold alike, so their own bytes decide: "A" (0x41) comes before "a" (0x61).
  return order != 0 ? Sign(order) : Sign(a.text.compare(b.text));
}

std::vector<std::int32_t> SortValues::SortedPositions(bool descending, std::int32_t first,
                                                      std::int32_t count) const {
  std::vector<std::int32_t> positions(values_.size());
  std::iota(positions.begin(), positions.end(), 0);
  // The position breaks every tie, so the order is total and any sort algorithm is stable.
  const auto before = [&](std::int32_t a, std::int32_t b) {
    const Value& x = values_[static_cast<std::size_t>(a)];
    const Value& y = values_[static_cast<std::size_t>(b)];
    const int order = descending ? Compare(y, x) : Compare(x, y);
    return order != 0 ? order < 0 : a < b;
  };
  const auto size = static_cast<std::ptrdiff_t>(positions.size());
  // With 25 values, first 10 and count 10 give the range 10 to 20. Clamping count to what is left
  // avoids adding first and count, which could overflow; a first past the end gives an empty
  // range.
  const auto begin = positions.begin() + std::clamp<std::ptrdiff_t>(first, 0, size);
  const auto end = begin + std::clamp<std::ptrdiff_t>(count, 0, positions.end() - begin);
  // Moves the values that sort before the page in front of it, so the next partition can work from
  // begin on, and the full sort covers the page alone.
  if (begin != positions.begin())
    std::nth_element(positions.begin(), begin, positions.end(), before);
  if (end != positions.end()) std::nth_element(begin, end, positions.end(), before);
  std::sort(begin, end, before);
  return positions;
}

}  // namespace hx::list
