// Data modules: a site's read-only data, built once by a script and shared by every page that
// reads it. A page's state gets its own Lua tables, filled from the frozen data as the page reads
// them: reading a table through its owner builds it with the tables it owns, a few levels down;
// a table reached any other way (a back reference, an index by key) or further down stays empty
// until the page reads one of its fields. A page that reads one folder of a big tree pays for
// that folder, not for the tree, and a page that walks the whole tree reads it in a few steps.
// The tables are the page's own to change; only a field set to nil shows the module's value again
// (a field not in the table is read from the data).

#include <algorithm>
#include <unordered_map>

#include "run_state.h"

namespace hx::scripting {
namespace {

// Nesting beyond this is refused: freezing recurses.
constexpr int kMaxDepth = 100;
// How many levels of owned tables one read builds below the table it reads.
constexpr int kLevelsBuilt = 2;
// Tables built between two looks at the clock.
constexpr int kTablesPerCheck = 256;

// The page's four tables, in this order in one table the registry holds (PageRun's
// sharedTablesRef): the page's table of each shared table, the shared table of each page table
// not filled in full, the metatable of those, and the Lua string of each text and field name
// (the thread's, LuaHome's sharedStringsRef: the next page pushes the same strings again).
enum PageTable { kTables = 1, kSources, kUnfilled, kNames };

struct Freezer {
  lua_State* L;
  SharedData& data;
  std::unordered_map<const void*, std::uint32_t> indices;
  std::unordered_map<std::string_view, const std::string*> fieldNames;
  std::vector<std::vector<std::string>> names;  // the field names of each depth being frozen
};

bool Fail(SharedData& data, std::string why) {
  data.error = std::move(why);
  return false;
}

bool FreezeTable(Freezer& f, int index, int depth, std::uint32_t& made);

// stack: unchanged
bool FreezeValue(Freezer& f, int index, int depth, SharedValue& value) {
  lua_State* L = f.L;
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      value.kind = SharedValue::Kind::Boolean;
      value.boolean = lua_toboolean(L, index) != 0;
      return true;
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) {
        value.kind = SharedValue::Kind::Integer;
        value.integer = lua_tointeger(L, index);
      } else {
        value.kind = SharedValue::Kind::Number;
        value.number = lua_tonumber(L, index);
      }
      return true;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      value.kind = SharedValue::Kind::Text;
      value.text.assign(text, length);
      return true;
    }
    case LUA_TTABLE: {
      value.kind = SharedValue::Kind::Table;
      const auto known = f.indices.find(lua_topointer(L, index));
      if (known != f.indices.end()) {
        value.tableIndex = known->second;
        return true;
      }
      value.owned = true;
      return FreezeTable(f, index, depth + 1, value.tableIndex);
    }
    default:
      return Fail(f.data, std::string("a data module holds texts, numbers, booleans and tables, "
                                      "not a ") +
                              lua_typename(L, lua_type(L, index)));
  }
}

// stack: unchanged
bool FreezeTable(Freezer& f, int index, int depth, std::uint32_t& made) {
  lua_State* L = f.L;
  if (depth > kMaxDepth) return Fail(f.data, "a data module's tables are nested too deep");
  luaL_checkstack(L, 4, nullptr);
  index = lua_absindex(L, index);
  made = static_cast<std::uint32_t>(f.data.tables.size());
  f.indices.emplace(lua_topointer(L, index), made);
  f.data.tables.emplace_back();
  const auto length = static_cast<lua_Integer>(lua_rawlen(L, index));
  for (lua_Integer i = 1; i <= length; ++i) {
    lua_rawgeti(L, index, i);
    SharedValue value;
    const bool frozen = FreezeValue(f, -1, depth, value);
    lua_pop(L, 1);
    if (!frozen) return false;
    f.data.tables[made].sequence.push_back(std::move(value));
  }
  if (f.names.size() <= static_cast<std::size_t>(depth)) f.names.resize(depth + 1);
  auto& names = f.names[depth];
  names.clear();
  lua_pushnil(L);
  while (lua_next(L, index)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
      std::size_t size = 0;
      const char* name = lua_tolstring(L, -1, &size);
      names.emplace_back(name, size);
    } else if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1 || lua_tointeger(L, -1) > length) {
      lua_pop(L, 1);
      return Fail(f.data, "a data module's tables have text keys and a sequence from 1");
    }
  }
  std::sort(names.begin(), names.end());
  // Freezing a field's table may grow f.names: read this depth's names through it.
  for (std::size_t i = 0; i < f.names[depth].size(); ++i) {
    lua_pushlstring(L, f.names[depth][i].data(), f.names[depth][i].size());
    lua_rawget(L, index);
    SharedValue value;
    const bool frozen = FreezeValue(f, -1, depth, value);
    lua_pop(L, 1);
    if (!frozen) return false;
    const std::string& name = f.names[depth][i];
    auto known = f.fieldNames.find(name);
    if (known == f.fieldNames.end()) {
      const std::string& kept = f.data.names.emplace_back(name);
      known = f.fieldNames.emplace(kept, &kept).first;
    }
    f.data.tables[made].names.push_back(known->second);
    f.data.tables[made].fields.emplace_back(name, std::move(value));
  }
  return true;
}

