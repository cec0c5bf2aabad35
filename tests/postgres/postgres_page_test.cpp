// Server.Database over PostgreSQL as a page sees it: declared statements run by name with their
// values bound; an undeclared name, SQL text as a name, an undeclared sort: the page's error
// with nothing run; a query past the page's time and rows past its memory end the page with
// its limit, and the next page is served on the same connections.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "databases.h"
#include "hx/loader.h"
#include "hx/memory_page.h"
#include "page_script.h"
#include "postgres_server.h"

namespace {

namespace fs = std::filesystem;
using Status = hx::scripting::ScriptOutcome::Status;

// The outer key is the database's name and the inner keys are the names a page may run. Only "all"
// lists columns to sort by; "bySize" takes two values in the order of its placeholders; "endless"
// never reaches its count; "big" makes 64 rows as wide as the caller asks.
constexpr const char* kStatements = R"(return {
  t = {
    all = {sql = "SELECT id, name, size FROM p", sort = {"name", "size"}, key = "id"},
    bySize = {sql = "SELECT name, size FROM p WHERE size >= ? AND name <> ? ORDER BY id"},
    endless = {sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) " ..
                     "SELECT count(*) AS c FROM n"},
    big = {sql = "SELECT i, repeat('x', ?) AS filler FROM generate_series(1, 64) AS i"},
  },
})";

struct Page {
  hx::scripting::ScriptOutcome outcome;
  std::string body;
};

