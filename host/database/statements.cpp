// The SQL of a run: the declared statement as a subquery, with the sort, the boundary row and the
// page outside it. Every piece of text here comes from the declaration (the sort column by its
// place, the key) or is fixed; values are parameters.

#include "statements.h"

#include <limits>

namespace hx::database {
namespace {

// The declared SQL without the semicolons and blanks a site may end it with, which a subquery
// may not hold.
std::string_view Trimmed(std::string_view sql) {
  const auto end = sql.find_last_not_of(" \t\r\n;");
  return end == std::string_view::npos ? std::string_view() : sql.substr(0, end + 1);
}

// LIMIT's value for a page without one: every row (both SQLite and PostgreSQL take it).
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

BuiltQuery BuildQuery(const StatementDeclaration& declaration, const Shape& shape,
                      int declaredParameters, const std::function<std::string(int)>& placeholder) {
  BuiltQuery built;
  int parameter = declaredParameters;
  const auto bindNext = [&](Value value) {
    built.extraValues.push_back(std::move(value));
    return placeholder(++parameter);
  };
  const std::string_view sql = Trimmed(declaration.sql);
  if (shape.count) {
    built.sql = "SELECT count(*) FROM (" + std::string(sql) + ") AS hx_rows";
    return built;
  }
  const bool sorted = shape.sortColumn && *shape.sortColumn < declaration.sort.size();
  const bool keyed = sorted && !declaration.key.empty();
  const bool useBoundary = keyed && shape.boundary;
  if (!sorted && !shape.limit && shape.offset == 0) {
    built.sql = std::string(sql);
    return built;
  }
  built.sql = "SELECT * FROM (" + std::string(sql) + ") AS hx_rows";
  std::string column;
  std::string key;
  // Walking backward from a boundary reads the rows before it in the opposite order.
  const bool descending = shape.descending != (useBoundary && shape.boundary->backward);
  const char* direction = descending ? " DESC" : " ASC";
  if (sorted) {
    column = QuoteIdentifier(declaration.sort[*shape.sortColumn]);
    if (keyed) key = QuoteIdentifier(declaration.key);
  }
  if (useBoundary) {
    built.sql += " WHERE (" + column + ", " + key + ") " + (descending ? "<" : ">") + " (";
    built.sql += bindNext(shape.boundary->sortValue) + ", ";
    built.sql += bindNext(shape.boundary->key) + ")";
  }
  if (sorted) {
    built.sql += " ORDER BY " + column + direction;
    if (keyed) built.sql += ", " + key + direction;
  }
  if (shape.limit || shape.offset > 0) {
    built.sql += " LIMIT " + bindNext(Value::OfInteger(shape.limit.value_or(kNoLimit)));
    if (!useBoundary && shape.offset > 0) {
      built.sql += " OFFSET " + bindNext(Value::OfInteger(shape.offset));
    }
  }
  return built;
}

}  // namespace hx::database
