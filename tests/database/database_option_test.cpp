// --database values: the kinds and their targets, and the refusals, a conninfo holding a
// password first among them; no message quotes the target.

#include <gtest/gtest.h>

#include "backend.h"

namespace {

using hx::database::DatabaseOption;
using hx::database::ParseDatabaseOption;

TEST(DatabaseOptionTest, ReadsEachKind) {
  struct Case {
    const char* text;
    const char* name;
    DatabaseOption::Kind kind;
    const char* target;
    bool writable;
  };
  const Case cases[] = {
      {"packages=sqlite:/var/lib/halvex/packages.db", "packages", DatabaseOption::Kind::Sqlite,
       "/var/lib/halvex/packages.db", false},
      {"notes=sqlite-rw:notes.db", "notes", DatabaseOption::Kind::Sqlite, "notes.db", true},
      {"a_1=sqlite:x=y:z.db", "a_1", DatabaseOption::Kind::Sqlite, "x=y:z.db", false},
      {"pkg=postgresql:host=/run/pg dbname=packages user=web", "pkg",
       DatabaseOption::Kind::Postgresql, "host=/run/pg dbname=packages user=web", false},
      {"pkg=postgresql:dbname = 'my db' application_name='o\\'k'", "pkg",
       DatabaseOption::Kind::Postgresql, "dbname = 'my db' application_name='o\\'k'", false},
      {"pkg=postgresql:postgresql://web@%2Frun%2Fpg/packages?sslmode=disable", "pkg",
       DatabaseOption::Kind::Postgresql, "postgresql://web@%2Frun%2Fpg/packages?sslmode=disable",
       false},
      // A keyword that merely contains the word is no password.
      {"pkg=postgresql:passfile=/home/web/.pgpass dbname=p", "pkg",
       DatabaseOption::Kind::Postgresql, "passfile=/home/web/.pgpass dbname=p", false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto option = ParseDatabaseOption(c.text, error);
    ASSERT_TRUE(option) << c.text << ": " << error;
    EXPECT_EQ(option->name, c.name) << c.text;
    EXPECT_EQ(option->kind, c.kind) << c.text;
    EXPECT_EQ(option->target, c.target) << c.text;
    EXPECT_EQ(option->writable, c.writable) << c.text;
  }
}

TEST(DatabaseOptionTest, RefusesPasswordsAndMistakesWithoutQuotingThem) {
  const char* cases[] = {
      "pkg=postgresql:host=db password=hunter2",
      "pkg=postgresql:host=db PASSWORD='hunter2'",
      "pkg=postgresql:host=db password = hunter2",
      "pkg=postgresql:password=hunter2",
      "pkg=postgresql:postgresql://web:hunter2@db/packages",
      "pkg=postgresql:postgres://web:hunter2@db:5432/packages",
      "pkg=postgresql:postgresql://web@db/packages?sslmode=require&password=hunter2",
      // dbname may hold a conninfo of its own.
      "pkg=postgresql:dbname='host=db password=hunter2'",
      "pkg=postgresql:dbname=postgresql://web:hunter2@db/p",
      // Not a conninfo at all: refused rather than handed to libpq to guess at.
      "pkg=postgresql:host=db hunter2",
      "pkg=postgresql:host='db hunter2",
      "pkg=postgresql:",
      "pkg=mysql:hunter2",
      "=sqlite:hunter2",
      "p-kg=sqlite:hunter2",
      "pkg",
      "pkg=sqlite:",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(ParseDatabaseOption(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << text << ": " << error;
  }
}

}  // namespace