// The page's side: the registry's three tables are at these indices while a C function works.
struct PageTables {
  int holder;
  int tables;
  int sources;
  int unfilled;
  int names;
};

// stack: -> holder, tables, sources, unfilled, names
PageTables PushPageTables(lua_State* L) {
  luaL_checkstack(L, 10, nullptr);
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, RunOf(L).sharedTablesRef);
  for (const int table : {kTables, kSources, kUnfilled, kNames}) lua_rawgeti(L, top + 1, table);
  return {top + 1, top + 2, top + 3, top + 4, top + 5};
}

// Pushes the Lua string of a text or field name of the data.
// stack: -> name
void PushName(lua_State* L, const PageTables& page, const std::string& name) {
  if (lua_rawgetp(L, page.names, &name) != LUA_TNIL) return;
  lua_pop(L, 1);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -1);
  lua_rawsetp(L, page.names, &name);
}

// stack: unchanged
const SharedTable& SourceOf(lua_State* L, const PageTables& page, int table) {
  lua_pushvalue(L, table);
  lua_rawget(L, page.sources);
  const auto* source = static_cast<const SharedTable*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return *source;
}

void PushTable(lua_State* L, const PageTables& page, const SharedTable& source, int levels);

// Pushes the value, or (false) nothing for a table the page has not reached yet that `value`
// does not own and the read does not reach: the holder leaves that field to its __index.
// stack: -> value (nothing when false)
bool PushValue(lua_State* L, const PageTables& page, const SharedValue& value, bool reached,
               int levels) {
  switch (value.kind) {
    case SharedValue::Kind::Boolean:
      lua_pushboolean(L, value.boolean);
      return true;
    case SharedValue::Kind::Integer:
      lua_pushinteger(L, value.integer);
      return true;
    case SharedValue::Kind::Number:
      lua_pushnumber(L, value.number);
      return true;
    case SharedValue::Kind::Text:
      PushName(L, page, value.text);
      return true;
    case SharedValue::Kind::Table:
      break;
  }
  if (value.owned) {
    PushTable(L, page, *value.table, levels - 1);
    return true;
  }
  if (lua_rawgetp(L, page.tables, value.table) != LUA_TNIL) return true;
  lua_pop(L, 1);
  if (!reached) return false;
  PushTable(L, page, *value.table, -1);
  return true;
}

