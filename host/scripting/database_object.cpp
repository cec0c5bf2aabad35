// Server.Database(name): a database of the host (--database) as a page reaches it. A page runs
// the statements the site declares in its _sql.lua module by name, with values bound as
// parameters: Server.Database("packages"):Run("bySection", section) gives the rows, which a list
// binds to (list.Bind(rows, columns)) or the page iterates. No member takes SQL text, and a
// name the site does not declare is the page's error before anything runs.

#include <algorithm>

#include "databases.h"
#include "page_limits.h"
#include "page_objects.h"
#include "row_source.h"
#include "statement_rows.h"

namespace hx::scripting {
namespace {

using hx::database::Catalogue;
using hx::database::DatabaseError;
using hx::database::StatementDeclaration;
using hx::database::Value;

constexpr const char* kStatementsModule = "_sql.lua";
// A name the page gave, as an error shows it: long ones cut (it may be SQL text).
constexpr std::size_t kNameShown = 60;

std::string Shown(std::string_view name) {
  return name.size() <= kNameShown ? std::string(name)
                                   : std::string(name.substr(0, kNameShown)) + "...";
}

const SharedValue* Field(const SharedTable& table, std::string_view name) {
  const auto found = std::find_if(table.fields.begin(), table.fields.end(),
                                  [&](const auto& field) { return field.first == name; });
  return found == table.fields.end() ? nullptr : &found->second;
}

// One statement's table: {sql = "...", sort = {"col", ...}, key = "col", total = false}.
std::string ReadDeclaration(const SharedTable& table, StatementDeclaration& declaration) {
  const SharedValue* sql = Field(table, "sql");
  if (!sql || sql->kind != SharedValue::Kind::Text) return "its sql is no text";
  declaration.sql = sql->text;
  if (const SharedValue* sort = Field(table, "sort")) {
    if (sort->kind != SharedValue::Kind::Table) return "its sort is no list of column names";
    for (const SharedValue& column : sort->table->sequence) {
      if (column.kind != SharedValue::Kind::Text) return "its sort is no list of column names";
      declaration.sort.push_back(column.text);
    }
  }
  if (const SharedValue* key = Field(table, "key")) {
    if (key->kind != SharedValue::Kind::Text) return "its key is no column name";
    declaration.key = key->text;
  }
  if (const SharedValue* total = Field(table, "total")) {
    if (total->kind != SharedValue::Kind::Boolean) return "its total is no boolean";
    declaration.counted = total->boolean;
  }
  for (const auto& [name, value] : table.fields) {
    if (name != "sql" && name != "sort" && name != "key" && name != "total") {
      return "it has a field " + name + " (sql, sort, key and total are read)";
    }
  }
  return "";
}

// The module's data as declarations; problems named in `problems`.
Catalogue ReadCatalogue(const SharedData& data, std::vector<std::string>& problems) {
  Catalogue catalogue;
  if (!data.error.empty()) {
    problems.push_back(std::string(kStatementsModule) + ": " + data.error);
    return catalogue;
  }
  const SharedTable& top = data.tables.front();
  for (const auto& [database, statements] : top.fields) {
    if (statements.kind != SharedValue::Kind::Table) {
      problems.push_back(std::string(kStatementsModule) + ": " + database + " is no table");
      continue;
    }
    auto& declared = catalogue[database];
    for (const auto& [name, statement] : statements.table->fields) {
      StatementDeclaration declaration;
      const std::string problem = statement.kind == SharedValue::Kind::Table
                                      ? ReadDeclaration(*statement.table, declaration)
                                      : "it is no table";
      if (!problem.empty()) {
        problems.push_back(std::string(kStatementsModule) + ": " + database + "." + name + ": " +
                           problem);
        continue;
      }
      declared.emplace(name, std::move(declaration));
    }
  }
  return catalogue;
}

// A statement's value from the Lua value at the index: nil, a boolean (0 or 1), a number or a
// text; false for anything else.
bool ReadValue(lua_State* L, int index, std::vector<Value>& values) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      values.emplace_back();
      return true;
    case LUA_TBOOLEAN:
      values.push_back(Value::OfInteger(lua_toboolean(L, index)));
      return true;
    case LUA_TNUMBER:
      values.push_back(lua_isinteger(L, index) ? Value::OfInteger(lua_tointeger(L, index))
                                               : Value::OfReal(lua_tonumber(L, index)));
      return true;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      values.push_back(Value::OfText(std::string(text, length)));
      return true;
    }
    default:
      return false;
  }
}

