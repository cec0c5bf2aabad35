// Rows and tables handed to automation objects. A Lua table passed to a member becomes a record
// object: Item(key) reads a field by name (letter case ignored when none matches exactly) or an
// element by position, Count the length of its sequence; a nested table becomes a record too.
// That is how list.Bind(rows, columns) reads a data module's rows. A row source a host module
// pushes (PushRowSource) passes as an object that is itself a ListRowSource, which a bound list
// reads page by page, and a page iterates it with pairs.

#include "row_source.h"

#include <limits>
#include <new>

#include "hx/class_builder.h"
#include "hx/text.h"

namespace hx::scripting {
namespace {

// Registry keys: the row sources' metatable, and the function that copies a table argument.
const char kRowSourceKey = 0;
const char kPlainCopyKey = 0;

// A record of records of values is what a member reads: tables deeper down are left out, which
// also ends a cycle (a row that names its parent) and keeps the copy to what was passed.
constexpr int kMaxDepth = 2;
// What one value of a record costs beyond its text, charged against the page's memory.
constexpr std::size_t kValueCharge = sizeof(hx::Variant) + 16;
// Rows a page's pairs loop reads from its source at a time.
constexpr std::int32_t kRowsPerRead = 256;

// A snapshot of a Lua table: its sequence, then its fields with text keys.
class RecordObject final : public hx::Object {
 public:
  std::vector<hx::Variant> sequence;
  std::vector<std::pair<std::string, hx::Variant>> fields;

  hx::Variant Item(const hx::Variant& key) const {
    // Read as a value (as text, say), a record is an error, not empty text.
    if (key.IsMissing()) throw hx::AutomationError(hx::ErrorCode::ArgumentNotOptional);
    if (const std::string* name = key.Get<std::string>()) return Field(*name);
    if (!key.IsNumber()) return {};
    const std::int32_t position = key.ToInt32();
    if (position < 1 || static_cast<std::size_t>(position) > sequence.size()) return {};
    return sequence[static_cast<std::size_t>(position - 1)];
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(sequence.size()); }

  const hx::ClassInfo& Describe() const override {
    using T = RecordObject;
    static const hx::ClassInfo info =
        hx::ClassBuilder<T>("LuaTable", "{5C1E7A52-9B0D-4F36-8A6B-3E2F1D7C4B90}",
                            "{5C1E7A53-9B0D-4F36-8A6B-3E2F1D7C4B90}")
            .Get("Item", &T::Item)
            .Default()
            .Get("Count", &T::Count)
            .Build();
    return info;
  }

 private:
  hx::Variant Field(std::string_view name) const {
    for (const auto& [key, value] : fields) {
      if (key == name) return value;
    }
    for (const auto& [key, value] : fields) {
      if (hx::EqualsIgnoringCase(key, name)) return value;
    }
    return {};
  }
};

// A host module's source as an automation object, so that it passes through late binding.
class RowSourceObject final : public hx::Object, public hx::ListRowSource {
 public:
  explicit RowSourceObject(std::shared_ptr<hx::ListRowSource> source)
      : source_(std::move(source)) {}

  std::vector<std::string> FieldNames() const override { return source_->FieldNames(); }
  std::optional<std::int64_t> RowCount() override { return source_->RowCount(); }
  bool CanSort(std::int32_t field) const override { return source_->CanSort(field); }
  bool HasKeyset(std::optional<std::int32_t> sortField) const override {
    return source_->HasKeyset(sortField);
  }
  void ReadRows(const hx::RowWindow& window, hx::RowSink& sink) override {
    source_->ReadRows(window, sink);
  }

  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info =
        hx::ClassBuilder<RowSourceObject>("RowSource", "{5C1E7A54-9B0D-4F36-8A6B-3E2F1D7C4B90}",
                                          "{5C1E7A55-9B0D-4F36-8A6B-3E2F1D7C4B90}")
            .Build();
    return info;
  }

 private:
  std::shared_ptr<hx::ListRowSource> source_;
};

struct RowSourceBox {
  std::shared_ptr<hx::ListRowSource> source;
};

RowSourceBox* ToBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kRowSourceKey);
  const bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same ? static_cast<RowSourceBox*>(lua_touserdata(L, index)) : nullptr;
}

// The Lua value as a record's value: a number, text or boolean as itself, a table as a record.
// Reads raw (the table is a plain copy); never raises a Lua error.
hx::Variant ValueOf(lua_State* L, int index, PageRun& run, int depth);

