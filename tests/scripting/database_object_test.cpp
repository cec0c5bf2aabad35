// Server.Database as a page sees it: the declared statements run by name with values bound; a
// name the site does not declare (SQL text among them), a sort column it does not declare, the
// wrong values: the page's error, and nothing run; a query past the time limit and rows past the
// memory limit stop the page, and the next page is served; an edited _sql.lua shows on the next
// page.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "databases.h"
#include "hx/memory_page.h"
#include "page_script.h"
#include "script_test_support.h"

namespace {

namespace fs = std::filesystem;
using Status = hx::scripting::ScriptOutcome::Status;

// The statements each test starts with, under the database name t. The recursion in endless has no
// bound, so its count(*) never gets to return a row. The one in big stops at 64 rows, each with a
// filler as many characters long as the bound value.
constexpr const char* kStatements = R"(return {
  t = {
    all = {sql = "SELECT id, name, size FROM p", sort = {"name", "size"}, key = "id"},
    bySize = {sql = "SELECT name, size FROM p WHERE size >= ? AND name <> ?"},
    endless = {sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) " ..
                     "SELECT count(*) AS c FROM n"},
    big = {sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 64) " ..
                 "SELECT i, printf('%.*c', ?, 'x') AS filler FROM n"},
  },
})";

// Gives each test its own folder holding a SQLite file and a _sql.lua. Run hands the same modules_
// and databases_ to every page of a test, so a later page shows what an earlier one left behind.
class DatabaseObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folders.
    folder_ = fs::temp_directory_path() /
              ("hx_database_object_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left this folder, and CREATE TABLE would fail on
    // the old file.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The ids follow the insert order: b is 1, a is 2, c is 3, it's is 4. The sizes of a and it's
    // tie at 3, which the sort cases rely on.
    Execute(
        "CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL);"
        "INSERT INTO p (name, size) VALUES ('b', 2), ('a', 3), ('c', 1), ('it''s', 3);");
    WriteStatements(kStatements);
    databases_ =
        std::make_unique<hx::database::Databases>(std::vector<hx::database::DatabaseOption>{
            {.name = "t", .target = (folder_ / "t.db").string(), .writable = true}});
    modules_ = std::make_unique<hx::scripting::SharedDataCache>(folder_, hxtest::ScriptLoader(),
                                                                hx::scripting::ScriptLimits{});
    problems_ = hx::scripting::DeclareStatements(*modules_, *databases_);
  }
  // The databases go before the folder, so their files are not deleted from under them.
  void TearDown() override {
    databases_.reset();
    fs::remove_all(folder_);
  }

  void Execute(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "t.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Counts over a connection of its own, not through the code under test. A failed open or query
  // gives -1, which no real count equals.
  int Rows() {
    sqlite3* db = nullptr;
    sqlite3_open((folder_ / "t.db").c_str(), &db);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM p", -1, &count, nullptr);
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
  }
  // Each write moves the file's time one second past the one before: the first gets the clock's
  // epoch plus one second, the second the epoch plus two.
  void WriteStatements(const std::string& text) {
    const fs::path file = folder_ / "_sql.lua";
    const auto before = fs::exists(file) ? fs::last_write_time(file) : fs::file_time_type();
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // time is set; a later flush would overwrite that time.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    // A new version by its modification time even within the clock's granularity.
    if (fs::exists(file)) fs::last_write_time(file, before + std::chrono::seconds(1));
  }

  hxtest::ScriptRun Run(std::string_view source, hx::scripting::ScriptLimits limits = {}) {
    hxtest::ScriptRun run;
    run.context = std::make_shared<hx::MemoryContext>();
    const auto script = hx::scripting::CompileScript("page.lua", source);
    run.outcome = hx::scripting::RunScript(*script, hxtest::ScriptLoader(), run.context, limits,
                                           modules_.get(), nullptr, databases_.get());
    run.body = run.context->response->Body();
    return run;
  }
  // Shows that the shared databases still answer after a page failed. Of the two rows with size 3,
  // the name a is excluded, which leaves it's.
  void ExpectServed() {
    const auto run = Run(R"(
      for _, row in pairs(Server.Database("t"):Run("bySize", 3, "a")) do
        Response.Write(row.name, "=", row.size, ";")
      end)");
    EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
    EXPECT_EQ(run.body, "it's=3;");
  }

  fs::path folder_;
  std::unique_ptr<hx::database::Databases> databases_;
  std::unique_ptr<hx::scripting::SharedDataCache> modules_;
  std::vector<std::string> problems_;
};

