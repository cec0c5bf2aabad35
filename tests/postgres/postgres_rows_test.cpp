// A bound list's requests over PostgreSQL: every sort, order and page a list can ask of a
// declared statement, and the Next and Previous links' boundaries (hostile ones too), each
// compared with the same query run by psql.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "databases.h"
#include "postgres_server.h"
#include "statement_rows.h"

namespace {

using namespace std::chrono_literals;
using hx::database::Catalogue;
using hx::database::Clock;
using hx::database::DatabaseOption;
using hx::database::Databases;
using hx::database::ReadLimits;
using hx::database::StatementDeclaration;
using hx::database::StatementRows;
using hx::database::Value;

// What a list shows of a window: its rows as psql writes them, and each row's boundary.
struct Shown : hx::RowSink {
  std::string rows;
  std::vector<std::string> boundaries;
  void Row(std::span<const std::string_view> texts, std::string_view boundary) override {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i) rows += '\t';
      rows += texts[i];
    }
    rows += '\n';
    boundaries.emplace_back(boundary);
  }
};

struct PageLimit : std::runtime_error {
  PageLimit() : std::runtime_error("the page's limit") {}
};

// The declared statement's columns, and the ones it may be sorted by (its fields 0 to 2; the key,
// id, is field 3 and is not sortable).
constexpr const char* kColumns[] = {"name", "size", "version", "id"};
constexpr std::int32_t kShownFields[] = {0, 1, 2};
constexpr int kPage = 10;
constexpr int kSectionRows = 46;  // of 137: every third row is in section libs

constexpr std::int32_t kTiedField = 1;  // size

// What of a page's rows must be the same whichever order ties are in: all of it, or for the tied
// sort the sort column alone.
std::string Comparable(const std::string& rows, std::optional<std::int32_t> sort) {
  if (sort != kTiedField) return rows;
  std::string sizes;
  std::size_t start = 0;
  for (std::size_t end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = rows.substr(start, end - start);
    const auto first = line.find('\t');
    sizes += line.substr(first + 1, line.find('\t', first + 1) - first - 1) + '\n';
  }
  return sizes;
}

class PostgresRowsTest : public hxtest::PostgresServerTest {
 protected:
  void SetUp() override {
    hxtest::PostgresServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Ties in size, so that the key orders rows of equal size (in an order that is the
    // source's to choose: the size column alone is compared); names and versions distinct. An
    // index for each sort, leading with the sort column and ending in the key.
    Psql(
        "DROP TABLE IF EXISTS packages; "
        "CREATE TABLE packages (id int PRIMARY KEY, name text NOT NULL, section text NOT NULL, "
        "size int NOT NULL, version text NOT NULL); "
        "INSERT INTO packages SELECT n, 'pkg-' || lpad(((n * 37) % 137)::text, 3, '0'), "
        "(ARRAY['admin', 'libs', 'net'])[n % 3 + 1], (n * 7919) % 9, "
        "lpad(((n * 29) % 137)::text, 3, '0') || '.' || (n % 7) "
        "FROM generate_series(1, 137) AS n; "
        "CREATE INDEX ON packages (name, id); CREATE INDEX ON packages (size, id); "
        "CREATE INDEX ON packages (version, id);");
    databases_ = std::make_unique<Databases>(std::vector<DatabaseOption>{
        {.name = "pkg", .kind = DatabaseOption::Kind::Postgresql, .target = Server().Conninfo()}});
    StatementDeclaration declared;
    declared.sql = "SELECT name, size, version, id FROM packages WHERE section = ?";
    declared.sort = {"name", "size", "version"};
    declared.key = "id";
    const auto problems = databases_->Declare(std::make_shared<int>(0),
                                              Catalogue{{"pkg", {{"bySection", declared}}}});
    ASSERT_TRUE(problems.empty()) << problems.front();
    declaration_ = *databases_->Find("pkg", "bySection");
  }

  std::unique_ptr<StatementRows> Rows(Clock::duration limit = 20s) {
    ReadLimits limits{.deadline = Clock::now() + limit,
                      .stop = {},
                      .reserve = [](std::size_t) { return true; },
                      .release = [](std::size_t) {},
                      .stopped = [] { throw PageLimit(); }};
    return std::make_unique<StatementRows>(*databases_, "pkg", declaration_,
                                           std::vector<Value>{Value::OfText("libs")},
                                           std::move(limits));
  }

  // The page a list shows for the window.
  Shown Read(std::optional<std::int32_t> sortField, bool descending, std::int64_t offset,
             std::string_view after = {}, std::string_view before = {}) {
    hx::RowWindow window;
    window.fields = kShownFields;
    window.sortField = sortField;
    window.descending = descending;
    window.offset = offset;
    window.count = kPage;
    window.after = after;
    window.before = before;
    Shown shown;
    Rows()->ReadRows(window, shown);
    return shown;
  }

  // The same page from psql.
  std::string Expected(std::optional<std::int32_t> sortField, bool descending,
                       std::int64_t offset) {
    std::string sql = "SELECT name, size, version FROM packages WHERE section = 'libs'";
    if (sortField) {
      const char* direction = descending ? " DESC" : " ASC";
      sql += std::string(" ORDER BY ") + kColumns[*sortField] + direction + ", id" + direction;
    }
    return Psql(sql + " LIMIT " + std::to_string(kPage) + " OFFSET " + std::to_string(offset));
  }

  std::unique_ptr<Databases> databases_;
  StatementDeclaration declaration_;
};

TEST_F(PostgresRowsTest, EachSortOrderAndPageIsTheQueryPsqlRuns) {
  const std::optional<std::int32_t> sorts[] = {std::nullopt, 0, 1, 2};
  // First, middle, last (a part page), just past the end, far past it.
  const std::int64_t offsets[] = {0, 20, 40, kSectionRows, 1000};
  for (const auto sort : sorts) {
    for (const bool descending : {false, true}) {
      for (const std::int64_t offset : offsets) {
        const std::string expected = Expected(sort, descending, offset);
        EXPECT_EQ(Comparable(Read(sort, descending, offset).rows, sort), Comparable(expected, sort))
            << "sort " << sort.value_or(-1) << (descending ? " desc" : " asc") << " offset "
            << offset;
        if (offset == 40) {
          EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6);
        }
      }
    }
  }
  EXPECT_EQ(Rows()->RowCount(), kSectionRows);
}