hx::ObjectRef RecordOf(lua_State* L, int index, PageRun& run, int depth) {
  if (!lua_checkstack(L, 3)) throw std::bad_alloc();
  index = lua_absindex(L, index);
  auto record = std::make_shared<RecordObject>();
  const lua_Unsigned length = lua_rawlen(L, index);
  record->sequence.reserve(static_cast<std::size_t>(length));
  for (lua_Unsigned i = 1; i <= length; ++i) {
    lua_rawgeti(L, index, static_cast<lua_Integer>(i));
    record->sequence.push_back(ValueOf(L, -1, run, depth + 1));
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      std::size_t size = 0;
      const char* key = lua_tolstring(L, -2, &size);
      run.pendingCharge += size + kValueCharge;
      record->fields.emplace_back(std::string(key, size), ValueOf(L, -1, run, depth + 1));
    }
    lua_pop(L, 1);
  }
  run.pendingCharge += record->sequence.size() * kValueCharge + sizeof(RecordObject);
  return record;
}

hx::Variant ValueOf(lua_State* L, int index, PageRun& run, int depth) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return hx::Variant(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) {
        const lua_Integer n = lua_tointeger(L, index);
        if (n >= std::numeric_limits<std::int32_t>::min() &&
            n <= std::numeric_limits<std::int32_t>::max()) {
          return hx::Variant(static_cast<std::int32_t>(n));
        }
        return hx::Variant(static_cast<double>(n));
      }
      return hx::Variant(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      run.pendingCharge += length;
      return hx::Variant(std::string_view(text, length));
    }
    case LUA_TTABLE:
      if (depth > kMaxDepth) return {};
      return hx::Variant(RecordOf(L, index, run, depth));
    default:
      // A function or another value has no automation form: the record leaves it out.
      return {};
  }
}

// Copies a table into plain tables through its metamethods, so that a data module's tables (filled
// as a page reads them) and a page's own read alike; its tables are copied the same way, and
// tables inside those left out.
constexpr const char kPlainCopy[] = R"lua(
local pairs, type = pairs, type
local function copy(t, depth)
  local plain = {}
  for k, v in pairs(t) do
    if type(v) == "table" then
      if depth < 2 then v = copy(v, depth + 1) else v = nil end
    end
    plain[k] = v
  end
  return plain
end
return function(t) return copy(t, 1) end
)lua";

// Collects the rows of one read into the run's scratch values (the field names first, then the
// texts row after row), which outlive a Lua error: the source may throw, and the row tables are
// made only once it is done.
class ScratchRows final : public hx::RowSink {
 public:
  ScratchRows(std::vector<hx::Variant>& out, std::size_t fieldCount)
      : out_(out), fieldCount_(fieldCount) {}
  void Row(std::span<const std::string_view> texts, std::string_view) override {
    for (std::size_t k = 0; k < fieldCount_; ++k) {
      out_.emplace_back(k < texts.size() ? texts[k] : std::string_view());
    }
  }

 private:
  std::vector<hx::Variant>& out_;
  std::size_t fieldCount_;
};

// Reads the rows from `position` into run.arguments; gives the number of fields.
// stack: unchanged
std::size_t ReadIntoScratch(lua_State* L, hx::ListRowSource& source, lua_Integer position) {
  PageRun& run = RunOf(L);
  std::size_t fieldCount = 0;
  const Failure failure = TryWork(run, [&] {
    run.arguments.clear();
    const std::vector<std::string> names = source.FieldNames();
    fieldCount = names.size();
    for (const std::string& name : names) run.arguments.emplace_back(name);
    std::vector<std::int32_t> fields(fieldCount);
    for (std::size_t k = 0; k < fieldCount; ++k) fields[k] = static_cast<std::int32_t>(k);
    hx::RowWindow window;
    window.fields = fields;
    window.offset = position;
    window.count = kRowsPerRead;
    ScratchRows rows(run.arguments, fieldCount);
    source.ReadRows(window, rows);
  });
  if (failure != Failure::None) {
    run.arguments.clear();
    RaiseFailure(L, failure);
  }
  return fieldCount;
}

// The rows in run.arguments as a sequence of tables keyed by the field names.
// stack: -> rows
void PushScratchRows(lua_State* L, std::size_t fieldCount) {
  PageRun& run = RunOf(L);
  const std::vector<hx::Variant>& values = run.arguments;
  const std::size_t rowCount = fieldCount == 0 ? 0 : values.size() / fieldCount - 1;
  lua_createtable(L, static_cast<int>(rowCount), 0);
  for (std::size_t row = 0; row < rowCount; ++row) {
    lua_createtable(L, 0, static_cast<int>(fieldCount));
    for (std::size_t k = 0; k < fieldCount; ++k) {
      PushVariant(L, values[k]);
      PushVariant(L, values[(row + 1) * fieldCount + k]);
      lua_rawset(L, -3);
    }
    lua_rawseti(L, -2, static_cast<lua_Integer>(row + 1));
  }
  run.arguments.clear();
}

