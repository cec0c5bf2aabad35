// The SQL a run is given: the declared statement wrapped with the sort, the boundary row and the
// page, every name from the declaration, every value a parameter after the declared ones; and
// the boundaries a list carries, read back only when they are exactly what was written.

#include <gtest/gtest.h>

#include "statement_rows.h"
#include "statements.h"

namespace {

using hx::database::BuildQuery;
using hx::database::Shape;
using hx::database::StatementDeclaration;
using hx::database::Value;

// Passed to BuildQuery, which asks it for the text of each added parameter: 2 gives "?2".
std::string Placeholder(int n) {
  return "?" + std::to_string(n);
}

TEST(BuildQueryTest, WrapsTheDeclaredSqlInTheShape) {
  // The SQL ends in a blank, a semicolon and a line break, which must go before it can stand
  // inside parentheses. The second sort name contains a quote, which must come out doubled inside
  // the quoted name.
  const StatementDeclaration declared{.sql = "SELECT id, name, size FROM p WHERE s = ? ;\n",
                                      .sort = {"name", "si\"ze"},
                                      .key = "id"};
  StatementDeclaration unkeyed = declared;
  unkeyed.key.clear();
  struct Case {
    const char* what;
    // Held by reference, so the declarations have to outlive the table of cases.
    const StatementDeclaration& declaration;
    Shape shape;
    const char* sql;
    std::vector<Value> extra;
  };
  const std::string base = "SELECT * FROM (SELECT id, name, size FROM p WHERE s = ?) AS hx_rows";
  Shape byName;
  // A place in the declaration's sort list, counted from 0: 0 is name, 1 is si"ze, and 2 is
  // already past the end.
  byName.sortColumn = 0;
  byName.limit = 50;
  Shape bySizeDown = byName;
  bySizeDown.sortColumn = 1;
  bySizeDown.descending = true;
  bySizeDown.offset = 100;
  Shape after = byName;
  after.offset = 100;  // a boundary's page needs no offset
  after.boundary = Shape::Boundary{Value::OfText("m"), Value::OfInteger(7), false};
  Shape before = bySizeDown;
  // The last field turns the boundary round, to the rows before it. In descending order the rows
  // before 10 are the larger ones, so the condition is ">" and the order ascending: LIMIT then
  // keeps the rows nearest the boundary, which arrive in reverse of the order shown. The offset of
  // 100 copied from bySizeDown does not appear in the SQL.
  before.boundary = Shape::Boundary{Value::OfInteger(10), Value::OfInteger(7), true};
  Shape outOfRange = byName;
  outOfRange.sortColumn = 2;
  Shape count;
  count.count = true;
  Shape plain;
  const Case cases[] = {
      {"own order, the trailing semicolon left out",
       declared,
       plain,
       "SELECT id, name, size FROM p WHERE s = ?",
       {}},
      {"sorted page",
       declared,
       byName,
       "ORDER BY \"name\" ASC, \"id\" ASC LIMIT ?2",
       {Value::OfInteger(50)}},
      {"descending, quoted, offset",
       declared,
       bySizeDown,
       "ORDER BY \"si\"\"ze\" DESC, \"id\" DESC LIMIT ?2 OFFSET ?3",
       {Value::OfInteger(50), Value::OfInteger(100)}},
      {"after a boundary",
       declared,
       after,
       "WHERE (\"name\", \"id\") > (?2, ?3) ORDER BY \"name\" ASC, \"id\" ASC LIMIT ?4",
       {Value::OfText("m"), Value::OfInteger(7), Value::OfInteger(50)}},
      {"before a boundary, descending: read ascending",
       declared,
       before,
       "WHERE (\"si\"\"ze\", \"id\") > (?2, ?3) ORDER BY \"si\"\"ze\" ASC, \"id\" ASC LIMIT ?4",
       {Value::OfInteger(10), Value::OfInteger(7), Value::OfInteger(50)}},
      {"no key: the boundary is left out",
       unkeyed,
       after,
       "ORDER BY \"name\" ASC LIMIT ?2 OFFSET ?3",
       {Value::OfInteger(50), Value::OfInteger(100)}},
      {"a sort place out of range: no sort",
       declared,
       outOfRange,
       "LIMIT ?2",
       {Value::OfInteger(50)}},
      {"count",
       declared,
       count,
       "SELECT count(*) FROM (SELECT id, name, size FROM p WHERE s = ?) AS hx_rows",
       {}},
  };
  for (const Case& c : cases) {
    // The 1 is the number of parameters the declared SQL already has, so added ones start at ?2.
    // For the page after a boundary, "m" is ?2, the key 7 is ?3 and the limit 50 is ?4.
    const auto built = BuildQuery(c.declaration, c.shape, 1, Placeholder);
    // An expectation that begins with SELECT is the whole statement; any other is only the tail
    // that follows the wrapped base.
    const std::string expected =
        std::string(c.sql).rfind("SELECT", 0) == 0 ? c.sql : base + " " + c.sql;
    EXPECT_EQ(built.sql, expected) << c.what;
    // The values must stand in the order of their placeholders, as nothing else ties the two
    // together.
    EXPECT_EQ(built.extraValues, c.extra) << c.what;
  }
}

TEST(BoundaryTest, ReadsBackWhatItWroteAndNothingElse) {
  using hx::database::ReadBoundary;
  using hx::database::WriteBoundary;
  // Values that a careless round trip would change: an integer one past 2^53 in size, which a
  // double cannot hold; 0.1, which has no exact binary form; a text with quotes and a zero byte,
  // given with its length of 8 because a plain C string would end at that byte; and an empty blob,
  // which must stay distinct from null.
  const Value values[] = {Value{}, Value::OfInteger(-9007199254740993), Value::OfReal(0.1),
                          Value::OfText(std::string("a'b\0\")--", 8)),
                          Value::OfText("", Value::Kind::Blob)};
  // Each value is tried both as sort value and as key, 25 pairs in all, so a separator or kind
  // mark misread in one place shows up next to the other.
  for (const Value& sortValue : values) {
    for (const Value& key : values) {
      const std::string text = WriteBoundary(3, true, sortValue, key);
      const auto read = ReadBoundary(text);
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(read->sortField, 3);
      EXPECT_TRUE(read->descending);
      EXPECT_EQ(read->sortValue, sortValue) << text;
      EXPECT_EQ(read->key, key) << text;
    }
  }
  // Most are one step away from a well-formed boundary such as "0.a.i1.i1": a part missing or
  // added, an unknown direction or kind, or an integer of twenty digits that no 64-bit value
  // holds.
  const char* hostile[] = {"",
                           "1;DROP TABLE p",
                           "0.a.t61",
                           "0.a.t6.i1",
                           "0.x.i1.i1",
                           "0.a.i1.i1.i1",
                           "a.a.i1.i1",
                           "0.a.i.i1",
                           "0.a.r1.i1",
                           "0.a.tzz.i1",
                           "0.a.q1.i1",
                           "0.a.n1.i1",
                           "0.a.i1.i99999999999999999999",
                           "-0x1.a.i1.i1"};
  for (const char* text : hostile) EXPECT_FALSE(ReadBoundary(text)) << text;
}

}  // namespace
