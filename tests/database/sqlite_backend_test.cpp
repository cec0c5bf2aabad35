// The SQLite backend and the host's databases over it: a step past its deadline, or stopped, or
// cancelled, ends and the connection serves the next; a read-only database takes no write; the
// site's declarations are checked against the database; a row count is kept for one data
// version.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "databases.h"

namespace {

namespace fs = std::filesystem;
using namespace hx::database;

// The recursion has no end condition and count(*) gives no row before its input is exhausted, so a
// single step over this statement runs until something outside it ends it. It reads no table, so
// the time it takes does not depend on the fixture's data.
constexpr const char* kEndless =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name are both in the file name, so tests run side by side in
    // separate processes do not share a database.
    file_ = fs::temp_directory_path() /
            ("hx_sqlite_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    // A file left by an earlier run under the same name would make CREATE TABLE fail. Removing a
    // file that is not there is no error.
    fs::remove(file_);
    // Three rows, with names out of order. The counts of 3 in the tests below rest on this.
    Execute(
        "CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL);"
        "INSERT INTO p (name, size) VALUES ('b', 2), ('a', 3), ('c', 1);");
  }
  void TearDown() override { fs::remove(file_); }

  // Writes through a connection of the test's own, as another process would.
  void Execute(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  DatabaseOption Option(bool writable = false) const {
    return {.name = "p", .target = file_.string(), .writable = writable};
  }
  // Deadlines are points in time, not durations, so this is called right at the step. Worked out
  // earlier, the 50 ms of the deadline case would already be running while the statement is
  // prepared.
  static Clock::time_point In(std::chrono::milliseconds time) { return Clock::now() + time; }

  fs::path file_;
  const StopCheck never_ = [] { return false; };
};

TEST_F(SqliteTest, AStepEndsAtItsLimitsAndTheConnectionGoesOn) {
  const auto backend = OpenSqlite(Option());
  const auto connection = backend->Open();
  std::atomic<bool> stopNow{false};
  const StopCheck stopWhenTold = [&] { return stopNow.load(); };
  // Each case ends the same endless step in one way only. The other limits are set to an hour or
  // to a check that never fires, so a Stopped result can only come from the limit under test.
  struct Case {
    const char* what;
    std::function<Step(Statement&)> run;
  };
  const Case cases[] = {
      {"deadline", [&](Statement& s) { return s.Next(In(std::chrono::milliseconds(50)), never_); }},
      {"stop check",
       [&](Statement& s) {
         // Raised before the step begins, so the check answers true from the first time the step
         // asks it.
         stopNow = true;
         return s.Next(In(std::chrono::hours(1)), stopWhenTold);
       }},
      {"cancel from another thread",
       [&](Statement& s) {
         // Next blocks the calling thread, so the cancel has to come from another one. The pause
         // lets the step get under way first.
         std::thread canceller([&] {
           std::this_thread::sleep_for(std::chrono::milliseconds(50));
           connection->Cancel();
         });
         const Step step = s.Next(In(std::chrono::hours(1)), never_);
         // A std::thread destroyed while still joinable terminates the process, so it is joined
         // before the lambda returns.
         canceller.join();
         return step;
       }},
  };
  for (const Case& c : cases) {
    stopNow = false;
    // The stopped statement lives until the end of the loop body, so the connection has to serve
    // the next statement while this one is still open.
    const auto endless = connection->Prepare(kEndless);
    EXPECT_EQ(c.run(*endless), Step::Stopped) << c.what;
    const auto next = connection->Prepare("SELECT count(*) FROM p");
    ASSERT_EQ(next->Next(In(std::chrono::seconds(5)), never_), Step::Row) << c.what;
    EXPECT_EQ(next->Column(0), Value::OfInteger(3)) << c.what;
  }
}

TEST_F(SqliteTest, ReadOnlyUnlessTheOptionSaysSoAndOneStatementAPrepare) {
  for (const bool writable : {false, true}) {
    const auto connection = OpenSqlite(Option(writable))->Open();
    // Preparing the insert is expected to succeed in both modes. On a read-only connection the
    // refusal comes when the statement is stepped, hence the throw is looked for at Next.
    const auto insert = connection->Prepare("INSERT INTO p (name, size) VALUES ('d', 4)");
    if (writable) {
      EXPECT_EQ(insert->Next(In(std::chrono::seconds(5)), never_), Step::Done);
    } else {
      EXPECT_THROW(insert->Next(In(std::chrono::seconds(5)), never_), DatabaseError);
    }
    // Checked in both modes: on the writable connection the DELETE would be allowed, so the throw
    // there comes from the second statement and not from a ban on writing.
    EXPECT_THROW(connection->Prepare("SELECT 1; DELETE FROM p"), DatabaseError);
  }
  // The throw comes from OpenSqlite itself, before any call to Open.
  EXPECT_THROW(OpenSqlite({.name = "x", .target = (file_.string() + ".missing")}), DatabaseError);
}

TEST_F(SqliteTest, DeclarationsAreCheckedAgainstTheDatabase) {
  Databases databases({Option()});
  // Only "p" is configured, so "absent" names a database the host does not have. Under "p" one
  // declaration holds and four have one fault each: an unknown table, a sort column and a key that
  // the result does not carry, and two statements in one text. That "size" is a column of the
  // table does not help badSort, since its SELECT leaves it out.
  const Catalogue catalogue{
      {"p",
       {{"good", {.sql = "SELECT id, name, size FROM p WHERE size > ?", .sort = {"name"}}},
        {"badSql", {.sql = "SELECT nothing FROM nowhere"}},
        {"badSort", {.sql = "SELECT id, name FROM p", .sort = {"size"}}},
        {"badKey", {.sql = "SELECT id, name FROM p", .key = "rowid"}},
        {"two", {.sql = "SELECT 1; SELECT 2"}}}},
      {"absent", {{"x", {.sql = "SELECT 1"}}}},
  };
  const auto problems = databases.Declare(std::make_shared<int>(0), catalogue);
  // Four bad statements and one unknown database make five, so a good declaration adds no problem
  // and a bad one is reported once.
  EXPECT_EQ(problems.size(), 5u);
  for (const char* name : {"badSql", "badSort", "badKey", "two", "absent"}) {
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
      return p.find(name) != p.npos;
    })) << name;
  }
  const auto good = databases.Find("p", "good");
  ASSERT_TRUE(good);
  // The single "?" gives one parameter, and the columns come in the order of the SELECT list.
  EXPECT_EQ(good->parameters, 1);
  EXPECT_EQ(good->columns, (std::vector<std::string>{"id", "name", "size"}));
  // A refused declaration cannot be found afterwards, and SQL text is not taken in place of a
  // declared name.
  for (const char* name : {"badSql", "badSort", "badKey", "two", "SELECT * FROM p"}) {
    EXPECT_FALSE(databases.Find("p", name)) << name;
  }
  EXPECT_FALSE(databases.Find("absent", "x"));
}