// stack: -> (upvalues: rows, rows handed out, the rows read last, the position of their first)
// -> position, row (nothing after the last)
int NextRow(lua_State* L) {
  const RowSourceBox* box = ToBox(L, lua_upvalueindex(1));
  if (!box || !box->source) return 0;
  const lua_Integer position = lua_tointeger(L, lua_upvalueindex(2));
  luaL_checkstack(L, 6, nullptr);
  const auto buffered = static_cast<lua_Integer>(lua_rawlen(L, lua_upvalueindex(3)));
  if (position >= lua_tointeger(L, lua_upvalueindex(4)) + buffered) {
    PushScratchRows(L, ReadIntoScratch(L, *box->source, position));
    const bool empty = lua_rawlen(L, -1) == 0;
    lua_replace(L, lua_upvalueindex(3));
    lua_pushinteger(L, position);
    lua_replace(L, lua_upvalueindex(4));
    if (empty) return 0;
  }
  lua_pushinteger(L, position + 1);
  lua_replace(L, lua_upvalueindex(2));
  lua_pushinteger(L, position + 1);
  lua_rawgeti(L, lua_upvalueindex(3), position - lua_tointeger(L, lua_upvalueindex(4)) + 1);
  return 2;
}

// pairs(rows): the rows in the source's own order, read a few hundred at a time.
// stack: rows -> iterator, rows, nil
int RowsPairs(lua_State* L) {
  if (!ToBox(L, 1)) return luaL_typeerror(L, 1, "rows");
  lua_settop(L, 1);
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 0);
  lua_newtable(L);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, NextRow, 4);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// #rows: the source's count, nil without one.
// stack: rows -> count
int RowsLength(lua_State* L) {
  RowSourceBox* box = ToBox(L, 1);
  if (!box || !box->source) return luaL_typeerror(L, 1, "rows");
  PageRun& run = RunOf(L);
  std::optional<std::int64_t> count;
  const Failure failure = TryWork(run, [&] { count = box->source->RowCount(); });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (count) {
    lua_pushinteger(L, static_cast<lua_Integer>(*count));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// stack: rows -> (none)
int RowsCollect(lua_State* L) {
  static_cast<RowSourceBox*>(lua_touserdata(L, 1))->~RowSourceBox();
  return 0;
}

// stack: rows -> text
int RowsToString(lua_State* L) {
  lua_pushliteral(L, "rows");
  return 1;
}

}  // namespace

// stack: -> rows
void PushRowSource(lua_State* L, std::shared_ptr<hx::ListRowSource> source) {
  luaL_checkstack(L, 3, nullptr);
  void* memory = lua_newuserdatauv(L, sizeof(RowSourceBox), 0);
  new (memory) RowSourceBox{std::move(source)};
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kRowSourceKey);
  lua_setmetatable(L, -2);
}

// stack: unchanged
std::shared_ptr<hx::ListRowSource> ToRowSource(lua_State* L, int index) {
  const RowSourceBox* box = ToBox(L, index);
  return box ? box->source : nullptr;
}

// stack: unchanged
hx::Variant RowSourceValue(lua_State* L, int index) {
  const RowSourceBox* box = ToBox(L, index);
  if (!box || !box->source) return hx::Variant::Missing();
  return hx::Variant(hx::ObjectRef(std::make_shared<RowSourceObject>(box->source)));
}

// stack: unchanged
hx::Variant TableValue(lua_State* L, int index, PageRun& run) {
  return hx::Variant(RecordOf(L, index, run, 1));
}

// stack: arguments -> arguments (each table replaced by its plain copy)
void CopyTableArguments(lua_State* L, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (lua_type(L, i) != LUA_TTABLE) continue;
    luaL_checkstack(L, 3, nullptr);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kPlainCopyKey);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    lua_replace(L, i);
  }
}

// stack: unchanged
void OpenRowSources(lua_State* L) {
  static const luaL_Reg functions[] = {{"__pairs", RowsPairs},
                                       {"__len", RowsLength},
                                       {"__gc", RowsCollect},
                                       {"__tostring", RowsToString},
                                       {nullptr, nullptr}};
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  lua_pushliteral(L, "locked");
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kRowSourceKey);
  if (luaL_loadbufferx(L, kPlainCopy, sizeof(kPlainCopy) - 1, "=table copy", "t") != LUA_OK) {
    lua_error(L);
  }
  lua_call(L, 0, 1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kPlainCopyKey);
}

}  // namespace hx::scripting