// Reads Run(name, values...) or Run{name, values..., sort = "column", order = "desc"} into the
// run's scratch values and `request`; a Lua error for a value of another type.
// stack: unchanged
void ReadRunArguments(lua_State* L, int first, DatabaseRunRequest& request) {
  PageRun& run = RunOf(L);
  auto& values = run.databaseValues;
  const bool table = lua_istable(L, first);
  const int last = table ? static_cast<int>(luaL_len(L, first)) : lua_gettop(L);
  const auto fail = [&](const char* what, int place) {
    values.clear();
    luaL_error(L, "Run: %s %d is no text, number, boolean or nil", what, place);
  };
  const auto text = [&](int index, std::string& into) {
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L, index, &length);
    const Failure failure = TryWork(run, [&] { into.assign(bytes, length); });
    if (failure != Failure::None) RaiseFailure(L, failure);
  };
  if (table) {
    lua_rawgeti(L, first, 1);
    if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "Run: the first entry is no statement name");
    text(-1, request.name);
    lua_pop(L, 1);
    lua_getfield(L, first, "sort");
    if (!lua_isnil(L, -1)) {
      if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "Run: sort is no column name");
      text(-1, request.sort);
    }
    lua_getfield(L, first, "order");
    const char* order = lua_tostring(L, -1);
    if (!lua_isnil(L, -1) &&
        (!order || (std::string_view(order) != "asc" && std::string_view(order) != "desc"))) {
      luaL_error(L, "Run: order is \"asc\" or \"desc\"");
    }
    request.descending = order && std::string_view(order) == "desc";
    lua_pop(L, 2);
  } else {
    text(first, request.name);
  }
  const int from = table ? 2 : first + 1;
  for (int i = from; i <= last; ++i) {
    if (table) lua_rawgeti(L, first, i);
    bool read = false;
    const Failure failure = TryWork(run, [&] { read = ReadValue(L, table ? -1 : i, values); });
    if (failure != Failure::None) {
      values.clear();
      RaiseFailure(L, failure);
    }
    if (table) lua_pop(L, 1);
    if (!read) fail("value", i - from + 1);
  }
}

// The page's limits as a read of its rows keeps them.
hx::database::ReadLimits LimitsOf(PageRun& run) {
  PageRun* page = &run;
  return {
      .deadline = run.deadline,
      .stop = [page] { return StopIfTimeIsUp(*page); },
      .reserve = [page](std::size_t bytes) { return TryReserve(*page, bytes); },
      .release =
          [page](std::size_t bytes) { page->chargedBytes -= std::min(bytes, page->chargedBytes); },
      .stopped =
          [page] {
            StopRun(*page, Stop::Time);
            throw std::bad_alloc();
          }};
}

