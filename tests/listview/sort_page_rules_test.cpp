// The rules behind sorting and paging, apart from the markup: the sort order of texts and
// numbers, the request's parameters, the query text the links carry, the page count and the
// pager's entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hx/variant.h"
#include "list_links.h"
#include "sort_order.h"

namespace {

using hx::list::PagerEntry;

// Sorts the whole list in one go. SortValues numbers the texts from 0 in the order they are added,
// and SortedPositions gives those numbers back in sorted order, ready to compare with
// SortCase.order.
std::vector<std::int32_t> Order(const std::vector<std::string>& texts, bool descending) {
  hx::list::SortValues values(texts.size());
  for (const std::string& text : texts) values.Add(text);
  return values.SortedPositions(descending, 0, static_cast<std::int32_t>(texts.size()));
}

struct SortCase {
  const char* name;
  std::vector<std::string> texts;
  bool descending;
  std::vector<std::int32_t> order;  // positions of the texts, first shown first
};

TEST(SortOrder, Cases) {
  // Among the automation forms &H10 is 16, 1D5 is 100000 and &o7 is 7, so the order is 1.5, 3, 7,
  // 12, 16, 100, 100000. Descending turns the comparison round but not the ties: x, X, x, X gives
  // 1, 3, 0, 2 ascending and 0, 2, 1, 3 descending, where a plain reversal would give 2, 0, 3, 1.
  // A stray byte counts by its own value, so C3 stands before U+00E4 and FF after it.
  const SortCase cases[] = {
      {"numbers by value", {"10", "9", "100", "-1"}, false, {3, 1, 0, 2}},
      {"every automation form",
       {" 12 ", "&H10", "1D5", "1.5", "1E2", "&o7", "+3"},
       false,
       {3, 6, 5, 0, 1, 4, 2}},
      {"overflow is text", {"1E999", "5", "abc"}, false, {1, 0, 2}},
      {"a hex number beyond 32 bits is text", {"&H100000000", "&HFF"}, false, {1, 0}},
      {"numbers before texts", {"b", "2", "a", "1"}, false, {3, 1, 2, 0}},
      {"equal numbers keep their order", {"1", "1.0", "&H1", " 1"}, false, {0, 1, 2, 3}},
      {"letter case folds, then upper before lower", {"b", "B", "a", "A"}, false, {3, 2, 1, 0}},
      {"non-ASCII by code point after folding",
       {"\xC3\x84pfel", "Zebra", "apfel", "\xC3\xA4pfel"},
       false,
       {2, 1, 0, 3}},
      {"final and capital sigma fold alike",
       {"\xCF\x83"
        "x",
        "\xCE\xA3"
        "a",
        "\xCF\x82"
        "b"},
       false,
       {1, 2, 0}},
      {"a stray byte compares as itself", {"\xFF", "z", "\xC3", "\xC3\xA4"}, false, {1, 2, 3, 0}},
      {"ties keep collection order", {"x", "X", "x", "X"}, false, {1, 3, 0, 2}},
      {"ties keep collection order descending", {"x", "X", "x", "X"}, true, {0, 2, 1, 3}},
      {"empty texts after numbers, before other texts", {"", "a", "", "1"}, false, {3, 0, 2, 1}},
      {"descending reverses the comparison", {"b", "2", "a", "1", "a"}, true, {0, 2, 4, 1, 3}},
      {"descending numbers", {"9", "10", "-3", "x"}, true, {3, 1, 0, 2}},
  };
  for (const SortCase& c : cases) {
    EXPECT_EQ(Order(c.texts, c.descending), c.order) << c.name;
  }
}

// A cell's SortValue and its column's SortType: numbers, then dates, then texts; Empty stands
// for the shown text, Null for "".
TEST(SortOrder, SortValuesAndSortTypes) {
  struct Cell {
    hx::Variant sortValue;
    const char* shown;
  };
  // True counts as a number and here comes before 7.5. As texts, 10 comes before 100 and 100
  // before 9. In the date column 2/30/2024 is no real day and 2024-01-01 is not in M/d/yyyy form,
  // so both sort as texts after the dates, the slash before the digit 0.
  struct {
    const char* name;
    hx::lvwASPSortType type;
    std::vector<Cell> cells;
    std::vector<std::int32_t> order;
  } cases[] = {
      {"kinds: number, date, text",
       hx::lvwSortNumber,
       {{hx::Variant("b"), "1"},
        {hx::Variant(hx::Date::FromYmd(2024, 1, 1)), "x"},
        {hx::Variant(7.5), "z"},
        {hx::Variant(true), "y"}},
       {3, 2, 1, 0}},
      {"Empty sorts by the shown text, Null as nothing",
       hx::lvwSortNumber,
       {{hx::Variant(), "10"},
        {hx::Variant::Null(), "a"},
        {hx::Variant(), "b"},
        {hx::Variant(), "9"}},
       {3, 0, 1, 2}},
      {"text type: digits as characters",
       hx::lvwSortText,
       {{hx::Variant(), "10"}, {hx::Variant(), "9"}, {hx::Variant("100"), "0"}},
       {0, 2, 1}},
      {"date type: M/d/yyyy by day, other texts after",
       hx::lvwSortDate,
       {{hx::Variant(), "12/31/2023"},
        {hx::Variant(), "1/1/2024"},
        {hx::Variant(), "2024-01-01"},
        {hx::Variant("6/1/2023"), "x"},
        {hx::Variant(), "2/30/2024"}},
       {3, 0, 1, 4, 2}},
  };
  for (const auto& c : cases) {
    hx::list::SortValues values(c.cells.size());
    for (const Cell& cell : c.cells) values.Add(cell.sortValue, cell.shown, c.type);
    EXPECT_EQ(values.SortedPositions(false, 0, static_cast<std::int32_t>(c.cells.size())), c.order)
        << c.name;
  }
}

TEST(SortOrder, FoldedTextIsUtf8WithStrayBytesKept) {
  EXPECT_EQ(hx::list::FoldedText("ABC \xC3\x84 \xCE\xA3"), "abc \xC3\xA4 \xCF\x83");
  EXPECT_EQ(hx::list::FoldedText("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");  // Deseret
  EXPECT_EQ(hx::list::FoldedText("A\xC3"), "a\xC3");
  EXPECT_EQ(hx::list::FoldedText("\xE0\x80\xAF"), "\xE0\x80\xAF") << "an overlong form";
}

// A page of a long list holds what a whole sort puts there, whichever page it is.
TEST(SortOrder, EveryPageMatchesTheWholeSort) {
  std::vector<std::string> texts;
  // Gives numbers from 0 to 22, with an x added to every third text, so both kinds occur and many
  // values repeat. Where a page border falls among equal values, the page matches the whole sort
  // only if ties keep their order.
  for (int i = 0; i < 97; ++i) texts.push_back(std::to_string((i * 37) % 23) + (i % 3 ? "" : "x"));
  hx::list::SortValues values(texts.size());
  for (const std::string& text : texts) values.Add(text);
  for (bool descending : {false, true}) {
    const std::vector<std::int32_t> whole = values.SortedPositions(descending, 0, 97);
    for (std::int32_t first = 0; first < 97; first += 10) {
      const std::vector<std::int32_t> paged = values.SortedPositions(descending, first, 10);
      // The page is read at its absolute positions in the result, from first on. Only seven texts
      // are left from 90 on, so the last page is shorter than the 10 asked for.
      const auto end = std::min(first + 10, 97);
      EXPECT_EQ(std::vector<std::int32_t>(paged.begin() + first, paged.begin() + end),
                std::vector<std::int32_t>(whole.begin() + first, whole.begin() + end))
          << first << (descending ? " descending" : "");
    }
  }
}

TEST(ListLinks, SortParameter) {
  // Only plain digits count, at most nine of them, so the value fits in 32 bits: 000000001 gives
  // 1, and one more zero is refused. The column must also be below the number of columns, so 3 of
  // 3 fails, and with no columns even 0 does.
  struct {
    const char* text;
    std::int32_t columns;
    std::optional<std::int32_t> column;
  } cases[] = {
      {"0", 3, 0},         {"2", 3, 2},           {"02", 3, 2},
      {"3", 3, {}},        {"", 3, {}},           {"1, 2", 3, {}},
      {"+1", 3, {}},       {" 1", 3, {}},         {"-0", 3, {}},
      {"1x", 3, {}},       {"0", 0, {}},          {"999999999", 3, {}},
      {"000000001", 3, 1}, {"0000000001", 3, {}}, {"\xEF\xBC\x91", 3, {}},  // a full-width 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hx::list::SortParameter(c.text, c.columns), c.column) << c.text;
  }
}

TEST(ListLinks, OrderAndPageParameters) {
  EXPECT_EQ(hx::list::DescendingParameter(""), false) << "left out";
  EXPECT_EQ(hx::list::DescendingParameter("A"), false);
  EXPECT_EQ(hx::list::DescendingParameter("D"), true);
  for (const char* bad : {"a", "d", "A, D", "Desc", " D"}) {
    EXPECT_EQ(hx::list::DescendingParameter(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(hx::list::PageParameter("2"), 2);
  // 0 is taken here, and a huge number becomes INT32_MAX. Bringing the page into range is left to
  // ClampPage, which turns these into 1 and the last page.
  EXPECT_EQ(hx::list::PageParameter("0"), 0);
  EXPECT_EQ(hx::list::PageParameter("99999999999999999999"), INT32_MAX);
  for (const char* bad : {"", "2x", "1, 2", "-1", "+2", "2.0", "&H2"}) {
    EXPECT_EQ(hx::list::PageParameter(bad), std::nullopt) << bad;
  }
}

TEST(ListLinks, QueryStringAsTheLinksCarryIt) {
  const std::pair<const char*, const char*> normalised[] = {
      {"", ""},  {"a=1", "&a=1"}, {"&a=1", "&a=1"}, {"?a=1", "&a=1"},
      {"?", ""}, {"?&a", "&a"},   {"&&x", "&&x"},   {"??a", "&?a"},
  };
  for (const auto& [given, expected] : normalised) {
    EXPECT_EQ(hx::list::NormalisedQueryString(given), expected) << given;
  }
  // Query, state name, result. A parameter goes only when its whole name is the state name plus
  // Sort, Order or Page, in either letter case and with or without a value. LVSorted and xLVPage
  // stay, and so does the empty part in &&b.
  const std::tuple<const char*, const char*, const char*> removed[] = {
      {"&a=1&LVSort=2&LVOrder=D&b=2&LVPage=3", "LV", "&a=1&b=2"},
      {"&lvsort=1&LVORDER=A&lvPage=2", "LV", ""},
      {"&LVSorted=1&LV=1&xLVPage=1&LVPag=1", "LV", "&LVSorted=1&LV=1&xLVPage=1&LVPag=1"},
      {"&LVPage&LVSort=", "LV", ""},
      {"&LVPage=2&FilesPage=3&FilesSort=1", "Files", "&LVPage=2"},
      {"&Node=a&sNode=b&Exp=Y&LVPage=9", "LV", "&Node=a&sNode=b&Exp=Y"},
      {"&a=1&&b", "LV", "&a=1&&b"},
      {"", "LV", ""},
  };
  for (const auto& [query, stateName, expected] : removed) {
    EXPECT_EQ(hx::list::WithoutStateParameters(query, stateName), expected) << query;
  }
}

TEST(ListLinks, PageCount) {
  // Counts round up and do not go below 1. For INT32_MAX items by 2, rounding up by first adding
  // the size less 1 would overflow 32 bits.
  const std::tuple<std::int32_t, std::int32_t, std::int32_t> cases[] = {
      {0, 10, 1},
      {10, 0, 1},
      {5, -1, 1},
      {1, 1, 1},
      {2, 1, 2},
      {20, 10, 2},
      {21, 10, 3},
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MAX, 2, 1073741824},
  };
  for (const auto& [items, pageSize, pages] : cases) {
    EXPECT_EQ(hx::list::PageCount(items, pageSize), pages) << items << " by " << pageSize;
  }
  EXPECT_EQ(hx::list::ClampPage(0, 3), 1);
  EXPECT_EQ(hx::list::ClampPage(-5, 3), 1);
  EXPECT_EQ(hx::list::ClampPage(4, 3), 3);
  EXPECT_EQ(hx::list::ClampPage(INT32_MAX, 3), 3);
}

// F, P, N, L and page numbers, with * after an entry that is plain text.
std::string Pager(std::int32_t shown, std::int32_t count) {
  std::string text;
  for (const PagerEntry& entry : hx::list::PagerEntries(shown, count)) {
    if (!text.empty()) text += ' ';
    // The letters stand at the values of Kind: F, P, N and L at 0, 1, 3 and 4, and a blank at 2
    // for Number, which the next line takes off. Reordering Kind breaks this.
    text += "FP NL"[static_cast<int>(entry.kind)];
    if (entry.kind == PagerEntry::Kind::Number) text.pop_back();
    text += std::to_string(entry.page) + (entry.link ? "" : "*");
  }
  return text;
}

TEST(ListLinks, PagerEntries) {
  // An entry in plain text still holds a page in range: on page 1 First and Previous hold 1, and
  // on the last page Next holds that page.
  EXPECT_EQ(Pager(1, 2), "F1* P1* 1* 2 N2 L2");
  EXPECT_EQ(Pager(2, 2), "F1 P1 1 2* N2* L2*");
  EXPECT_EQ(Pager(1, 5), "F1* P1* 1* 2 3 N2 L5");
  EXPECT_EQ(Pager(3, 5), "F1 P2 1 2 3* 4 5 N4 L5");
  EXPECT_EQ(Pager(5, 5), "F1 P4 3 4 5* N5* L5*");
  EXPECT_EQ(Pager(50, 100), "F1 P49 48 49 50* 51 52 N51 L100");
  // Two past the shown page does not fit in 32 bits here, so the window must be cut at the count
  // without computing that sum in 32 bits.
  EXPECT_EQ(Pager(INT32_MAX, INT32_MAX),
            "F1 P2147483646 2147483645 2147483646 2147483647* N2147483647* L2147483647*");
}

}  // namespace