TEST_F(SqliteTest, ARowCountIsKeptForOneDataVersion) {
  Databases databases({Option()});
  databases.Declare(std::make_shared<int>(0),
                    {{"p", {{"all", {.sql = "SELECT id, name FROM p", .sort = {"name"}}}}}});
  const auto all = *databases.Find("p", "all");
  const StopCheck always = [] { return true; };
  bool stopped = false;
  EXPECT_EQ(databases.Count("p", all, {}, In(std::chrono::seconds(5)), never_, stopped), 3);
  // Counted already: a stop check that would end any step is never asked.
  EXPECT_EQ(databases.Count("p", all, {}, In(std::chrono::seconds(5)), always, stopped), 3);
  EXPECT_FALSE(stopped);
  // Written through a separate connection, so the count of 3 kept above belongs to an older data
  // version and the next call has to count again, giving 4.
  Execute("INSERT INTO p (name, size) VALUES ('d', 4)");
  EXPECT_EQ(databases.Count("p", all, {}, In(std::chrono::seconds(5)), never_, stopped), 4);
  // The same SQL with counting switched off yields no total, even though its count was taken just
  // before.
  StatementDeclaration untotalled = all;
  untotalled.counted = false;
  EXPECT_EQ(databases.Count("p", untotalled, {}, In(std::chrono::seconds(5)), never_, stopped),
            std::nullopt);
}

// A static instance (a benchmark's fixture, say) is destroyed after the main thread's own
// objects, its connections among them: it must find them gone, not touch them again.
TEST(SqliteAtExit, AnInstanceThatOutlivesItsThreadsObjectsEndsCleanly) {
  const auto file = fs::temp_directory_path() / ("hx_sqlite_exit_" + std::to_string(::getpid()));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  static Databases databases({{.name = "t", .target = file.string()}});
  databases.Declare(std::make_shared<int>(0), {{"t", {{"all", {.sql = "SELECT x FROM t"}}}}});
  bool stopped = false;
  // Counting steps a statement, so the static instance has really used a connection on this thread
  // before the process exits. The rest of the test is the exit itself.
  EXPECT_EQ(databases.Count(
                "t", *databases.Find("t", "all"), {}, Clock::now() + std::chrono::seconds(5),
                [] { return false; }, stopped),
            1);
  // POSIX lets a file be unlinked while a connection still holds it open.
  fs::remove(file);
}

}  // namespace
