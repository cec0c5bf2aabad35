/*
 * Reads the sort, order and page parameters of a request, cleans the query text that links carry,
 * and works out the pager. The parsers return nothing for text they do not accept, leaving the
 * fallback to the caller. PagerEntries expects a page count such as PageCount gives and a shown
 * page already brought into range by ClampPage. The functions keep no state between calls.
 */
#include "list_links.h"

#include <algorithm>
#include <limits>

#include "hx/frame/page_frame.h"
#include "hx/text.h"

namespace hx::list {
namespace {

// The empty check is needed because all_of is true for an empty range.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits as a number, at most the largest 32-bit one.
std::int32_t SaturatedNumber(std::string_view digits) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  // Capping after each digit keeps the product far inside 64 bits however long the text is:
  // "99999999999" ends as 2147483647.
  for (char c : digits) value = std::min(value * 10 + (c - '0'), kMax);
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string_view EffectiveStateName(std::string_view stateName) {
  return stateName.empty() ? "LV" : stateName;
}

std::optional<std::int32_t> SortParameter(std::string_view text, std::int32_t columnCount) {
  // Length counts leading zeros too, so "0000000001" is refused. Nine digits always fit 32 bits,
  // so the number is never capped here.
  if (!AllDigits(text) || text.size() > 9) return std::nullopt;
  const std::int32_t column = SaturatedNumber(text);
  if (column >= columnCount) return std::nullopt;
  return column;
}

std::optional<bool> DescendingParameter(std::string_view text) {
  if (text.empty() || text == "A") return false;
  if (text == "D") return true;
  return std::nullopt;
}

std::optional<std::int32_t> PageParameter(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  return SaturatedNumber(text);
}

std::string NormalisedQueryString(std::string text) {
  // "?a=1" becomes "&a=1", and a lone "?" becomes empty and gets no "&".
  if (!text.empty() && text.front() == '?') text.erase(0, 1);
  if (!text.empty() && text.front() != '&') text.insert(text.begin(), '&');
  return text;
}

std::string WithoutStateParameters(std::string_view query, std::string_view stateName,
                                   bool keyset) {
  return frame::WithoutParameters(query, [&](std::string_view name) {
    // The name must be longer than the prefix, so a parameter called just "LV" stays. For "lvsort"
    // with state name "LV" the suffix is "sort", and the parameter goes.
    if (name.size() <= stateName.size() ||
        !EqualsIgnoringCase(name.substr(0, stateName.size()), stateName)) {
      return false;
    }
    const std::string_view suffix = name.substr(stateName.size());
    return EqualsIgnoringCase(suffix, "Sort") || EqualsIgnoringCase(suffix, "Order") ||
           EqualsIgnoringCase(suffix, "Page") ||
           (keyset &&
            (EqualsIgnoringCase(suffix, "After") || EqualsIgnoringCase(suffix, "Before")));
  });
}

std::int32_t PageCount(std::int64_t itemCount, std::int32_t pageSize) {
  // Also covers an empty list, and keeps the division below away from a zero page size.
  if (pageSize < 1 || itemCount <= pageSize) return 1;
  // 20 items at 10 a page give 19 / 10 + 1 = 2 pages, 21 give 3.
  const std::int64_t pages = (itemCount - 1) / pageSize + 1;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(pages, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t ClampPage(std::int32_t page, std::int32_t pageCount) {
  // Raising the upper bound to 1 keeps the bounds in order, which std::clamp requires.
  return std::clamp(page, 1, std::max(pageCount, 1));
}

std::vector<PagerEntry> PagerEntries(std::int32_t shownPage, std::int32_t pageCount) {
  using Kind = PagerEntry::Kind;
  // Clamping comes before the comparison, so Previous on page 1 lands on page 1 again and turns
  // into plain text.
  const auto entry = [&](Kind kind, std::int32_t page) {
    page = ClampPage(page, pageCount);
    return PagerEntry{kind, page, page != shownPage};
  };
  std::vector<PagerEntry> entries{entry(Kind::First, 1), entry(Kind::Previous, shownPage - 1)};
  // Summed in 64 bits so that a shown page near the 32-bit limit cannot overflow. Page 5 of 6
  // lists the numbers 3 to 6.
  const std::int64_t lastNumber = std::min(std::int64_t{shownPage} + 2, std::int64_t{pageCount});
  for (std::int64_t page = std::max(shownPage - 2, 1); page <= lastNumber; ++page) {
    entries.push_back(entry(Kind::Number, static_cast<std::int32_t>(page)));
  }
  // The last page is not incremented, since it may be the largest 32-bit number.
  entries.push_back(entry(Kind::Next, shownPage == pageCount ? pageCount : shownPage + 1));
  entries.push_back(entry(Kind::Last, pageCount));
  return entries;
}

std::string_view PagerWord(PagerEntry::Kind kind, const ListViewWords& words) {
  switch (kind) {
    case PagerEntry::Kind::First:
      return words.first;
    case PagerEntry::Kind::Previous:
      return words.previous;
    case PagerEntry::Kind::Next:
      return words.next;
    case PagerEntry::Kind::Last:
      return words.last;
    case PagerEntry::Kind::Number:
      break;
  }
  return {};
}

}  // namespace hx::list
