// Sorting by what a cell stands for rather than what it shows: a SortValue on an item or a
// sub-item, and the SortType of a column, in every view, page by page, both ways.

#include <regex>
#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::Date;
using hx::Variant;
using listtest::Joined;
using listtest::ListRender;

// Checks the order in which a list view shows its items when a column has a sort type and cells
// have sort values. Each table case gives the cells of one column and the ascending order they
// must produce. The first test fills the view with six items for each case and view number, then
// pages through both sort orders and reads the order back from the rendered markup. The second
// test checks the two properties alone: their defaults, reading back, and that setting them leaves
// the markup unchanged. kNone is passed for arguments a call leaves out.
const Variant kNone = Variant::Missing();

class SortValues : public ListRender {
 protected:
  // The item texts in the order the markup shows them.
  std::vector<std::string> ShownTexts() {
    const std::string markup = Joined(Pieces());
    std::vector<std::string> texts;
    // Items are recognised by their names alone, so no other text in the markup may contain an i
    // followed by two digits. The headers "H0" to "H3" and the filler cells "s" and "x" cannot
    // match.
    const std::regex item("i[0-9][0-9]");
    for (std::sregex_iterator it(markup.begin(), markup.end(), item), end; it != end; ++it) {
      texts.push_back(it->str());
    }
    return texts;
  }
};

// One column's cells for items i01 .. i06: the shown texts, the SortValues (Empty for none),
// the column's SortType, and the order of the items ascending.
struct ColumnCase {
  const char* name;
  std::int32_t column;  // 0 the item's Text, n its n-th sub-item
  std::vector<std::string> texts;
  // Holds either nothing or one value for each of the six items. A default Variant() leaves that
  // cell to its shown text: in the last case i05 sorts as "x", after "a" and "b".
  std::vector<Variant> sortValues;
  hx::lvwASPSortType sortType;
  std::vector<std::string> ascending;
};

const ColumnCase kColumnCases[] = {
    {"sizes by their bytes",
     1,
     {"1.2 MB", "900 KB", "3 MB", "12 KB", "2.5 MB", "1 GB"},
     {Variant(1200000), Variant(900000.0), Variant(3000000), Variant(12000), Variant("2500000"),
      Variant(1e9)},
     hx::lvwSortNumber,
     {"i04", "i02", "i01", "i05", "i03", "i06"}},
    {"the same sizes without SortValue sort as texts",
     1,
     {"1.2 MB", "900 KB", "3 MB", "12 KB", "2.5 MB", "1 GB"},
     {},
     hx::lvwSortNumber,
     {"i06", "i01", "i04", "i05", "i03", "i02"}},
    {"a date column: dates by day, then the texts",
     2,
     {"12/1/2023", "3/15/2024", "1/2/2024", "not a date", "11/30/2023", "2/29/2024"},
     {},
     hx::lvwSortDate,
     {"i05", "i01", "i03", "i06", "i02", "i04"}},
    {"a text column: digits as characters",
     3,
     {"10", "9", "100", "-1", "abc", "2"},
     {},
     hx::lvwSortText,
     {"i04", "i01", "i03", "i06", "i02", "i05"}},
    {"the numbers column: the rule of a list without SortType",
     3,
     {"10", "9", "100", "-1", "abc", "2"},
     {},
     hx::lvwSortNumber,
     {"i04", "i06", "i02", "i01", "i03", "i05"}},
    {"an item's SortValue: numbers, then dates, then texts",
     0,
     {},
     {Variant(Date::FromYmd(2024, 3, 1)), Variant(Date::FromYmd(2023, 1, 1)),
      Variant(Date::FromYmd(2025, 6, 1)), Variant(), Variant(Date::FromYmd(2023, 6, 1)),
      Variant(5)},
     hx::lvwSortNumber,
     {"i06", "i02", "i05", "i01", "i03", "i04"}},
    {"a text SortValue read as the column reads texts",
     1,
     {"x", "x", "x", "x", "x", "x"},
     {Variant("3/1/2024"), Variant("b"), Variant("1/1/2024"), Variant("a"), Variant(),
      Variant("2/1/2024")},
     hx::lvwSortDate,
     {"i03", "i06", "i01", "i04", "i02", "i05"}},
};

TEST_F(SortValues, EveryViewSortsPageByPageBothWays) {
  for (const ColumnCase& c : kColumnCases) {
    for (int viewNumber = 0; viewNumber < 4; ++viewNumber) {
      view.OnStartPage(context);
      items = view.ListItems();
      headers = view.ColumnHeaders();
      for (int k = 0; k < 4; ++k) headers->Add(kNone, kNone, "H" + std::to_string(k));
      // Header items count from 1 while SortKey below counts from 0, hence the + 1: column 2 is
      // header 3.
      headers->Item(Variant(c.column + 1))->SortType(c.sortType);
      for (int i = 1; i <= 6; ++i) {
        const auto item = AddItem("i0" + std::to_string(i));
        for (int k = 1; k <= 3; ++k) {
          const bool ours = k == c.column && !c.texts.empty();
          const auto subItem = item->ListSubItems()->Add(
              kNone, kNone, ours ? c.texts[static_cast<std::size_t>(i - 1)] : "s");
          if (k == c.column && !c.sortValues.empty()) {
            subItem->SortValue(c.sortValues[static_cast<std::size_t>(i - 1)]);
          }
        }
        // Unlike the sub-items, this has no check for an empty list, so a case for column 0 must
        // give all six sort values.
        if (c.column == 0) item->SortValue(c.sortValues[static_cast<std::size_t>(i - 1)]);
      }
      view.View(static_cast<hx::lvwASPListView>(viewNumber));
      view.Sorted(true);
      view.SortKey(c.column);
      view.PageSize(2);
      for (const bool descending : {false, true}) {
        view.SortOrder(descending ? hx::lvwDescending : hx::lvwAscending);
        std::vector<std::string> expected = c.ascending;
        // Reversing is enough because no case holds two equal sort values, so ties cannot arise.
        if (descending) std::reverse(expected.begin(), expected.end());
        for (int page = 1; page <= 3; ++page) {
          view.CurrentPage(page);
          // The 2 must agree with PageSize(2): page 2 starts at offset 2 and expects the third and
          // fourth items. Three such pages cover all six.
          const auto first = expected.begin() + 2 * (page - 1);
          EXPECT_EQ(ShownTexts(), std::vector<std::string>(first, first + 2))
              << c.name << ", View " << viewNumber << ", page " << page
              << (descending ? " descending" : "");
        }
      }
    }
  }
}

TEST_F(SortValues, SortValueAndSortTypeReadBackAndChangeNoMarkup) {
  view.View(hx::lvwReport);
  headers->Add(kNone, kNone, "Name");
  const auto item = AddItem("i01");
  const std::vector<std::string> before = Pieces();
  EXPECT_EQ(headers->Item(Variant(1))->SortType(), hx::lvwSortNumber);
  EXPECT_TRUE(item->SortValue().IsEmpty());
  item->SortValue(Variant(42));
  headers->Item(Variant(1))->SortType(hx::lvwSortDate);
  EXPECT_EQ(item->SortValue().ToInt32(), 42);
  EXPECT_EQ(headers->Item(Variant(1))->SortType(), hx::lvwSortDate);
  EXPECT_EQ(Pieces(), before);
}

}  // namespace