TEST_F(DatabaseObjectTest, RunsDeclaredStatementsWithTheirValuesBound) {
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems_.empty()) << problems_.front();
  struct Case {
    const char* page;
    const char* body;
  };
  // In the first case no name equals the bound text, so all four rows pass. In the second, a and
  // it's tie at size 3 and the descending key puts id 4 before id 2.
  const Case cases[] = {
      // A value that reads as SQL is a value like any other.
      {"for _, r in pairs(Server.Database('t'):Run('bySize', 1, \"x' OR '1'='1\")) do "
       "Response.Write(r.name, ';') end",
       "b;a;c;it's;"},
      {"for _, r in pairs(Server.Database('t'):Run{'all', sort = 'size', order = 'desc'}) do "
       "Response.Write(r.name, ';') end",
       // Ties in the key's order, descending too.
       "it's;a;b;c;"},
      {"for _, r in pairs(Server.Database('t'):Run{'all', sort = 'name'}) do "
       "Response.Write(r.id, r.name, ';') end",
       "2a;1b;3c;4it's;"},
      {"Response.Write(Server.Database('t').Name)", "t"},
  };
  for (const Case& c : cases) {
    const auto run = Run(c.page);
    EXPECT_EQ(run.outcome.status, Status::Done) << c.page << ": " << run.outcome.message;
    EXPECT_EQ(run.body, c.body) << c.page;
  }
}

TEST_F(DatabaseObjectTest, RefusalsAreThePagesErrorAndNothingRuns) {
  struct Case {
    const char* page;
    const char* message;
  };
  // A name must match as a whole, so a declared name followed by SQL is refused too. The key id is
  // not in the sort list, so it cannot be sorted by. bySize has two placeholders and takes exactly
  // two values.
  const Case cases[] = {
      {"Server.Database('t'):Run('nothing')", "declares no statement nothing"},
      {"Server.Database('t'):Run('DELETE FROM p')", "declares no statement DELETE FROM p"},
      {"Server.Database('t'):Run('all; DELETE FROM p')", "declares no statement all; DELETE"},
      {"Server.Database('t'):Run{'DELETE FROM p', sort = 'name'}", "declares no statement"},
      {"Server.Database('t'):Run{'all', sort = 'name; DELETE FROM p'}",
       "not declared sortable by name; DELETE FROM p"},
      {"Server.Database('t'):Run{'all', sort = 'id'}", "not declared sortable by id"},
      {"Server.Database('t'):Run{'all', order = 'desc; DELETE FROM p'}", "order is"},
      {"Server.Database('t'):Run('bySize', 1)", "takes 2 values, not 1"},
      {"Server.Database('t'):Run('bySize', 1, {})", "value 2 is no text"},
      {"Server.Database('p')", "there is no database p"},
      {"Server.Database('t'):Run()", "string expected"},
  };
  for (const Case& c : cases) {
    const auto run = Run(c.page);
    EXPECT_EQ(run.outcome.status, Status::Failed) << c.page;
    EXPECT_NE(run.outcome.message.find(c.message), std::string::npos)
        << c.page << ": " << run.outcome.message;
  }
  // All four rows of SetUp are still there; a DELETE that had run would show here.
  EXPECT_EQ(Rows(), 4);
  ExpectServed();
}

TEST_F(DatabaseObjectTest, LimitsReachIntoTheQueryAndTheNextPageIsServed) {
  hx::scripting::ScriptLimits shortTime;
  // endless yields no row, so the page's loop body is never entered and the limit has to take
  // effect while the query itself is running.
  shortTime.time = std::chrono::milliseconds(200);
  const auto endless =
      Run("for _, r in pairs(Server.Database('t'):Run('endless')) do Response.Write(r.c) end",
          shortTime);
  EXPECT_EQ(endless.outcome.status, Status::TimedOut) << endless.outcome.message;
  ExpectServed();

  hx::scripting::ScriptLimits smallMemory;
  // The limit is 16,777,216 bytes, while 64 fillers of 1,000,000 characters come to 64,000,000.
  smallMemory.memory = std::size_t{16} << 20;
  const auto big = Run(
      "local n = 0 for _, r in pairs(Server.Database('t'):Run('big', 1000000)) do n = n + 1 end",
      smallMemory);
  EXPECT_EQ(big.outcome.status, Status::OutOfMemory) << big.outcome.message;
  ExpectServed();
}

TEST_F(DatabaseObjectTest, AnEditedModuleShowsOnTheNextPage) {
  // The test does not call DeclareStatements again, so the page run itself has to pick up the new
  // text. The table nowhere does not exist, yet renamed beside it must still work.
  WriteStatements(R"(return {t = {renamed = {sql = "SELECT name FROM p WHERE size = ?"},
                                  broken = {sql = "SELECT nothing FROM nowhere"}}})");
  const auto renamed = Run(
      "for _, r in pairs(Server.Database('t'):Run('renamed', 1)) do Response.Write(r.name) end");
  EXPECT_EQ(renamed.outcome.status, Status::Done) << renamed.outcome.message;
  EXPECT_EQ(renamed.body, "c");
  // One name has left the file and the other's SQL cannot be prepared; a page gets the same error
  // for both.
  for (const char* gone :
       {"Server.Database('t'):Run('bySize', 3, 'a')", "Server.Database('t'):Run('broken')"}) {
    const auto run = Run(gone);
    EXPECT_EQ(run.outcome.status, Status::Failed) << gone;
    EXPECT_NE(run.outcome.message.find("declares no statement"), std::string::npos)
        << run.outcome.message;
  }
}

}  // namespace