TEST_F(PostgresRowsTest, TheTotalIsCountedAgainAfterAWrite) {
  EXPECT_EQ(Rows()->RowCount(), kSectionRows);
  EXPECT_EQ(Rows()->RowCount(), kSectionRows);
  Psql("INSERT INTO packages VALUES (1000, 'new', 'libs', 1, '1.0')");
  EXPECT_EQ(Rows()->RowCount(), kSectionRows + 1);
  Psql("DELETE FROM packages WHERE id < 10");
  EXPECT_EQ(Rows()->RowCount(),
            std::stoi(Psql("SELECT count(*) FROM packages WHERE section = 'libs'")));
}

TEST_F(PostgresRowsTest, AFieldThatIsNoDeclaredSortKeepsTheStatementsOrder) {
  // The list asks only for sorts CanSort accepts; a source asked anyway ignores the rest.
  const std::string unsorted = Expected(std::nullopt, false, 0);
  for (const std::int32_t field : {3, 4, 99, -1, 2147483647}) {
    EXPECT_FALSE(Rows()->CanSort(field)) << field;
    EXPECT_EQ(Read(field, false, 0).rows, unsorted) << field;
  }
}

TEST_F(PostgresRowsTest, NextAndPreviousFromABoundaryAreThePagesAnOffsetGives) {
  for (const std::int32_t sort : {0, 1, 2}) {
    for (const bool descending : {false, true}) {
      const std::string what = std::string(kColumns[sort]) + (descending ? " desc" : " asc");
      // Walk forward with Next from the first page to the end, then back with Previous.
      // Every row once on the way, ties included.
      Shown page = Read(sort, descending, 0);
      std::set<std::string> seen(page.boundaries.begin(), page.boundaries.end());
      std::int64_t offset = 0;
      while (page.boundaries.size() == kPage) {
        offset += kPage;
        page = Read(sort, descending, offset, page.boundaries.back());
        EXPECT_EQ(Comparable(page.rows, sort), Comparable(Expected(sort, descending, offset), sort))
            << what << " next " << offset;
        seen.insert(page.boundaries.begin(), page.boundaries.end());
      }
      EXPECT_EQ(offset, 40) << what;
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSectionRows)) << what;
      while (offset > 0) {
        offset -= kPage;
        page = Read(sort, descending, offset, {}, page.boundaries.front());
        EXPECT_EQ(Comparable(page.rows, sort), Comparable(Expected(sort, descending, offset), sort))
            << what << " back " << offset;
        ASSERT_FALSE(page.boundaries.empty()) << what;
      }
    }
  }
}

TEST_F(PostgresRowsTest, AHostileBoundaryIsNoBoundary) {
  const Shown second = Read(0, false, 10);
  const std::string other = Read(1, false, 0).boundaries.back();  // another sort's
  const std::string descending = Read(0, true, 0).boundaries.back();
  const std::string hostile[] = {
      "1;DROP TABLE packages",
      "name--",
      "'",
      "0.a.t706b672d303030' OR 1=1 --.i1",
      "0.a.t'.i1",
      "0.a.tZZ.i1",
      "0.a.i99999999999999999999.i1",
      "0.a.n.i1",
      "0.a.t706b67.n",
      "0.x.t706b67.i1",
      other,
      descending,
      std::string("0.a.t\0.i1", 9),
  };
  for (const std::string& boundary : hostile) {
    EXPECT_EQ(Read(0, false, 10, boundary).rows, second.rows) << boundary;
    EXPECT_EQ(Read(0, false, 10, {}, boundary).rows, second.rows) << boundary;
  }
  EXPECT_EQ(Psql("SELECT count(*) FROM packages"), "137\n");
}

TEST_F(PostgresRowsTest, AReadPastThePagesTimeEndsWithItsLimitAndTheNextIsServed) {
  StatementDeclaration slow;
  slow.sql =
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
      "SELECT n AS name, n AS size, n AS version, n AS id FROM r WHERE n < 0 OR ? = ''";
  slow.sort = {"name"};
  ASSERT_TRUE(databases_
                  ->Declare(std::make_shared<int>(1),
                            Catalogue{{"pkg", {{"bySection", declaration_}, {"slow", slow}}}})
                  .empty());
  const auto declared = databases_->Find("pkg", "slow");
  ASSERT_TRUE(declared);
  ReadLimits limits{.deadline = Clock::now() + 300ms,
                    .stop = {},
                    .reserve = [](std::size_t) { return true; },
                    .release = [](std::size_t) {},
                    .stopped = [] { throw PageLimit(); }};
  StatementRows rows(*databases_, "pkg", *declared, {Value::OfText("x")}, std::move(limits));
  hx::RowWindow window;
  window.fields = kShownFields;
  window.count = kPage;
  Shown shown;
  EXPECT_THROW(rows.ReadRows(window, shown), PageLimit);
  EXPECT_EQ(Read(0, false, 0).rows, Expected(0, false, 0));
}

}  // namespace
