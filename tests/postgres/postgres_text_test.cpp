/*
 * Checks two functions that work on text alone, so no server is started. RefusedConninfo answers a
 * reason for refusing a connection string, or empty text when it accepts it; NumberedPlaceholders
 * turns question marks into $1, $2 and so on and reports how many it numbered. Each test runs
 * through its own table of inputs and expected answers.
 */
#include "postgres_text.h"

#include <gtest/gtest.h>

namespace {

using hx::database::NumberedPlaceholders;
using hx::database::RefusedConninfo;

TEST(PostgresConninfo, PasswordsAreRefusedWithoutQuotingThem) {
  struct Case {
    const char* conninfo;
    bool refused;
  };
  const Case cases[] = {
      {"host=/run/postgresql dbname=packages", false},
      {"host=/run/postgresql dbname=packages passfile=/etc/hx/pgpass", false},
      {"postgresql:///packages?host=/run/postgresql", false},
      {"", false},
      {"host=/run/postgresql password=secret", true},
      {"host=/run/postgresql password=", true},
      {"host=/run/postgresql password = 'secret word'", true},
      {"postgresql://hx:secret@/packages?host=/run/postgresql", true},
      {"postgresql:///packages?host=/run/postgresql&password=secret", true},
      // Does not parse: refused, and libpq's message (which quotes the text) left out.
      {"host=/run/postgresql password secret", true},
      {"host='/run/postgresql password=secret", true},
      {"postgresql://hx:secret@[/packages", true},
  };
  for (const auto& c : cases) {
    const std::string reason = RefusedConninfo(c.conninfo);
    EXPECT_EQ(!reason.empty(), c.refused) << c.conninfo << ": " << reason;
    // Checked for accepted rows too, where the reason is empty and the search finds nothing.
    EXPECT_EQ(reason.find("secret"), std::string::npos) << reason;
  }
}

TEST(PostgresPlaceholders, EachQuestionMarkOutsideQuotesIsNumbered) {
  struct Case {
    const char* sql;
    const char* numbered;
    int count;
  };
  // The C++ escapes hide one row's point: the server would see E'\'?', where the backslash keeps
  // the quote from closing the text, so the first ? is copied and the second becomes $1.
  const Case cases[] = {
      {"SELECT 1", "SELECT 1", 0},
      {"SELECT a FROM t WHERE b = ? AND c > ?", "SELECT a FROM t WHERE b = $1 AND c > $2", 2},
      {"SELECT '?', \"?\" FROM t WHERE x=?", "SELECT '?', \"?\" FROM t WHERE x=$1", 1},
      {"SELECT 'it''s ?' WHERE ?", "SELECT 'it''s ?' WHERE $1", 1},
      {"SELECT E'\\'?' WHERE ?", "SELECT E'\\'?' WHERE $1", 1},
      {"SELECT 1 -- why?\nWHERE ?", "SELECT 1 -- why?\nWHERE $1", 1},
      {"SELECT /* ? */ ?", "SELECT /* ? */ $1", 1},
      {"SELECT $$ ? $$, $tag$ it's ? $tag$, ?", "SELECT $$ ? $$, $tag$ it's ? $tag$, $1", 1},
      {"SELECT a$b FROM t WHERE a$b = ?", "SELECT a$b FROM t WHERE a$b = $1", 1},
      {"SELECT ? LIMIT ? OFFSET ?", "SELECT $1 LIMIT $2 OFFSET $3", 3},
      // Unterminated: copied as it is, for the server to refuse.
      {"SELECT 'open ?", "SELECT 'open ?", 0},
  };
  for (const auto& c : cases) {
    // No row expects -1, so a call that leaves the count unset fails even where 0 is expected.
    int count = -1;
    EXPECT_EQ(NumberedPlaceholders(c.sql, &count), c.numbered) << c.sql;
    EXPECT_EQ(count, c.count) << c.sql;
  }
}

}  // namespace
