/*
 * Runs statements through a PostgreSQL backend against a live server and checks values, early
 * stops, use of sessions, change detection and errors. The fixture opens a backend and a
 * connection for each test. RunSql prepares, binds and passes the statement to ReadAll, which
 * steps it until something other than a row comes back; tests that reset or interleave statements
 * call Prepare themselves. Psql works beside the connection under test, so it can count running
 * queries, write rows or end a session from outside.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "backend.h"
#include "postgres_server.h"

namespace {

using namespace std::chrono_literals;
using hx::database::Backend;
using hx::database::Clock;
using hx::database::Connection;
using hx::database::DatabaseError;
using hx::database::DatabaseOption;
using hx::database::Statement;
using hx::database::Step;
using hx::database::StopCheck;
using hx::database::Value;

// A value as psql writes it in its unaligned form, with the kind in front.
std::string Shown(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Integer:
      return "integer " + std::to_string(value.integer);
    case Value::Kind::Real:
      // std::to_string writes six decimals, so 2.5 becomes "real 2.500000".
      return "real " + std::to_string(value.real);
    case Value::Kind::Text:
      return "text " + value.text;
    case Value::Kind::Blob:
      // Only the size is shown, since the bytes may hold zeros or unprintable characters.
      return "blob " + std::to_string(value.text.size());
  }
  // Reached only when the kind is none of the enumerators above.
  return "?";
}

// How a run ended, and its rows as psql writes them (tab-separated, \N for NULL).
struct Answer {
  Step end = Step::Done;
  std::string rows;
};

// Steps the statement until it is done or stopped and keeps the rows read up to then. The deadline
// is a point in time shared by all the steps, so it bounds the whole read and not each row.
Answer ReadAll(Statement& statement, Clock::time_point deadline, const StopCheck& stop = {}) {
  Answer run;
  for (;;) {
    run.end = statement.Next(deadline, stop);
    if (run.end != Step::Row) return run;
    for (int column = 0; column < statement.ColumnCount(); ++column) {
      if (column) run.rows += '\t';
      const Value value = statement.Column(column);
      // Dropping five characters removes the "real " that Shown puts in front. A blob falls to the
      // last branch and is written as its raw bytes.
      run.rows += value.kind == Value::Kind::Null      ? "\\N"
                  : value.kind == Value::Kind::Integer ? std::to_string(value.integer)
                  : value.kind == Value::Kind::Real    ? Shown(value).substr(5)
                                                       : value.text;
    }
    run.rows += '\n';
  }
}

class PostgresBackendTest : public hxtest::PostgresServerTest {
 protected:
  void SetUp() override {
    hxtest::PostgresServerTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // looked at here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    backend_ = hx::database::OpenPostgresql(
        {.name = "test", .kind = DatabaseOption::Kind::Postgresql, .target = Server().Conninfo()});
    connection_ = backend_->Open();
  }

  // Bind counts parameters from 1 and the vector from 0, so values[0] goes to $1. The limit starts
  // to run after Prepare, when ReadAll is called.
  Answer RunSql(const std::string& sql, const std::vector<Value>& values = {},
                Clock::duration limit = 20s) {
    auto statement = connection_->Prepare(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
      statement->Bind(static_cast<int>(i + 1), values[i]);
    return ReadAll(*statement, Clock::now() + limit);
  }

  // The server process behind the connection's first session.
  std::string BackendPid() { return RunSql("SELECT pg_backend_pid()").rows; }

  // Queries of the test's still running on the server (psql's own left out).
  std::string Running(const std::string& like) {
    // This query holds the pattern in its own text and would count itself without the pid
    // condition. The state condition is needed because an idle session still shows its last query.
    // The pattern goes straight into a quoted literal, so it must not hold a single quote.
    return Psql(
        "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
        "pid <> pg_backend_pid() AND query LIKE '" +
        like + "'");
  }

  // Declared before the connection, so that it is destroyed after it.
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Connection> connection_;
};

TEST_F(PostgresBackendTest, ValuesAreBoundAsParametersAndColumnsKeepTheirKinds) {
  auto statement = connection_->Prepare(
      "SELECT $1::int8 AS n, $2::text AS t, $3::float8 AS f, $4::text AS missing, "
      "$5::bytea AS b, true AS yes, 2.5::numeric AS d");
  EXPECT_EQ(statement->ParameterCount(), 5);
  ASSERT_EQ(statement->ColumnCount(), 7);
  EXPECT_EQ(statement->ColumnName(1), "t");
  EXPECT_EQ(statement->ColumnName(6), "d");
  // This is -(2^53 + 1), which a double cannot hold: a detour through floating point would come
  // back as -9007199254740992.
  statement->Bind(1, Value::OfInteger(-9007199254740993));
  // Put into the SQL text, the first quote would end the literal; as a bound value it has to come
  // back unchanged.
  statement->Bind(2, Value::OfText("it's '; DROP TABLE x; --"));
  statement->Bind(3, Value::OfReal(0.1));
  statement->Bind(4, Value());
  // The length is given because the string would otherwise end at the zero byte: a, zero, b and
  // backslash make 4.
  statement->Bind(5, Value::OfText(std::string("a\0b\\", 4), Value::Kind::Blob));
  ASSERT_EQ(statement->Next(Clock::now() + 20s, {}), Step::Row);
  EXPECT_EQ(statement->Column(0), Value::OfInteger(-9007199254740993));
  EXPECT_EQ(statement->Column(1), Value::OfText("it's '; DROP TABLE x; --"));
  EXPECT_EQ(statement->Column(2), Value::OfReal(0.1));
  EXPECT_EQ(statement->Column(3), Value());
  EXPECT_EQ(statement->Column(4), Value::OfText(std::string("a\0b\\", 4), Value::Kind::Blob));
  // There is no boolean kind here: true arrives as the integer 1, and numeric arrives as a real.
  EXPECT_EQ(statement->Column(5), Value::OfInteger(1));
  EXPECT_EQ(statement->Column(6), Value::OfReal(2.5));
  EXPECT_EQ(statement->Next(Clock::now() + 20s, {}), Step::Done);
  // Run again with other values: the statement stays prepared.
  statement->Reset();
  // Only the first parameter is bound again. The text column must then be null, which shows that
  // Reset also clears the old values.
  statement->Bind(1, Value::OfInteger(7));
  ASSERT_EQ(statement->Next(Clock::now() + 20s, {}), Step::Row);
  EXPECT_EQ(Shown(statement->Column(0)), "integer 7");
  EXPECT_EQ(Shown(statement->Column(1)), "null");
}

TEST_F(PostgresBackendTest, AQueryPastTheDeadlineStopsAndTheNextIsServed) {
  // One query waits and the other computes without end. Neither has a row to give before the
  // deadline, so the answer must be empty.
  const char* const slow[] = {
      "SELECT pg_sleep(30)",
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r",
  };
  for (const char* sql : slow) {
    const Answer late = RunSql(sql, {}, 300ms);
    EXPECT_EQ(late.end, Step::Stopped) << sql;
    EXPECT_EQ(late.rows, "") << sql;
    EXPECT_EQ(RunSql("SELECT 'next'").rows, "next\n") << sql;
  }
  // The client giving up is not enough: the server must have ended the work as well.
  EXPECT_EQ(Running("%RECURSIVE%"), "0\n");
  EXPECT_EQ(Running("%pg_sleep(30)%"), "0\n");
}

TEST_F(PostgresBackendTest, TheServersStatementTimeoutIsThePagesRemainingTime) {
  // The query reads the setting of the session it runs in. Two different limits show that the
  // timeout follows each run; for 5000 ms left, 3001 to 5000 is accepted, which leaves room for
  // time already spent.
  for (const auto left : {5000ms, 60000ms}) {
    const Answer run =
        RunSql("SELECT setting FROM pg_settings WHERE name = 'statement_timeout'", {}, left);
    ASSERT_EQ(run.end, Step::Done);
    const int timeout = std::stoi(run.rows);
    EXPECT_GT(timeout, left.count() - 2000) << left.count();
    EXPECT_LE(timeout, left.count());
  }
}

TEST_F(PostgresBackendTest, TheStopCheckEndsAReadAndTheServerStops) {
  // The page's memory runs out after a few rows of an answer with no end.
  int rows = 0;
  auto statement =
      connection_->Prepare("SELECT n, pg_sleep(0.001) FROM generate_series(1, 100000000) AS n");
  // The counter counts calls of the check, which first answers true at the 51st. The series would
  // sleep for at least 100000 seconds, so it cannot end by itself.
  const Answer run = ReadAll(*statement, Clock::now() + 20s, [&] { return ++rows > 50; });
  EXPECT_EQ(run.end, Step::Stopped);
  EXPECT_GE(rows, 50);
  EXPECT_EQ(Running("%generate_series(1, 100000000)%"), "0\n");
  EXPECT_EQ(RunSql("SELECT 1").rows, "1\n");
}

TEST_F(PostgresBackendTest, CancelFromAnotherThreadEndsTheStep) {
  auto statement = connection_->Prepare("SELECT pg_sleep(30)");
  // The delay gives the main thread time to be inside Next when Cancel is called.
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    connection_->Cancel();
  });
  // The deadline lies beyond the 30 seconds of the sleep, so without the cancel the run would end
  // with Done and not with Stopped.
  const Answer run = ReadAll(*statement, Clock::now() + 60s);
  canceller.join();
  EXPECT_EQ(run.end, Step::Stopped);
  EXPECT_EQ(Running("%pg_sleep(30)%"), "0\n");
  EXPECT_EQ(RunSql("SELECT 'after'").rows, "after\n");
}

TEST_F(PostgresBackendTest, AStatementIsPreparedOncePerConnection) {
  auto statement = connection_->Prepare("SELECT $1::int + 1");
  for (int i = 0; i < 3; ++i) {
    statement->Reset();
    statement->Bind(1, Value::OfInteger(i));
    EXPECT_EQ(ReadAll(*statement, Clock::now() + 20s).rows, std::to_string(i + 1) + "\n");
  }
  // The server lists prepared statements per session. One line for three runs shows the reuse, and
  // the listing query appears because it is prepared too.
  EXPECT_EQ(RunSql("SELECT statement FROM pg_prepared_statements ORDER BY statement").rows,
            "SELECT $1::int + 1\n"
            "SELECT statement FROM pg_prepared_statements ORDER BY statement\n");
}

TEST_F(PostgresBackendTest, StatementsReadAtOnceGetASessionEach) {
  auto outer = connection_->Prepare("SELECT n FROM generate_series(1, 3) AS n");
  auto inner = connection_->Prepare("SELECT $1::int * 10");
  std::string rows;
  // The outer read stays open while the inner statement runs to its end for each row, so the two
  // cannot share a session.
  while (outer->Next(Clock::now() + 20s, {}) == Step::Row) {
    inner->Reset();
    inner->Bind(1, outer->Column(0));
    rows += ReadAll(*inner, Clock::now() + 20s).rows;
  }
  EXPECT_EQ(rows, "10\n20\n30\n");
  // Past the pool's few sessions a statement is refused, not queued.
  std::vector<std::unique_ptr<Statement>> open;
  bool refused = false;
  // Each statement has two rows and only one is read, which keeps its session busy. Eight tries
  // are the upper bound for meeting the refusal.
  for (int i = 0; i < 8 && !refused; ++i) {
    try {
      open.push_back(connection_->Prepare("SELECT generate_series(1, 2)"));
      EXPECT_EQ(open.back()->Next(Clock::now() + 20s, {}), Step::Row);
    } catch (const DatabaseError& error) {
      refused = true;
      EXPECT_NE(std::string(error.what()).find("at once"), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(refused);
  // Destroying the half-read statements gives their sessions back, which the last query needs.
  open.clear();
  EXPECT_EQ(RunSql("SELECT 'free'").rows, "free\n");
}

TEST_F(PostgresBackendTest, TheDataVersionChangesWithEveryCommittedWriteAndOnlyThen) {
  Psql("CREATE TABLE IF NOT EXISTS counted (n int)");
  const auto first = connection_->DataVersion();
  // Two empty versions would compare equal, so the first must hold a value for the checks below to
  // mean anything.
  ASSERT_TRUE(first);
  RunSql("SELECT count(*) FROM counted");
  Psql("SELECT * FROM counted");
  EXPECT_EQ(connection_->DataVersion(), first) << "reads change nothing";
  Psql("INSERT INTO counted VALUES (1)");
  const auto written = connection_->DataVersion();
  EXPECT_NE(written, first);
  // A write in progress at one look and committed by the next, after a later write committed
  // first (so the newest transaction the server knows stays the same): the count made in
  // between, which did not see it, must not be kept.
  std::thread writer(
      [&] { Server().Psql("BEGIN; INSERT INTO counted VALUES (2); SELECT pg_sleep(1); COMMIT;"); });
  while (Running("%pg_sleep(1)%") != "1\n") std::this_thread::sleep_for(10ms);
  Psql("INSERT INTO counted VALUES (3)");
  // Taken before the count, as the version that the count would be kept under. The count sees rows
  // 1 and 3, but not the uncommitted 2.
  const auto during = connection_->DataVersion();
  EXPECT_EQ(RunSql("SELECT count(*) FROM counted").rows, "2\n");
  writer.join();
  const auto after = connection_->DataVersion();
  EXPECT_NE(after, during);
  EXPECT_EQ(RunSql("SELECT count(*) FROM counted").rows, "3\n");
  EXPECT_EQ(connection_->DataVersion(), after);
}

TEST_F(PostgresBackendTest, AConnectionTheServerDroppedIsReopened) {
  const std::string first = BackendPid();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(BackendPid(), first);
  // BackendPid ends with the line break that ReadAll adds, so the last character is cut off.
  EXPECT_EQ(Psql("SELECT pg_terminate_backend(" + first.substr(0, first.size() - 1) + ")"), "t\n");
  // RunSql does not catch errors, so the reopening must happen without one reaching the caller.
  const std::string reopened = BackendPid();
  EXPECT_FALSE(reopened.empty());
  EXPECT_NE(reopened, first);
}

TEST_F(PostgresBackendTest, AStatementTheServerRefusesFailsAndTheConnectionServesTheNext) {
  // The same process id after each error shows that the session was kept and not replaced by a new
  // one.
  const std::string pid = BackendPid();
  const char* const refused[] = {"SELECT * FROM no_such_table", "SELEC 1"};
  for (const char* sql : refused) {
    EXPECT_THROW(connection_->Prepare(sql), DatabaseError) << sql;
    EXPECT_EQ(BackendPid(), pid) << sql;
  }
  // Fails while it runs.
  EXPECT_THROW(RunSql("SELECT 1 / (n - 3) FROM generate_series(1, 5) AS n"), DatabaseError);
  // The divisor is 0 at n = 3, which comes up only during the run, after Prepare has succeeded.
  EXPECT_EQ(BackendPid(), pid);
}

TEST_F(PostgresBackendTest, AServerThatCannotBeReachedFailsWithoutNamingIt) {
  const std::string nowhere = Server().SocketFolder() + "/none";
  // This stands outside the try block: making the backend must not throw, and the error is due
  // from Open or Prepare.
  const auto backend = hx::database::OpenPostgresql(
      {.name = "gone", .kind = DatabaseOption::Kind::Postgresql, .target = "host=" + nowhere});
  EXPECT_EQ(backend->Describe(), "PostgreSQL database gone");
  try {
    backend->Open()->Prepare("SELECT 1");
    ADD_FAILURE() << "no error";
  } catch (const DatabaseError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find(nowhere), std::string::npos) << message;
    // One line (libpq's hints left out), the database's kind in front.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(message.rfind("PostgreSQL: ", 0), 0u) << message;
  }
}

TEST_F(PostgresBackendTest, AConninfoWithAPasswordIsRefusedWithoutQuotingIt) {
  try {
    hx::database::OpenPostgresql({.name = "test",
                                  .kind = DatabaseOption::Kind::Postgresql,
                                  .target = Server().Conninfo() + " password=secret"});
    ADD_FAILURE() << "not refused";
  } catch (const DatabaseError& error) {
    // The message may name the offending key but must not repeat its value.
    EXPECT_NE(std::string(error.what()).find("password"), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
  }
}

}  // namespace
