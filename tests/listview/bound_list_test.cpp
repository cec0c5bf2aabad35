// A list bound to rows it does not hold: the markup of random rows under random requests equals
// the markup of the same rows added by hand, in every view and both markups; what a source is
// asked for (the sort, the window, the keyset boundary) under valid and hostile requests; the
// pager of a source without a total; and Bind's own rules.

#include <map>
#include <random>
#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::Variant;
using listtest::FailureOf;
using listtest::Joined;

// Stands for an argument left out, here the index and the key of the Add calls.
const Variant kNone = Variant::Missing();

// One random table and its columns.
struct Table {
  std::vector<hx::ListColumn> columns;
  // Text k of a row belongs to column k, and each row has as many texts as there are columns.
  std::vector<std::vector<std::string>> rows;
};

// Texts that sort in every way the rules tell apart: numbers, numeric text, dates, letter case,
// ties, empty text and markup.
const char* const kTexts[] = {"10", "9", "-1.5",     "&H10",       "1E999", "alpha", "Alpha",
                              "b",  "",  "1/2/2001", "12/31/1999", "x<y",   "a&b",   "\"q\"",
                              "ä",  "Ä", " 7 ",      "zeta",       "9"};

Table RandomTable(std::mt19937& random) {
  Table table;
  // There is at least one column, because FillByHand reads the first text of each row without a
  // check.
  const int columnCount = 1 + static_cast<int>(random() % 4);
  for (int k = 0; k < columnCount; ++k) {
    hx::ListColumn column;
    column.field = "f" + std::to_string(k);
    column.text = random() % 5 == 0 ? "<H&" + std::to_string(k) : "H" + std::to_string(k);
    column.width = static_cast<std::int32_t>(random() % 3) * 40;
    column.alignment = static_cast<hx::lvwASPAlignment>(random() % 4);
    column.sortType = static_cast<hx::lvwASPSortType>(random() % 4);
    table.columns.push_back(column);
  }
  // Between 0 and 22 rows: the empty table occurs, and so do tables of several pages at the small
  // page sizes RandomSettings picks.
  const int rowCount = static_cast<int>(random() % 23);
  for (int i = 0; i < rowCount; ++i) {
    std::vector<std::string> row;
    for (int k = 0; k < columnCount; ++k) {
      row.emplace_back(kTexts[random() % std::size(kTexts)]);
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Each parameter is sometimes left out, and its values mix usable ones with numbers out of range
// and hostile text. Tables have at most four columns, so sort "3" is valid for some and "7" for
// none.
std::string RandomQuery(std::mt19937& random) {
  const char* const sorts[] = {
      "0", "1", "2", "3", "7", "-1", "1;DROP TABLE x", "name--", "'", "99999999999999"};
  const char* const orders[] = {"A", "D", "d", "D'--", ""};
  const char* const pages[] = {"1",   "2",  "3", "4", "0", "99", "-2", "99999999999999999",
                               "2\"", "abc"};
  // A fixed first parameter lets each of the others start with an ampersand, whichever of them are
  // present.
  std::string query = "a=1";
  if (random() % 4 != 0) query += std::string("&LVSort=") + sorts[random() % std::size(sorts)];
  if (random() % 3 != 0) query += std::string("&LVOrder=") + orders[random() % std::size(orders)];
  if (random() % 4 != 0) query += std::string("&LVPage=") + pages[random() % std::size(pages)];
  return query;
}

// The control's settings both lists share.
struct Settings {
  hx::lvwASPListView view = hx::lvwReport;
  hx::hxASPMarkup markup = hx::hxClassic;
  bool allowSorting = false;
  bool allowPaging = false;
  bool sorted = false;
  bool encode = false;
  bool accessible = false;
  std::int32_t sortKey = 0;
  hx::lvwASPSortOrder sortOrder = hx::lvwAscending;
  std::int32_t pageSize = 0;
  std::int32_t currentPage = 0;
};

Settings RandomSettings(std::mt19937& random) {
  Settings s;
  s.view = random() % 3 == 0 ? static_cast<hx::lvwASPListView>(random() % 4) : hx::lvwReport;
  s.markup = random() % 2 == 0 ? hx::hxClassic : hx::hxModern;
  s.allowSorting = random() % 4 != 0;
  s.allowPaging = random() % 4 != 0;
  s.sorted = random() % 3 == 0;
  s.encode = random() % 2 == 0;
  s.accessible = random() % 4 == 0;
  // Gives -1 to 3. -1 names no column, and 3 names one just when the table has four.
  s.sortKey = static_cast<std::int32_t>(random() % 5) - 1;
  s.sortOrder = random() % 2 == 0 ? hx::lvwAscending : hx::lvwDescending;
  // Gives -1 to 6, so page sizes that are not positive are compared as well.
  s.pageSize = static_cast<std::int32_t>(random() % 8) - 1;
  s.currentPage = static_cast<std::int32_t>(random() % 5);
  return s;
}

void Apply(const Settings& s, hx::ASPListView& view) {
  view.View(s.view);
  view.Markup(s.markup);
  view.AllowSorting(s.allowSorting);
  view.AllowPaging(s.allowPaging);
  view.Sorted(s.sorted);
  view.EncodeTexts(s.encode);
  view.AccessibleMarkup(s.accessible);
  view.SortKey(s.sortKey);
  view.SortOrder(s.sortOrder);
  view.PageSize(s.pageSize);
  view.CurrentPage(s.currentPage);
  // The page's own query holds angle brackets, so the way it is written into links is compared in
  // both markups.
  view.QueryString("b=<2>");
}

void FillByHand(const Table& table, hx::ASPListView& view) {
  const auto headers = view.ColumnHeaders();
  for (const hx::ListColumn& column : table.columns) {
    headers->Add(kNone, kNone, column.text, column.width, static_cast<int>(column.alignment))
        ->SortType(column.sortType);
  }
  // The first text becomes the item itself and the others its sub-items, added in column order so
  // that column k shows text k.
  const auto items = view.ListItems();
  for (const auto& row : table.rows) {
    const auto item = items->Add(kNone, kNone, row[0]);
    for (std::size_t k = 1; k < row.size(); ++k) item->ListSubItems()->Add(kNone, kNone, row[k]);
  }
}

// What a render leaves behind, besides its markup.
std::string Outcome(hx::ASPListView& view) {
  return view.ViewSource() + "|page " + std::to_string(view.CurrentPage()) + "|sorted " +
         std::to_string(view.Sorted()) + " " + std::to_string(view.SortKey()) + " " +
         std::to_string(view.SortOrder()) + "|" + view.StateQuery() + "|" + view.StateParameters();
}

TEST(BoundList, WritesWhatTheSameRowsAddedByHandWrite) {
  // The seed is fixed, the generator's sequence is set by the C++ standard, and the numbers are
  // reduced with % instead of a library distribution. A failing round therefore comes back with
  // the same data on each run. Adding or removing a random() call changes all rounds after it.
  std::mt19937 random(20270103);
  for (int round = 0; round < 600; ++round) {
    const Table table = RandomTable(random);
    const Settings settings = RandomSettings(random);
    // Both lists share one context, so a single SetQuery gives them the same request.
    auto context = std::make_shared<hx::MemoryContext>();
    context->request->url = "/app/rows.asp";

    hx::ASPListView byHand;
    byHand.OnStartPage(context);
    FillByHand(table, byHand);
    Apply(settings, byHand);

    hx::ASPListView bound;
    bound.OnStartPage(context);
    // Rows as maps, the shape a data module's tables have; every other round as sequences.
    if (round % 2 == 0) {
      std::vector<std::map<std::string, std::string>> maps;
      for (const auto& row : table.rows) {
        std::map<std::string, std::string> map;
        // The keys are the field names of the columns, "f0", "f1" and so on, so a map's texts are
        // found by name; the sequences of the other rounds are matched to the columns by position.
        for (std::size_t k = 0; k < row.size(); ++k) map[table.columns[k].field] = row[k];
        maps.push_back(std::move(map));
      }
      bound.Bind(maps, table.columns);
    } else {
      bound.Bind(table.rows, table.columns);
    }
    Apply(settings, bound);

    // Requests one after another on the same rows: a source keeps what it sorted last.
    const std::string queries[] = {RandomQuery(random), RandomQuery(random)};
    // The first query runs three times, then the second, then the first again. This compares a
    // repeated sort as well as the return to an earlier one after a different request.
    for (const std::string& query : {queries[0], queries[0], queries[0], queries[1], queries[0]}) {
      context->SetQuery(query);
      // ASSERT ends the test at the first difference, so one fault does not print hundreds of long
      // markups.
      ASSERT_EQ(Outcome(bound), Outcome(byHand)) << "round " << round << " query " << query;
    }
    // Rendering must not copy the source's rows into the list's own items.
    EXPECT_EQ(bound.ListItems()->Count(), 0);
  }
}

// A source that records what it is asked and hands out rows "r1", "r2", ... in its own order
// (or reversed for a descending sort), each row's boundary "k<n>&" when it keeps a keyset.
class RecordingRows final : public hx::ListRowSource {
 public:
  RecordingRows(std::int64_t rows, bool keyset, bool counted)
      : rows_(rows), keyset_(keyset), counted_(counted) {}

  // The order differs from that of the columns the fixture binds, so mixing up a column's number
  // with a field's number shows in the tests.
  std::vector<std::string> FieldNames() const override { return {"name", "size", "notes"}; }
  std::optional<std::int64_t> RowCount() override {
    if (!counted_) return std::nullopt;
    return rows_;
  }
  // The notes do not sort.
  bool CanSort(std::int32_t field) const override { return field != 2; }
  bool HasKeyset(std::optional<std::int32_t>) const override { return keyset_; }
  // Records the request, then hands out the rows of the window. With 45 rows and offset 20 the
  // first one is r21, or r25 in a descending sort, since 45 - 20 = 25. The loop ends at the
  // window's count or at the last row, whichever comes first, so an offset past the end hands out
  // nothing.
  void ReadRows(const hx::RowWindow& window, hx::RowSink& sink) override {
    asked.push_back(window);
    // The boundaries are copied into strings, because the window holds just views of them.
    after.emplace_back(window.after);
    before.emplace_back(window.before);
    fields.assign(window.fields.begin(), window.fields.end());
    for (std::int64_t i = window.offset; i < rows_ && i < window.offset + window.count; ++i) {
      const std::int64_t n = window.descending ? rows_ - i : i + 1;
      const std::string name = "r" + std::to_string(n);
      const std::string size = std::to_string(n * 10);
      const std::string notes = "n" + std::to_string(n);
      // These are views of the three strings above, which live until the end of this pass, so they
      // are valid during the call to Row. Their order is that of the requested fields, not the
      // source's own.
      std::vector<std::string_view> texts;
      for (const std::int32_t field : window.fields) {
        texts.push_back(field == 0 ? name : field == 1 ? size : notes);
      }
      sink.Row(texts, keyset_ ? "k" + std::to_string(n) + "&" : std::string());
    }
  }

  std::vector<hx::RowWindow> asked;  // its spans and views are not kept
  std::vector<std::string> after;
  std::vector<std::string> before;
  std::vector<std::int32_t> fields;

 private:
  std::int64_t rows_;
  bool keyset_;
  bool counted_;
};

class BoundSource : public ::testing::Test {
 protected:
  // Makes a new source each time, so what it was asked starts out empty, while the view stays the
  // same within a test. With 45 rows and a page size of 10 there are five pages, the last holding
  // five rows.
  void Bind(std::int64_t rows, bool keyset = false, bool counted = true) {
    view.OnStartPage(context);
    source = std::make_shared<RecordingRows>(rows, keyset, counted);
    // "NAME" has to find the field "name": column names match fields without regard to case.
    view.Bind(source, {{"size", "Size"}, {"NAME", "Name"}, {"notes", "Notes"}});
    view.View(hx::lvwReport);
    view.AllowSorting(true);
    view.AllowPaging(true);
    view.PageSize(10);
    // Clears the sort and the page that an earlier case in the same test left in the view.
    view.Sorted(false);
    view.CurrentPage(0);
  }

  // One call is one request and one render, which lets the tests expect exactly one window per
  // call.
  std::string Render(std::string query) {
    context->SetQuery(query);
    return view.ViewSource();
  }

  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView view;
  std::shared_ptr<RecordingRows> source;
};

struct WindowCase {
  const char* query;
  // The source's field number, not the column's; nullopt leaves the rows in the source's own
  // order.
  std::optional<std::int32_t> sortField;
  bool descending;
  std::int64_t offset;
  std::int32_t shownPage;
};

// The columns name the fields size, name, notes: column k sorts by field {1, 0, -}[k].
TEST_F(BoundSource, AsksTheSourceForTheRequestedSortAndWindowAndIgnoresHostileValues) {
  // "LVSort=1&LVOrder=D&LVPage=3" sorts by column 1, which is field 0, and starts at offset (3 -
  // 1) * 10 = 20. Column 2 cannot sort, so its sort is dropped while the page still counts. An
  // unusable order drops the sort too. Page 6 and larger numbers are brought down to page 5 at
  // offset 40; zero, negative numbers and text that is no number give page 1.
  const WindowCase cases[] = {
      {"", std::nullopt, false, 0, 1},
      {"LVSort=0&LVOrder=A", 1, false, 0, 1},
      {"LVSort=1&LVOrder=D&LVPage=3", 0, true, 20, 3},
      {"LVSort=2&LVOrder=A&LVPage=2", std::nullopt, false, 10, 2},
      {"LVPage=5", std::nullopt, false, 40, 5},
      {"LVPage=6", std::nullopt, false, 40, 5},
      {"LVPage=99999999999999999999", std::nullopt, false, 40, 5},
      {"LVPage=0", std::nullopt, false, 0, 1},
      {"LVSort=1;DROP TABLE packages&LVPage=2", std::nullopt, false, 10, 2},
      {"LVSort=name--&LVOrder=D", std::nullopt, false, 0, 1},
      {"LVSort=1&LVOrder=D'--", std::nullopt, false, 0, 1},
      {"LVSort='&LVPage=2'", std::nullopt, false, 0, 1},
      {"LVSort=3&LVOrder=A", std::nullopt, false, 0, 1},
      {"LVSort=99999999999999&LVPage=-1", std::nullopt, false, 0, 1},
  };
  for (const WindowCase& c : cases) {
    Bind(45);
    const std::string markup = Render(c.query);
    // A render reads the source once. ASSERT is needed because the next line takes the first
    // window.
    ASSERT_EQ(source->asked.size(), 1u) << c.query;
    const hx::RowWindow& window = source->asked[0];
    EXPECT_EQ(window.sortField, c.sortField) << c.query;
    EXPECT_EQ(window.descending, c.descending) << c.query;
    EXPECT_EQ(window.offset, c.offset) << c.query;
    EXPECT_EQ(window.count, 10) << c.query;
    EXPECT_EQ(source->fields, (std::vector<std::int32_t>{1, 0, 2})) << c.query;
    EXPECT_EQ(view.CurrentPage(), c.shownPage) << c.query;
    EXPECT_EQ(markup.find("DROP"), std::string::npos) << c.query;
    // The list's own markup has no apostrophe here, so one found could come just from the request.
    EXPECT_EQ(markup.find("'"), std::string::npos) << c.query;
  }
}

TEST_F(BoundSource, NextAndPreviousCarryTheBoundaryOfAKeysetAndOnlyThey) {
  Bind(45, true);
  // The page's own query and the request both bring an old boundary. Neither may survive in a
  // link, while x=1 has to be carried on.
  view.QueryString("LVAfter=stale&x=1");
  const std::string markup = Render("LVSort=1&LVOrder=A&LVPage=2&LVAfter=stale");
  // The page's last row is r20, its first r11; a boundary is one query value, percent-encoded.
  EXPECT_NE(markup.find("?LVPage=3&LVSort=1&LVOrder=A&LVAfter=k20%26&x=1\" >Next<"),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find("?LVPage=1&LVSort=1&LVOrder=A&LVBefore=k11%26&x=1\" >Previous<"),
            std::string::npos)
      << markup;
  // A boundary fits just the page next to the one shown. Links by number and the Last link may
  // skip pages, so they carry the page number without one.
  EXPECT_NE(markup.find("?LVPage=4&LVSort=1&LVOrder=A&x=1\" >4<"), std::string::npos) << markup;
  EXPECT_NE(markup.find("?LVPage=5&LVSort=1&LVOrder=A&x=1\" >Last<"), std::string::npos);
  EXPECT_EQ(markup.find("stale"), std::string::npos);
  // With a keyset the two boundary names belong to the list's state; without one the list reports
  // just the first three, as the next test checks.
  EXPECT_EQ(view.StateParameters(), "LVSort,LVOrder,LVPage,LVAfter,LVBefore");

  view.Markup(hx::hxModern);
  const std::string modern = Render("LVPage=2");
  // The modern markup writes the ampersands of a link as &amp; and has no space before the closing
  // bracket, so the expected texts differ from the classic ones above.
  EXPECT_NE(modern.find("&amp;LVOrder=A&amp;LVAfter=k20%26&amp;x=1\">Next<"), std::string::npos)
      << modern;
  EXPECT_NE(modern.find("&amp;LVOrder=A&amp;LVBefore=k11%26&amp;x=1\">Previous<"),
            std::string::npos)
      << modern;
}

struct BoundaryCase {
  const char* query;
  const char* after;
  const char* before;
};

TEST_F(BoundSource, HandsTheRequestsBoundaryToTheSourceOnlyForThePageItsLinkNamed) {
  // Page 9 is brought down to page 5, so the boundary sent with it no longer fits and is dropped.
  // One sent without a page number is dropped too, and so are both when after and before come
  // together. An accepted boundary reaches the source unchanged, even "1';DROP TABLE x;--", so a
  // source has to treat it as plain data and not as part of a statement.
  const BoundaryCase cases[] = {
      {"LVPage=3&LVAfter=k20%26", "k20%26", ""},
      {"LVPage=2&LVBefore=k21", "", "k21"},
      {"LVPage=2&LVBefore=1';DROP TABLE x;--", "", "1';DROP TABLE x;--"},
      {"LVPage=9&LVAfter=k40", "", ""},
      {"LVAfter=k10", "", ""},
      {"LVPage=2&LVAfter=k10&LVBefore=k21", "", ""},
  };
  for (const BoundaryCase& c : cases) {
    Bind(45, true);
    Render(c.query);
    ASSERT_EQ(source->after.size(), 1u);
    EXPECT_EQ(source->after[0], c.after) << c.query;
    EXPECT_EQ(source->before[0], c.before) << c.query;
  }
  // Without a keyset the source never sees one.
  Bind(45, false);
  Render("LVPage=3&LVAfter=k20");
  EXPECT_EQ(source->after[0], "");
  EXPECT_EQ(view.StateParameters(), "LVSort,LVOrder,LVPage");
}

struct UncountedCase {
  std::int64_t rows;
  const char* query;
  std::int32_t shownPage;
  // Whether Next is a link; lastNumber below is the highest page number the pager has to show.
  bool next;
  const char* lastNumber;
};

TEST_F(BoundSource, WithoutATotalThePagerLinksOnePageFurtherWhenARowIsLeftAndHasNoLast) {
  // The list asks for one row more than a page holds, and that row tells whether Next is a link.
  // With 45 rows, page 4 starts at offset 30 and gets its eleventh row, so page 5 is linked. With
  // 40 rows it gets exactly ten, so a full page alone does not promise another. With no total to
  // limit it, a huge page number stops at the largest 32-bit value and shows an empty page.
  const UncountedCase cases[] = {
      {45, "", 1, true, ">2<"},
      {45, "LVPage=4", 4, true, ">5<"},
      {45, "LVPage=5", 5, false, ">5<"},
      {40, "LVPage=4", 4, false, ">4<"},
      {45, "LVPage=99999999999999", 2147483647, false, ">2147483647<"},
  };
  for (const UncountedCase& c : cases) {
    Bind(c.rows, false, false);
    const std::string markup = Render(c.query);
    EXPECT_EQ(source->asked.at(0).count, 11) << c.query;
    EXPECT_EQ(view.CurrentPage(), c.shownPage) << c.query;
    EXPECT_EQ(markup.find(">Last<"), std::string::npos) << c.query;
    // The quote before the bracket ends an attribute, so this matches Next as a link and not as
    // plain text.
    EXPECT_EQ(markup.find("\" >Next<") != std::string::npos, c.next) << c.query;
    EXPECT_NE(markup.find(c.lastNumber), std::string::npos) << c.query;
    // The extra row must not be shown: for page 4 that is r41, since 3 * 10 + 11 = 41. The product
    // is computed in 64 bits because page 2147483647 would overflow 32.
    EXPECT_EQ(markup.find("r" + std::to_string((std::int64_t{c.shownPage} - 1) * 10 + 11)),
              std::string::npos)
        << c.query;
  }
}

TEST_F(BoundSource, BindMakesTheHeadersAndUnbindsOnNothingAndAtThePagesEnd) {
  Bind(3);
  ASSERT_EQ(view.ColumnHeaders()->Count(), 3);
  // Headers count from 1, so item 2 is the second bound column.
  EXPECT_EQ(view.ColumnHeaders()->Item(Variant(2))->Text(), "Name");
  EXPECT_TRUE(view.Bound());
  EXPECT_EQ(listtest::FailureOf([&] {
              // "size" exists and "colour" does not. The three old headers have to remain, so Bind
              // may not replace them before all names are found.
              view.Bind(source, {{"size"}, {"colour"}});
            }),
            hx::ErrorCode::NotFound);
  // A failed Bind leaves the list as it was.
  EXPECT_EQ(view.ColumnHeaders()->Count(), 3);
  view.Bind(nullptr, {});
  EXPECT_FALSE(view.Bound());
  // Binds again so that the end of the page has a source to release.
  view.Bind(source, {{"name"}});
  view.OnEndPage();
  EXPECT_FALSE(view.Bound());
}

}  // namespace