// Declares the statements once per test and then runs page scripts against them. The databases and
// the module cache are shared by the runs of one test, so a later page meets whatever state an
// earlier one left.
class PostgresPageTest : public hxtest::PostgresServerTest {
 protected:
  void SetUp() override {
    hxtest::PostgresServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Psql(
        "DROP TABLE IF EXISTS p; "
        "CREATE TABLE p (id int PRIMARY KEY, name text NOT NULL, size int NOT NULL); "
        "INSERT INTO p VALUES (1, 'b', 2), (2, 'a', 3), (3, 'c', 1), (4, 'it''s', 4);");
    // The process id keeps test processes that run at the same time apart; clearing the folder
    // removes what an earlier process with the same id may have left.
    folder_ = fs::temp_directory_path() / ("hx_postgres_page_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The temporary stream is closed at the end of this line, so the file is complete before
    // DeclareStatements needs it.
    std::ofstream(folder_ / "_sql.lua") << kStatements;
    databases_ =
        std::make_unique<hx::database::Databases>(std::vector<hx::database::DatabaseOption>{
            {.name = "t",
             .kind = hx::database::DatabaseOption::Kind::Postgresql,
             .target = Server().Conninfo()}});
    modules_ = std::make_unique<hx::scripting::SharedDataCache>(folder_, loader_,
                                                                hx::scripting::ScriptLimits{});
    const auto problems = hx::scripting::DeclareStatements(*modules_, *databases_);
    ASSERT_TRUE(problems.empty()) << problems.front();
  }
  void TearDown() override {
    databases_.reset();
    // The error code keeps a failed removal from throwing. TearDown also runs after a skipped
    // SetUp, when the folder's path is still empty.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Each call compiles the source and makes a fresh context, so the body holds only this page's
  // output. It is read whatever the outcome, also after an error or a limit.
  Page Run(std::string_view source, hx::scripting::ScriptLimits limits = {}) {
    auto context = std::make_shared<hx::MemoryContext>();
    const auto script = hx::scripting::CompileScript("page.lua", source);
    Page page;
    page.outcome = hx::scripting::RunScript(*script, loader_, context, limits, modules_.get(),
                                            nullptr, databases_.get());
    page.body = context->response->Body();
    return page;
  }

  // Sizes of at least 3 leave 'a' and "it's", and the second value rules out 'a', so one row
  // remains. Called after a failure, it shows that the same databases still serve a page.
  void ExpectServed() {
    const Page page = Run(R"(
      for _, row in pairs(Server.Database("t"):Run("bySize", 3, "a")) do
        Response.Write(row.name, "=", row.size, ";")
      end)");
    EXPECT_EQ(page.outcome.status, Status::Done) << page.outcome.message;
    EXPECT_EQ(page.body, "it's=4;");
  }

  // Declared before the module cache, which is built with it, so it is destroyed later.
  hx::Loader loader_;
  fs::path folder_;
  std::unique_ptr<hx::database::Databases> databases_;
  std::unique_ptr<hx::scripting::SharedDataCache> modules_;
};

TEST_F(PostgresPageTest, DeclaredStatementsRunWithTheirValuesBound) {
  struct Case {
    const char* page;
    const char* body;
  };
  // The quoted OR is only a name that no row has, so all four rows pass in id order. Sorted by
  // size downwards the sizes run 4, 3, 2, 1; sorted by name the ids run 2, 1, 3, 4.
  const Case cases[] = {
      {"for _, r in pairs(Server.Database('t'):Run('bySize', 1, \"x' OR '1'='1\")) do "
       "Response.Write(r.name, ';') end",
       "b;a;c;it's;"},
      {"for _, r in pairs(Server.Database('t'):Run{'all', sort = 'size', order = 'desc'}) do "
       "Response.Write(r.name, ';') end",
       "it's;a;b;c;"},
      {"for _, r in pairs(Server.Database('t'):Run{'all', sort = 'name'}) do "
       "Response.Write(r.id, r.name, ';') end",
       "2a;1b;3c;4it's;"},
  };
  for (const Case& c : cases) {
    const Page page = Run(c.page);
    EXPECT_EQ(page.outcome.status, Status::Done) << c.page << ": " << page.outcome.message;
    EXPECT_EQ(page.body, c.body) << c.page;
  }
}

TEST_F(PostgresPageTest, RefusalsAreThePagesErrorAndNothingRuns) {
  // The id column is selected and is the key, but it is not among the declared sorts, so it is
  // refused like the SQL texts. The last call gives one value for two placeholders.
  const char* const refused[] = {
      "Server.Database('t'):Run('DELETE FROM p')",
      "Server.Database('t'):Run('all; DELETE FROM p')",
      "Server.Database('t'):Run{'all', sort = 'name; DELETE FROM p'}",
      "Server.Database('t'):Run{'all', sort = 'id'}",
      "Server.Database('t'):Run{'all', order = 'desc; DELETE FROM p'}",
      "Server.Database('t'):Run('bySize', 1)",
  };
  for (const char* source : refused) {
    const Page page = Run(source);
    EXPECT_EQ(page.outcome.status, Status::Failed) << source;
  }
  // All four rows must still be there, so none of the DELETE texts reached the server as a
  // statement.
  EXPECT_EQ(Psql("SELECT count(*) FROM p"), "4\n");
  ExpectServed();
}

TEST_F(PostgresPageTest, AQueryPastTheLimitsEndsThePageAndTheNextIsServed) {
  hx::scripting::ScriptLimits shortTime;
  shortTime.time = std::chrono::milliseconds(300);
  const Page endless =
      Run("for _, r in pairs(Server.Database('t'):Run('endless')) do Response.Write(r.c) end",
          shortTime);
  EXPECT_EQ(endless.outcome.status, Status::TimedOut) << endless.outcome.message;
  ExpectServed();
  // The page's end must also end the query on the server; the pid condition leaves out this query,
  // which holds the pattern itself.
  EXPECT_EQ(Psql("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
                 "query LIKE '%RECURSIVE%' AND pid <> pg_backend_pid()"),
            "0\n");

  hx::scripting::ScriptLimits smallMemory;
  // This is 16777216 bytes. Each row carries 1000000 characters, so at most 16 of the 64 rows
  // could fit.
  smallMemory.memory = std::size_t{16} << 20;
  const Page big = Run(
      "local n = 0 for _, r in pairs(Server.Database('t'):Run('big', 1000000)) do n = n + 1 end",
      smallMemory);
  EXPECT_EQ(big.outcome.status, Status::OutOfMemory) << big.outcome.message;
  ExpectServed();
}

}  // namespace