// The page's table of the shared table: the one made before, else a new one, filled with the
// levels of owned tables below it (none when `levels` is negative); what it leaves out is read
// through __index.
// stack: -> table
void PushTable(lua_State* L, const PageTables& page, const SharedTable& source, int levels) {
  if (lua_rawgetp(L, page.tables, &source) != LUA_TNIL) return;
  lua_pop(L, 1);
  luaL_checkstack(L, 6, nullptr);
  static thread_local int built = 0;
  if (++built % kTablesPerCheck == 0) CheckStillRunning(L);
  lua_createtable(L, static_cast<int>(source.sequence.size()),
                  static_cast<int>(source.fields.size()));
  const int table = lua_gettop(L);
  lua_pushvalue(L, table);
  lua_rawsetp(L, page.tables, &source);
  bool filled = levels >= 0;
  if (filled) {
    for (std::size_t i = 0; i < source.sequence.size(); ++i) {
      if (PushValue(L, page, source.sequence[i], false, levels)) {
        lua_rawseti(L, table, static_cast<lua_Integer>(i + 1));
      } else {
        filled = false;
      }
    }
    for (std::size_t i = 0; i < source.fields.size(); ++i) {
      PushName(L, page, *source.names[i]);
      if (PushValue(L, page, source.fields[i].second, false, levels)) {
        lua_rawset(L, table);
      } else {
        lua_pop(L, 1);
        filled = false;
      }
    }
  }
  // Only a table left to its __index needs to know its source.
  if (!filled) {
    lua_pushvalue(L, table);
    lua_pushlightuserdata(L, const_cast<SharedTable*>(&source));
    lua_rawset(L, page.sources);
    lua_pushvalue(L, page.unfilled);
    lua_setmetatable(L, table);
  }
}

const SharedValue* Find(const SharedTable& source, lua_State* L, int key) {
  if (lua_isinteger(L, key)) {
    const lua_Integer i = lua_tointeger(L, key);
    if (i >= 1 && static_cast<std::size_t>(i) <= source.sequence.size()) {
      return &source.sequence[static_cast<std::size_t>(i - 1)];
    }
    return nullptr;
  }
  if (lua_type(L, key) != LUA_TSTRING) return nullptr;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, key, &length);
  const std::string_view name(text, length);
  const auto found = std::lower_bound(
      source.fields.begin(), source.fields.end(), name,
      [](const auto& field, std::string_view wanted) { return field.first < wanted; });
  return found != source.fields.end() && found->first == name ? &found->second : nullptr;
}

// t[key] for a field not filled yet: the value, kept in the table for the next read.
// stack: table, key -> value (none when the data has no such field)
int UnfilledIndex(lua_State* L) {
  const PageTables page = PushPageTables(L);
  const SharedValue* value = Find(SourceOf(L, page, 1), L, 2);
  if (!value) return 0;
  PushValue(L, page, *value, true, kLevelsBuilt + 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, -2);
  lua_rawset(L, 1);
  return 1;
}

// stack: table -> length
int UnfilledLength(lua_State* L) {
  const PageTables page = PushPageTables(L);
  lua_pushinteger(L, static_cast<lua_Integer>(SourceOf(L, page, 1).sequence.size()));
  return 1;
}

