#pragma once

// The statements a site declares for its databases (its _sql.lua module): each has a name, its
// SQL with ? parameters, the columns a list may sort it by and, optionally, the key column that
// orders rows of equal sort value. A page runs a statement by name with values bound as
// parameters; a sort, a page and a boundary row wrap the declared SQL in SQL made here from the
// declaration alone (a column chosen by its place among the declared ones), so no text from a
// request reaches any statement's text.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"

namespace hx::database {

struct StatementDeclaration {
  std::string sql = {};
  std::vector<std::string> sort = {};  // the columns it may be sorted by, as the result names them
  std::string key = {};                // empty: none (no keyset paging)
  bool counted = true;                 // false: a pager shows no total (a large table's choice)
  // Found when it is declared: how many values it takes, and its columns' names.
  int parameters = 0;
  std::vector<std::string> columns = {};
};

// By database name, then by statement name.
using Catalogue =
    std::map<std::string, std::map<std::string, StatementDeclaration, std::less<>>, std::less<>>;

// What a run asks of its statement beyond the declared SQL.
struct Shape {
  // The sort: a place in StatementDeclaration::sort, or none (the statement's own order).
  std::optional<std::size_t> sortColumn = {};
  bool descending = false;
  // A page of rows: at most `limit` (none: all), after skipping `offset`.
  std::optional<std::int64_t> limit = {};
  std::int64_t offset = 0;
  // Keyset paging (needs a sort column and a key): the rows after this boundary in the sort's
  // order, or, with `backward`, the rows just before it, in reverse order.
  struct Boundary {
    Value sortValue;
    Value key;
    bool backward = false;
  };
  std::optional<Boundary> boundary = {};
  bool count = false;  // the number of rows, in one row of one column
};

// The SQL of a run, and the values its own parameters take after the declared ones (the
// declared statement's parameters come first, from 1).
struct BuiltQuery {
  std::string sql = {};
  std::vector<Value> extraValues;
};

// The SQL text of the declaration in that shape; `placeholder` gives the backend's text of a
// parameter (Connection::Placeholder), `declaredParameters` how many the declared SQL has.
BuiltQuery BuildQuery(const StatementDeclaration& declaration, const Shape& shape,
                      int declaredParameters, const std::function<std::string(int)>& placeholder);

// A name as an SQL identifier, in double quotes.
std::string QuoteIdentifier(std::string_view name);

}  // namespace hx::database
