#pragma once

// The state a sorted or paged ListView keeps in its links, apart from the markup: reading the
// parameters of a request, the query text the links carry, the page arithmetic and the pager's
// entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/listview.h"

namespace hx::list {

// What one render knows of the list's links.
struct ListLinks {
  bool allowSorting = false;
  bool allowPaging = false;
  std::string pageName;
  std::string stateName;    // "LV" for an empty StateName
  std::string queryString;  // the page's query text without the list's own parameters
  std::optional<std::int32_t> requestedPage;
  // Set once the items are counted.
  std::int32_t pageCount = 1;
  std::int32_t shownPage = 1;
  // A bound source without a total: the pager has no Last entry.
  bool totalKnown = true;
  // A bound source with a keyset on the shown order: the boundaries the request carried (After,
  // Before) and those of the shown page's first and last rows, for Previous and Next.
  bool keyset = false;
  std::string requestedAfter;
  std::string requestedBefore;
  std::string firstBoundary;
  std::string lastBoundary;
};

// "LV" for an empty StateName, else the name as given.
std::string_view EffectiveStateName(std::string_view stateName);

// 1 to 9 ASCII digits naming a column index from 0 to columnCount - 1, else nothing.
std::optional<std::int32_t> SortParameter(std::string_view text, std::int32_t columnCount);
// "D" is descending, "A" or nothing (the parameter left out) ascending; anything else is
// nothing, and the sort parameter with it is ignored.
std::optional<bool> DescendingParameter(std::string_view text);
// ASCII digits only, else nothing; a number beyond 32 bits reads as the largest, which any
// page count clamps.
std::optional<std::int32_t> PageParameter(std::string_view text);

// QueryString as a render writes it back: a leading "?" dropped, then one "&" in front of a
// non-empty value that lacks it.
std::string NormalisedQueryString(std::string text);
// The query text without the parameters named stateName + "Sort", "Order" or "Page" (ignoring
// letter case, as the request reads names), and "After" and "Before" with a keyset; every other
// parameter stays as written.
std::string WithoutStateParameters(std::string_view query, std::string_view stateName,
                                   bool keyset = false);

// max(1, ceil(itemCount / pageSize)); a pageSize below 1 shows everything on one page. A count
// of rows beyond 32 bits gives at most the largest 32-bit page count.
std::int32_t PageCount(std::int64_t itemCount, std::int32_t pageSize);
// The page into 1..pageCount.
std::int32_t ClampPage(std::int32_t page, std::int32_t pageCount);

// One entry of the pager, from left to right: First, Previous, up to two page numbers on each
// side of the shown page with the shown one among them, Next, Last. An entry whose page is the
// shown one is plain text, every other a link.
struct PagerEntry {
  enum class Kind { First, Previous, Number, Next, Last };
  Kind kind = Kind::Number;
  std::int32_t page = 1;
  bool link = false;

  friend bool operator==(const PagerEntry&, const PagerEntry&) = default;
};
std::vector<PagerEntry> PagerEntries(std::int32_t shownPage, std::int32_t pageCount);
// The word of a First, Previous, Next or Last entry; empty for a number.
std::string_view PagerWord(PagerEntry::Kind kind, const ListViewWords& words);

}  // namespace hx::list