// pairs(t): the table is filled in full (what the page stored itself stays), then walked plainly.
// stack: table -> next, table, nil
int UnfilledPairs(lua_State* L) {
  const PageTables page = PushPageTables(L);
  const SharedTable& source = SourceOf(L, page, 1);
  for (std::size_t i = 0; i < source.sequence.size(); ++i) {
    if (lua_rawgeti(L, 1, static_cast<lua_Integer>(i + 1)) == LUA_TNIL) {
      PushValue(L, page, source.sequence[i], true, kLevelsBuilt + 1);
      lua_rawseti(L, 1, static_cast<lua_Integer>(i + 1));
    }
    lua_pop(L, 1);
  }
  for (std::size_t i = 0; i < source.fields.size(); ++i) {
    PushName(L, page, *source.names[i]);
    if (lua_rawget(L, 1) == LUA_TNIL) {
      PushName(L, page, *source.names[i]);
      PushValue(L, page, source.fields[i].second, true, kLevelsBuilt + 1);
      lua_rawset(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  lua_setmetatable(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// stack: unchanged (the page's tables go to the registry)
void OpenPageTables(lua_State* L) {
  lua_createtable(L, 4, 0);
  lua_newtable(L);
  lua_rawseti(L, -2, kTables);
  lua_newtable(L);
  lua_rawseti(L, -2, kSources);
  lua_createtable(L, 0, 4);
  lua_pushcfunction(L, UnfilledIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, UnfilledLength);
  lua_setfield(L, -2, "__len");
  lua_getglobal(L, "next");
  lua_pushcclosure(L, UnfilledPairs, 1);
  lua_setfield(L, -2, "__pairs");
  lua_pushliteral(L, "shared data");
  lua_setfield(L, -2, "__metatable");
  lua_rawseti(L, -2, kUnfilled);
  lua_rawgeti(L, LUA_REGISTRYINDEX, RunOf(L).home->sharedStringsRef);
  lua_rawseti(L, -2, kNames);
  RunOf(L).sharedTablesRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The thread's strings hold only for data that lives: a text's place is its key, and a place of
// data gone may be a place of new data. When any data the strings were made for has gone, they
// are all made again.
// stack: unchanged
void KeepStringsOf(lua_State* L, const std::shared_ptr<const SharedData>& data) {
  PageRun& run = RunOf(L);
  LuaHome& home = *run.home;
  auto& known = home.sharedKnown;
  const bool gone =
      std::any_of(known.begin(), known.end(), [](const auto& kept) { return kept.expired(); });
  if (gone || home.sharedStringsRef == LUA_NOREF) {
    known.clear();
    lua_newtable(L);
    if (home.sharedStringsRef == LUA_NOREF) {
      home.sharedStringsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
      lua_rawseti(L, LUA_REGISTRYINDEX, home.sharedStringsRef);
    }
    if (run.sharedTablesRef != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, run.sharedTablesRef);
      lua_rawgeti(L, LUA_REGISTRYINDEX, home.sharedStringsRef);
      lua_rawseti(L, -2, kNames);
      lua_pop(L, 1);
    }
  }
  const bool listed = std::any_of(known.begin(), known.end(), [&](const auto& kept) {
    return !kept.owner_before(data) && !data.owner_before(kept);
  });
  if (!listed) {
    const Failure failure = TryWork(run, [&] { known.emplace_back(data); });
    if (failure != Failure::None) RaiseFailure(L, failure);
  }
}

}  // namespace

// stack: unchanged
bool FreezeSharedData(lua_State* L, int index, SharedData& data) {
  if (lua_type(L, index) != LUA_TTABLE) return Fail(data, "a data module returns a table");
  Freezer freezer{L, data, {}, {}, {}};
  std::uint32_t root = 0;
  try {
    if (!FreezeTable(freezer, index, 0, root)) return false;
  } catch (const std::bad_alloc&) {
    return Fail(data, "the data module's data does not fit in memory");
  }
  for (auto& table : data.tables) {
    for (auto& value : table.sequence) value.table = &data.tables[value.tableIndex];
    for (auto& field : table.fields) field.second.table = &data.tables[field.second.tableIndex];
  }
  return true;
}

// stack: unchanged
const SharedTable* SharedTableOf(lua_State* L, int index, std::shared_ptr<const SharedData>& data) {
  PageRun& run = RunOf(L);
  if (run.sharedTablesRef == LUA_NOREF || lua_type(L, index) != LUA_TTABLE) return nullptr;
  index = lua_absindex(L, index);
  const int top = lua_gettop(L);
  const PageTables page = PushPageTables(L);
  lua_pushvalue(L, index);
  const SharedTable* source = nullptr;
  if (lua_rawget(L, page.sources) == LUA_TLIGHTUSERDATA) {
    source = static_cast<const SharedTable*>(lua_touserdata(L, -1));
  }
  lua_pop(L, 1);
  // A table filled in full is known only the other way round.
  if (!source) {
    lua_pushnil(L);
    while (lua_next(L, page.tables)) {
      const bool same = lua_rawequal(L, -1, index);
      lua_pop(L, 1);
      if (same) {
        source = static_cast<const SharedTable*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        break;
      }
    }
  }
  lua_settop(L, top);
  if (!source) return nullptr;
  for (const auto& held : run.sharedHeld) {
    const auto& tables = held->tables;
    if (!tables.empty() && source >= tables.data() && source < tables.data() + tables.size()) {
      data = held;
      return source;
    }
  }
  return nullptr;
}

// stack: -> data (the page's table of it)
void PushSharedData(lua_State* L, const std::shared_ptr<const SharedData>& data) {
  KeepStringsOf(L, data);
  if (RunOf(L).sharedTablesRef == LUA_NOREF) OpenPageTables(L);
  const PageTables page = PushPageTables(L);
  PushTable(L, page, data->tables.front(), -1);
  lua_replace(L, page.holder);
  lua_settop(L, page.holder);
}

}  // namespace hx::scripting