// The rows of the declared statement, or the page's error: a name the site does not declare
// (SQL text included), a sort column it does not declare, the wrong number of values.
void MakeRows(PageRun& run, std::string_view database, DatabaseRunRequest& request) {
  auto& values = run.databaseValues;
  auto declaration = run.databases->Find(database, request.name);
  const std::string prefix = "database " + std::string(database) + ": ";
  if (!declaration) {
    throw hx::AutomationError(hx::ErrorCode::NotFound,
                              prefix + "the site declares no statement " + Shown(request.name));
  }
  std::optional<std::size_t> sort;
  if (!request.sort.empty()) {
    const auto& columns = declaration->sort;
    const auto found = std::find(columns.begin(), columns.end(), request.sort);
    if (found == columns.end()) {
      throw hx::AutomationError(
          hx::ErrorCode::InvalidArgument,
          prefix + request.name + " is not declared sortable by " + Shown(request.sort));
    }
    sort = static_cast<std::size_t>(found - columns.begin());
  }
  if (static_cast<int>(values.size()) != declaration->parameters) {
    throw hx::AutomationError(hx::ErrorCode::InvalidArgument,
                              prefix + request.name + " takes " +
                                  std::to_string(declaration->parameters) + " values, not " +
                                  std::to_string(values.size()));
  }
  auto rows = std::make_shared<hx::database::StatementRows>(*run.databases, std::string(database),
                                                            std::move(*declaration),
                                                            std::move(values), LimitsOf(run));
  rows->OwnOrder(sort, request.descending);
  run.rowSource = std::move(rows);
}

// db:Run(name, values...) or db:Run{name, values..., sort = "column", order = "desc"}
// stack: database table, arguments -> rows
int Run(lua_State* L) {
  const int first = lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
  if (!lua_istable(L, first)) luaL_checktype(L, first, LUA_TSTRING);
  std::size_t databaseLength = 0;
  const char* database = lua_tolstring(L, lua_upvalueindex(2), &databaseLength);
  PageRun& run = RunOf(L);
  run.databaseValues.clear();
  // Kept in the run's text slots while Lua may raise errors (they skip C++ destructors).
  DatabaseRunRequest& request = run.runRequest;
  request = {};
  ReadRunArguments(L, first, request);
  const Failure failure =
      TryWork(run, [&] { MakeRows(run, std::string_view(database, databaseLength), request); });
  run.databaseValues.clear();
  request = {};
  if (failure != Failure::None) RaiseFailure(L, failure);
  PushRowSource(L, std::move(run.rowSource));
  run.rowSource.reset();
  return 1;
}

// Server.Database(name): the database's table, whose Run runs its statements.
// stack: [Server,] name -> database
int DatabaseObject(lua_State* L) {
  const int first = lua_istable(L, 1) ? 2 : 1;
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, first, &length);
  PageRun& run = RunOf(L);
  if (!run.databases) return luaL_error(L, "Server.Database: this host has no databases");
  const Failure failure = TryWork(run, [&] {
    run.text.clear();
    if (!run.databases->Has(std::string_view(name, length))) {
      run.text = "Server.Database: there is no database " + Shown(std::string_view(name, length));
      return;
    }
    if (run.sharedData) {
      DeclareStatements(*run.sharedData, *run.databases);
    }
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (!run.text.empty()) {
    lua_pushlstring(L, run.text.data(), run.text.size());
    run.text.clear();
    return lua_error(L);
  }
  lua_createtable(L, 0, 2);
  lua_pushvalue(L, -1);
  lua_pushlstring(L, name, length);
  lua_pushcclosure(L, Run, 2);
  lua_setfield(L, -2, "Run");
  lua_pushlstring(L, name, length);
  lua_setfield(L, -2, "Name");
  return 1;
}

}  // namespace

std::vector<std::string> DeclareStatements(SharedDataCache& modules,
                                           hx::database::Databases& databases) {
  const auto data = modules.Get(kStatementsModule);
  if (databases.DeclaredFrom(data.get())) return {};
  std::vector<std::string> problems;
  const Catalogue catalogue = data ? ReadCatalogue(*data, problems) : Catalogue{};
  auto declared = databases.Declare(data, catalogue);
  problems.insert(problems.end(), declared.begin(), declared.end());
  return problems;
}

// stack: unchanged (the global Server given its Database)
void OpenDatabaseObject(lua_State* L) {
  lua_getglobal(L, "Server");
  lua_pushcfunction(L, DatabaseObject);
  lua_setfield(L, -2, "Database");
  lua_pop(L, 1);
}

}  // namespace hx::scripting
