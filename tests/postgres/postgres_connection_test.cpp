/*
 * Runs queries through a PostgreSQL client with pooled connections against a live server and
 * checks rows, limits and recovery. One call to Run does the whole job: it takes SQL with ?
 * placeholders, values as text and a budget of time and memory, and returns the rows with an end
 * code and an error text. Failures are therefore read from the result and not caught as
 * exceptions. Most tests follow a failed or stopped query with another one, or compare server
 * process ids, to see which connection served it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "postgres_database.h"
#include "postgres_server.h"

namespace {

using namespace std::chrono_literals;
using hx::host::database::ColumnKind;
using hx::host::database::PostgresDatabase;
using hx::host::database::PostgresRows;
using hx::host::database::PostgresValues;
using hx::host::database::QueryBudget;
using hx::host::database::QueryEnd;
using Clock = std::chrono::steady_clock;

// The empty second member means that no memory check is given, so only time limits the query.
QueryBudget Seconds(int seconds) {
  return {Clock::now() + std::chrono::seconds(seconds), {}};
}

// The rows as psql writes them: tab-separated, NULL as \N, a line each.
std::string AsPsql(const PostgresRows& rows) {
  std::string text;
  for (std::size_t row = 0; row < rows.RowCount(); ++row) {
    for (std::size_t column = 0; column < rows.names.size(); ++column) {
      if (column) text += '\t';
      const auto& value = rows.Value(row, column);
      // A null and an empty text stay apart: the first is written as \N, the second as nothing
      // between the tabs.
      text += value ? *value : "\\N";
    }
    text += '\n';
  }
  return text;
}

class PostgresConnectionTest : public hxtest::PostgresServerTest {
 protected:
  void SetUp() override {
    hxtest::PostgresServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    // Open reports failure by a null pointer and the error text. The assertion is fatal because
    // Run dereferences the pointer.
    database_ = PostgresDatabase::Open(Server().Conninfo(), &error);
    ASSERT_TRUE(database_) << error;
  }

  // The default budget is evaluated anew at each call, so each query gets its own 20 seconds.
  PostgresRows Run(const std::string& sql, const PostgresValues& values = {},
                   const QueryBudget& budget = Seconds(20)) {
    return database_->Run(sql, values, budget);
  }

  // The server process behind this thread's connection.
  std::string BackendPid() {
    const PostgresRows rows = Run("SELECT pg_backend_pid()");
    EXPECT_EQ(rows.end, QueryEnd::Done) << rows.error;
    // A failed query gives an empty string, so callers must check for that before they compare
    // ids.
    return rows.RowCount() == 1 ? rows.Value(0, 0).value_or("") : "";
  }

  std::unique_ptr<PostgresDatabase> database_;
};

TEST_F(PostgresConnectionTest, ValuesAreParametersAndRowsKeepTheirTypes) {
  const PostgresRows rows =
      Run("SELECT ?::int AS n, ?::text AS t, ?::float8 AS f, ?::bool AS b, ?::text AS missing",
          {"42", "it's '; DROP TABLE x; --", "1.5", "true", std::nullopt});
  ASSERT_EQ(rows.end, QueryEnd::Done) << rows.error;
  EXPECT_EQ(rows.names, (std::vector<std::string>{"n", "t", "f", "b", "missing"}));
  EXPECT_EQ(rows.kinds,
            (std::vector<ColumnKind>{ColumnKind::Integer, ColumnKind::Text, ColumnKind::Number,
                                     ColumnKind::Boolean, ColumnKind::Text}));
  // The boolean was sent as "true" and comes back as t, the server's own text form.
  EXPECT_EQ(AsPsql(rows), "42\tit's '; DROP TABLE x; --\t1.5\tt\t\\N\n");
}

TEST_F(PostgresConnectionTest, AQueryPastTheDeadlineEndsWithTheTimeAndTheNextIsServed) {
  const char* const slow[] = {
      "SELECT pg_sleep(30)",
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r",
  };
  for (const char* sql : slow) {
    // The budget is a point in time, set just before each query, so the second one does not start
    // with the first one's time used up.
    const PostgresRows late = Run(sql, {}, {Clock::now() + 300ms, {}});
    EXPECT_EQ(late.end, QueryEnd::Time) << sql << ": " << late.error;
    EXPECT_EQ(late.RowCount(), 0u);
    const PostgresRows next = Run("SELECT 'next'");
    EXPECT_EQ(next.end, QueryEnd::Done) << next.error;
    EXPECT_EQ(AsPsql(next), "next\n");
  }
  // Nothing is left running on the server.
  EXPECT_EQ(Psql("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%pg_sleep(30)%' "
                 "AND state = 'active' AND pid <> pg_backend_pid()"),
            "0\n");
}

TEST_F(PostgresConnectionTest, TheServersStatementTimeoutIsThePagesRemainingTime) {
  for (const auto left : {5000ms, 60000ms}) {
    const PostgresRows rows =
        Run("SELECT setting::int FROM pg_settings WHERE name = 'statement_timeout'", {},
            {Clock::now() + left, {}});
    ASSERT_EQ(rows.end, QueryEnd::Done) << rows.error;
    // A null setting becomes 0, which std::stoi can read and the lower bound then rejects.
    const int timeout = std::stoi(rows.Value(0, 0).value_or("0"));
    EXPECT_GT(timeout, left.count() - 2000) << left.count();
    EXPECT_LE(timeout, left.count());
  }
}

TEST_F(PostgresConnectionTest, RowsReadCountAgainstThePagesMemory) {
  std::size_t charged = 0;
  const std::size_t limit = 64 * 1024;
  // A refused amount is not added, so charged never passes the limit of 65536.
  const QueryBudget budget{Clock::now() + 20s, [&](std::size_t bytes) {
                             if (charged + bytes > limit) return false;
                             charged += bytes;
                             return true;
                           }};
  // A thousand rows of a kilobyte each: past the limit long before the end.
  const PostgresRows rows =
      Run("SELECT repeat('x', 1000) FROM generate_series(1, 1000)", {}, budget);
  EXPECT_EQ(rows.end, QueryEnd::Memory);
  // The rows read before the refusal are dropped, so a caller never takes a part of the answer for
  // the whole.
  EXPECT_EQ(rows.RowCount(), 0u);
  // Reading must have gone on until fewer than 2000 bytes were left; an early refusal would fail
  // here.
  EXPECT_GT(charged, limit - 2000);
  // Within the limit every byte is counted.
  charged = 0;
  const PostgresRows small =
      Run("SELECT repeat('x', 1000) FROM generate_series(1, 10)", {}, budget);
  EXPECT_EQ(small.end, QueryEnd::Done) << small.error;
  EXPECT_EQ(small.RowCount(), 10u);
  // Ten rows of 1000 characters make 10000 bytes at the least; the charge may include more than
  // the values.
  EXPECT_GE(charged, 10'000u);
  EXPECT_EQ(Run("SELECT 1").end, QueryEnd::Done);
}

TEST_F(PostgresConnectionTest, AStatementIsPreparedOncePerConnection) {
  for (int i = 0; i < 3; ++i) {
    const PostgresRows rows = Run("SELECT ?::int + 1", {std::to_string(i)});
    ASSERT_EQ(rows.end, QueryEnd::Done) << rows.error;
    EXPECT_EQ(AsPsql(rows), std::to_string(i + 1) + "\n");
  }
  const PostgresRows prepared =
      Run("SELECT statement FROM pg_prepared_statements ORDER BY statement");
  ASSERT_EQ(prepared.end, QueryEnd::Done) << prepared.error;
  // The server sees $1 where the caller wrote ?, and three runs of the same text leave one entry.
  EXPECT_EQ(AsPsql(prepared),
            "SELECT $1::int + 1\n"
            "SELECT statement FROM pg_prepared_statements ORDER BY statement\n");
}

TEST_F(PostgresConnectionTest, EachThreadKeepsItsConnectionsAndABrokenOneIsReopened) {
  const std::string first = BackendPid();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(BackendPid(), first);
  std::string other;
  // Joining at once makes it safe to read the id that the other thread wrote, and to compare it
  // with this thread's.
  std::thread([&] { other = BackendPid(); }).join();
  EXPECT_FALSE(other.empty());
  EXPECT_NE(other, first);
  // The server ends the connection while it is idle in the pool.
  EXPECT_EQ(Psql("SELECT pg_terminate_backend(" + first + ")"), "t\n");
  // The dead connection is noticed on its next use, and the query still has to succeed on a new
  // one.
  const std::string reopened = BackendPid();
  EXPECT_FALSE(reopened.empty());
  EXPECT_NE(reopened, first);
}

TEST_F(PostgresConnectionTest, AStatementTheServerRefusesFailsAndTheConnectionServesTheNext) {
  // The first two are refused before they can run, while the division passes parsing and fails
  // later. All must end as Failed with the same server process kept.
  const char* const refused[] = {
      "SELECT * FROM no_such_table",
      "SELEC 1",
      "SELECT 1/0",
  };
  const std::string pid = BackendPid();
  for (const char* sql : refused) {
    const PostgresRows rows = Run(sql);
    EXPECT_EQ(rows.end, QueryEnd::Failed) << sql;
    EXPECT_FALSE(rows.error.empty()) << sql;
    EXPECT_EQ(BackendPid(), pid) << sql;
  }
}

TEST_F(PostgresConnectionTest, AServerThatCannotBeReachedBreaksTheQuery) {
  std::string error;
  const auto nowhere =
      PostgresDatabase::Open("host=" + Server().SocketFolder() + "/none dbname=hx", &error);
  // Open succeeds although no server listens there: the connection is tried only when a query
  // runs.
  ASSERT_TRUE(nowhere) << error;
  const PostgresRows rows = nowhere->Run("SELECT 1", {}, Seconds(5));
  // Broken stands for a connection that could not be had, as opposed to Failed for a statement the
  // server refused.
  EXPECT_EQ(rows.end, QueryEnd::Broken);
  EXPECT_FALSE(rows.error.empty());
}

TEST_F(PostgresConnectionTest, AConninfoWithAPasswordIsRefusedBeforeAnythingConnects) {
  std::string error;
  EXPECT_FALSE(PostgresDatabase::Open(Server().Conninfo() + " password=secret", &error));
  EXPECT_NE(error.find("password"), std::string::npos) << error;
  // The error names the password key without quoting its value.
  EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace
