// A bound list's pages over SQLite: a synthetic table of 1,000,000 rows sorted by an indexed
// column, read as a list reads it (one window of 50 rows). The first page, the page after the
// middle one reached by its Next link (the boundary row: a keyset over the sort column and the
// rowid, which the index on the sort column ends in), and the middle page jumped to straight
// by its number (OFFSET, which steps over every row before it).

#ifdef HX_BENCH_DATABASE

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "statement_rows.h"

namespace {

using namespace hx::database;

constexpr std::int64_t kRows = 1'000'000;
constexpr std::int32_t kPageRows = 50;
constexpr std::int64_t kMiddle = kRows / 2;

// The table, made once per run in the temporary folder: id (the rowid), name, size (indexed,
// with repeats, so that the key decides between equal sizes) and version.
const std::filesystem::path& TableFile() {
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("hx_bench_rows_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                 "CREATE TABLE rows (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                 " size INTEGER NOT NULL, version TEXT NOT NULL);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                 " INSERT INTO rows (name, size, version)"
                 " SELECT printf('package-%07d', i), (i * 7919) % 250007, printf('1.%d', i % 97)"
                 " FROM n;"
                 "CREATE INDEX rows_size ON rows (size); COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::atexit([] { std::filesystem::remove(TableFile()); });
    return path;
  }();
  return file;
}

struct Fixture {
  Fixture() : databases({{.name = "bench", .target = TableFile().string()}}) {
    const auto problems = databases.Declare(
        std::make_shared<int>(0),
        {{"bench",
          {{"all",
            {.sql = "SELECT id, name, size, version FROM rows", .sort = {"size"}, .key = "id"}}}}});
    if (!problems.empty()) throw std::runtime_error(problems.front());
    rows = std::make_unique<StatementRows>(
        databases, "bench", *databases.Find("bench", "all"), std::vector<Value>{},
        ReadLimits{.deadline = Clock::time_point::max(),
                   .stop = [] { return false; },
                   .reserve = [](std::size_t) { return true; },
                   .release = [](std::size_t) {},
                   .stopped = [] { throw std::runtime_error("stopped"); }});
  }
  Databases databases;
  std::unique_ptr<StatementRows> rows;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Counts the rows and keeps the last one's boundary.
class LastBoundary : public hx::RowSink {
 public:
  void Row(std::span<const std::string_view> texts, std::string_view boundary) override {
    benchmark::DoNotOptimize(texts.data());
    last.assign(boundary);
    ++count;
  }
  std::string last;
  int count = 0;
};

const std::int32_t kFields[] = {1, 2, 3};  // name, size, version, as a list binds them

hx::RowWindow Window(std::int64_t offset, std::string_view after = {}) {
  return {.fields = kFields,
          .sortField = 2,
          .offset = offset,
          .count = kPageRows,
          .after = after,
          .before = {}};
}

void ReadPages(benchmark::State& state, const hx::RowWindow& window) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    LastBoundary sink;
    fixture.rows->ReadRows(window, sink);
    if (sink.count != kPageRows) state.SkipWithError("a page of fewer rows");
  }
  state.SetItemsProcessed(state.iterations() * kPageRows);
}

void BM_SqliteListFirstPage(benchmark::State& state) {
  ReadPages(state, Window(0));
}
BENCHMARK(BM_SqliteListFirstPage)->Unit(benchmark::kMicrosecond);

// Next from the middle page: the boundary its last row wrote.
void BM_SqliteListNextFromMiddle(benchmark::State& state) {
  LastBoundary middle;
  Shared().rows->ReadRows(Window(kMiddle - kPageRows), middle);
  ReadPages(state, Window(kMiddle, middle.last));
}
BENCHMARK(BM_SqliteListNextFromMiddle)->Unit(benchmark::kMicrosecond);

// The same page by its number alone (LVPage without a boundary).
void BM_SqliteListMiddlePageByOffset(benchmark::State& state) {
  ReadPages(state, Window(kMiddle));
}
BENCHMARK(BM_SqliteListMiddlePageByOffset)->Unit(benchmark::kMicrosecond);

// The pager's total: counted once per data version, so a render after the first reads it kept.
void BM_SqliteListTotal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Shared().rows->RowCount());
}
BENCHMARK(BM_SqliteListTotal)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
