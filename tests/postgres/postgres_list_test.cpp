// A ListView bound to a declared statement over PostgreSQL writes, for every request (each
// column sorted both ways, the first, a middle and the last page, a page past the end, hostile
// LVSort, LVOrder and LVPage values), the markup of a list filled by hand with the rows psql
// reads from the same table; and its Next and Previous links, which carry keyset boundaries,
// lead to the pages that offsets give.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "databases.h"
#include "hx/listview.h"
#include "hx/memory_page.h"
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

const hx::Variant kNone = hx::Variant::Missing();

// The columns: texts, numbers, texts; every value distinct, so that the list's own sort of the
// rows filled by hand and the database's agree without a tie to break.
const std::vector<hx::ListColumn> kColumns = {
    {.field = "name", .text = "Name", .sortType = hx::lvwSortText},
    {.field = "size", .text = "Size", .alignment = hx::lvwRight, .sortType = hx::lvwSortNumber},
    {.field = "version", .text = "Version", .sortType = hx::lvwSortText},
};

struct PageLimit : std::runtime_error {
  PageLimit() : std::runtime_error("the page's limit") {}
};

class PostgresListTest : public hxtest::PostgresServerTest {
 protected:
  void SetUp() override {
    hxtest::PostgresServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Psql(
        "DROP TABLE IF EXISTS packages; "
        "CREATE TABLE packages (id int PRIMARY KEY, name text NOT NULL, section text NOT NULL, "
        "size int NOT NULL, version text NOT NULL); "
        "INSERT INTO packages SELECT n, 'pkg-' || lpad(((n * 37) % 137)::text, 3, '0'), "
        "(ARRAY['admin', 'libs', 'net'])[n % 3 + 1], ((n * 53) % 137) * 10 + 1, "
        "lpad(((n * 29) % 137)::text, 3, '0') || '.' || (n % 7) "
        "FROM generate_series(1, 137) AS n; "
        "CREATE INDEX ON packages (name, id); CREATE INDEX ON packages (size, id); "
        "CREATE INDEX ON packages (version, id);");
    databases_ = std::make_unique<Databases>(std::vector<DatabaseOption>{
        {.name = "pkg", .kind = DatabaseOption::Kind::Postgresql, .target = Server().Conninfo()}});
    StatementDeclaration byOffset;
    byOffset.sql = "SELECT name, size, version, id FROM packages WHERE section = ?";
    byOffset.sort = {"name", "size", "version"};
    StatementDeclaration byKey = byOffset;
    byKey.key = "id";
    const auto problems = databases_->Declare(
        std::make_shared<int>(0), Catalogue{{"pkg", {{"byOffset", byOffset}, {"byKey", byKey}}}});
    ASSERT_TRUE(problems.empty()) << problems.front();
    // The rows by hand: what psql reads, in the table's own order.
    std::istringstream lines(
        Psql("SELECT name, size, version FROM packages WHERE section = 'libs' ORDER BY id"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
      rows_.push_back(std::move(row));
    }
    ASSERT_EQ(rows_.size(), 46u);
  }

  std::shared_ptr<StatementRows> Source(const char* statement) {
    ReadLimits limits{.deadline = Clock::now() + 20s,
                      .stop = {},
                      .reserve = [](std::size_t) { return true; },
                      .release = [](std::size_t) {},
                      .stopped = [] { throw PageLimit(); }};
    return std::make_shared<StatementRows>(*databases_, "pkg", *databases_->Find("pkg", statement),
                                           std::vector<Value>{Value::OfText("libs")},
                                           std::move(limits));
  }

  static void Settle(hx::ASPListView& view) {
    view.View(hx::lvwReport);
    view.AllowSorting(true);
    view.AllowPaging(true);
    view.PageSize(10);
  }

  // The markup of the list bound to the statement, for the request's query.
  std::string Bound(const char* statement, const std::string& query) {
    auto context = std::make_shared<hx::MemoryContext>();
    context->request->url = "/packages.lua";
    context->SetQuery(query);
    hx::ASPListView view;
    view.OnStartPage(context);
    view.Bind(Source(statement), kColumns);
    Settle(view);
    std::string markup = view.ViewSource();
    view.OnEndPage();
    return markup;
  }

  // The markup of a list filled with psql's rows, for the request's query.
  std::string ByHand(const std::string& query) {
    auto context = std::make_shared<hx::MemoryContext>();
    context->request->url = "/packages.lua";
    context->SetQuery(query);
    hx::ASPListView view;
    view.OnStartPage(context);
    for (const hx::ListColumn& column : kColumns) {
      view.ColumnHeaders()
          ->Add(kNone, kNone, column.text, column.width, static_cast<int>(column.alignment))
          ->SortType(column.sortType);
    }
    for (const auto& row : rows_) {
      const auto item = view.ListItems()->Add(kNone, kNone, row[0]);
      for (std::size_t k = 1; k < row.size(); ++k) item->ListSubItems()->Add(kNone, kNone, row[k]);
    }
    Settle(view);
    std::string markup = view.ViewSource();
    view.OnEndPage();
    return markup;
  }

  std::unique_ptr<Databases> databases_;
  std::vector<std::vector<std::string>> rows_;
};

TEST_F(PostgresListTest, EveryRequestWritesTheMarkupOfPsqlsRowsAddedByHand) {
  std::vector<std::string> queries;
  for (const char* sort : {"0", "1", "2"}) {
    for (const char* order : {"A", "D"}) {
      // First, a middle, the last (a part page), past the end.
      for (const char* page : {"1", "3", "5", "6"}) {
        queries.push_back(std::string("LVSort=") + sort + "&LVOrder=" + order + "&LVPage=" + page);
      }
    }
  }
  const char* const hostile[] = {
      "",
      "LVPage=99999999999999999999",
      "LVPage=0",
      "LVPage=-2",
      "LVPage=2%22",
      "LVPage=abc",
      "LVSort=1;DROP TABLE packages&LVPage=2",
      "LVSort=name--&LVOrder=D",
      "LVSort='&LVOrder=A",
      "LVSort=3&LVOrder=D",
      "LVSort=-1",
      "LVSort=99999999999999",
      "LVSort=1&LVOrder=D'--",
      "LVSort=2&LVOrder=DESC;DROP TABLE packages",
      "LVSort=0&LVOrder=D&LVPage=3&LVSort=1%20OR%201=1",
  };
  queries.insert(queries.end(), std::begin(hostile), std::end(hostile));
  for (const std::string& query : queries) {
    const std::string expected = ByHand(query);
    EXPECT_EQ(Bound("byOffset", query), expected) << query;
  }
  EXPECT_EQ(Psql("SELECT count(*) FROM packages"), "137\n");
}

// The value of a link's parameter in the markup, from the first link that has it.
std::string LinkParameter(const std::string& markup, const std::string& name) {
  const auto at = markup.find("&" + name + "=");
  if (at == std::string::npos) return "";
  const auto start = at + name.size() + 2;
  return markup.substr(start, markup.find_first_of("&\"", start) - start);
}

// The markup without the boundaries its links carry, which a list filled by hand has none of.
std::string WithoutBoundaries(std::string markup) {
  for (const std::string name : {"&LVAfter=", "&LVBefore="}) {
    for (auto at = markup.find(name); at != std::string::npos; at = markup.find(name, at)) {
      markup.erase(at, markup.find_first_of("&\"", at + 1) - at);
    }
  }
  return markup;
}

TEST_F(PostgresListTest, NextAndPreviousLinksCarryABoundaryAndLeadToTheSamePages) {
  for (const std::string sort :
       {"LVSort=0&LVOrder=A", "LVSort=1&LVOrder=D", "LVSort=2&LVOrder=A"}) {
    // Forward with each page's Next link from the first page to the last, then back with each
    // page's Previous link.
    std::string markup = Bound("byKey", sort + "&LVPage=1");
    EXPECT_EQ(WithoutBoundaries(markup), ByHand(sort + "&LVPage=1")) << sort;
    const auto follow = [&](int page, const char* name) {
      const std::string boundary = LinkParameter(markup, name);
      ASSERT_FALSE(boundary.empty()) << sort << " to page " << page;
      const std::string page_ = "&LVPage=" + std::to_string(page);
      markup = Bound("byKey", sort + page_ + "&" + name + "=" + boundary);
      EXPECT_EQ(WithoutBoundaries(markup), ByHand(sort + page_)) << sort << " " << name << page;
    };
    for (int page = 2; page <= 5; ++page) follow(page, "LVAfter");
    EXPECT_EQ(LinkParameter(markup, "LVAfter"), "") << sort;
    for (int page = 4; page >= 1; --page) follow(page, "LVBefore");
  }
  // The boundary, not the offset, starts the page: with the first row gone meanwhile, Next still
  // starts at the row after the last one shown (an offset would skip it).
  std::vector<std::string> names;
  for (const auto& row : rows_) names.push_back(row[0]);
  std::sort(names.begin(), names.end());
  const std::string first = Bound("byKey", "LVSort=0&LVOrder=A&LVPage=1");
  Psql("DELETE FROM packages WHERE name = '" + names[0] + "'");
  const std::string next =
      Bound("byKey", "LVSort=0&LVOrder=A&LVPage=2&LVAfter=" + LinkParameter(first, "LVAfter"));
  EXPECT_NE(next.find(names[10] + "<"), std::string::npos) << names[10] << ": " << next;
}

}  // namespace
