// Automation objects in Lua, through late binding. An object is a userdata holding a counted
// reference; reading a member by name gives a property's value or a method bound to the object,
// writing one stores by value or, for an object where the member takes one, by reference, and
// calling the object reaches its default member.

#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "run_state.h"

namespace hx::scripting {
namespace {

// Charged for every object the page makes through a call: a control's element costs about this
// much outside Lua's allocator.
constexpr std::size_t kObjectCharge = 512;

// The named values `Nothing` (a reference to no object) and `Empty` (no value).
const char kNothing = 0;
const char kEmpty = 0;
// Registry keys of the two metatables.
const char kObjectKey = 0;
const char kErrorKey = 0;

struct ObjectBox {
  hx::ObjectRef ref;
  // The page stored an object in one of its members: its Tag may close a cycle.
  bool holdsObject = false;
};

// Lets go of the box's object. A Tag can hold its own object or one that holds it back, a cycle
// that outlives the page; the page made it, so the page's end breaks it. Raises no Lua error.
void LetGo(ObjectBox& box) noexcept {
  if (box.ref && box.holdsObject) {
    if (const hx::MemberInfo* tag = box.ref->Describe().Find("Tag", hx::InvokeKind::Let)) {
      const hx::Variant empty;
      try {
        tag->call(*box.ref, std::span(&empty, 1));
      } catch (...) {
        // Nothing to tell anyone: the page is over.
      }
    }
  }
  box.ref.reset();
}

// An automation error's texts are its user values, Lua strings: they count against the page's
// memory like any other, and go with the value without a finalizer (which Lua may skip).
struct ErrorBox {
  std::int32_t number = 0;
};
constexpr int kDescription = 1;
constexpr int kWhere = 2;  // "page.lua:12: "

// stack: unchanged
bool HasMetatable(lua_State* L, int index, const void* metatable) {
  if (!lua_getmetatable(L, index)) return false;
  const bool same = lua_topointer(L, -1) == metatable;
  lua_pop(L, 1);
  return same;
}

ObjectBox* ToObject(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA ||
      !HasMetatable(L, index, RunOf(L).home->objectMetatable)) {
    return nullptr;
  }
  // A userdata of an earlier page holds no object any more.
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
  return box->ref ? box : nullptr;
}

ObjectBox& CheckObject(lua_State* L, int index) {
  ObjectBox* box = ToObject(L, index);
  if (!box) luaL_typeerror(L, index, "automation object");
  return *box;
}

bool IsObjectValue(lua_State* L, int index) {
  return ToObject(L, index) ||
         (lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == &kNothing);
}

// The Lua value as an automation value. Reads only; never raises a Lua error (the stack slot
// for lua_getmetatable is reserved by the caller). Text bytes are charged after the call.
hx::Variant ToVariant(lua_State* L, int index, PageRun& run, bool nilIsEmpty) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return nilIsEmpty ? hx::Variant() : hx::Variant::Missing();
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
    case LUA_TLIGHTUSERDATA:
      if (lua_touserdata(L, index) == &kNothing) return hx::Variant(hx::ObjectRef());
      if (lua_touserdata(L, index) == &kEmpty) return hx::Variant();
      break;
    case LUA_TUSERDATA:
      if (ObjectBox* box = ToObject(L, index)) return hx::Variant(box->ref);
      break;
    default:
      break;
  }
  throw hx::AutomationError(hx::ErrorCode::TypeMismatch,
                            std::string("a Lua ") + lua_typename(L, lua_type(L, index)) +
                                " cannot be passed to an automation object");
}

// What a member name means on a class. A class's members are found by a scan that ignores letter
// case, so a page finds each name once per class and keeps what it found.
struct Members {
  const hx::MemberInfo* get = nullptr;
  const hx::MemberInfo* method = nullptr;
  const hx::MemberInfo* let = nullptr;
  const hx::MemberInfo* set = nullptr;
};

// Names a class's cache keeps. The cache outlives the page, and a page may use any number of
// names (made up, or in every letter case); the names past these are looked up each time.
constexpr lua_Integer kCachedNames = 256;

// The members the name at `nameIndex` (a string) stands for on the class, kept in the thread's
// cache, which the state keeps until it closes (the classes of loaded libraries never change).
// stack: unchanged
Members MembersOf(lua_State* L, const hx::ClassInfo& info, int nameIndex) {
  luaL_checkstack(L, 4, nullptr);
  lua_rawgeti(L, LUA_REGISTRYINDEX, RunOf(L).home->membersRef);
  if (lua_rawgetp(L, -1, &info) == LUA_TNIL) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, &info);
  }
  lua_pushvalue(L, nameIndex);
  if (lua_rawget(L, -2) == LUA_TUSERDATA) {
    const Members found = *static_cast<const Members*>(lua_touserdata(L, -1));
    lua_pop(L, 3);
    return found;
  }
  lua_pop(L, 1);
  std::size_t length = 0;
  const char* text = lua_tolstring(L, nameIndex, &length);
  const std::string_view name(text, length);
  const Members members{info.Find(name, hx::InvokeKind::Get),
                        info.Find(name, hx::InvokeKind::Method),
                        info.Find(name, hx::InvokeKind::Let), info.Find(name, hx::InvokeKind::Set)};
  // The count of names kept is the table's entry 0.
  lua_rawgeti(L, -1, 0);
  const lua_Integer cached = lua_tointeger(L, -1);
  lua_pop(L, 1);
  if (cached < kCachedNames) {
    *static_cast<Members*>(lua_newuserdatauv(L, sizeof(Members), 0)) = members;
    lua_pushvalue(L, nameIndex);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pushinteger(L, cached + 1);
    lua_rawseti(L, -2, 0);
  }
  lua_pop(L, 2);
  return members;
}

// Calls the member with the values from `first` to the top as arguments and pushes the result.
// `resolved`, when given, is the member the name finds for that kind (as hx::Invoke would).
// stack: arguments -> arguments, result
int CallMember(lua_State* L, hx::Object& object, std::string_view member, hx::InvokeKind kind,
               int first, const hx::MemberInfo* resolved = nullptr) {
  PageRun& run = RunOf(L);
  int top = lua_gettop(L);
  const bool assigning = kind == hx::InvokeKind::Let || kind == hx::InvokeKind::Set;
  // Optional arguments left out at the end are the same as arguments not written.
  while (!assigning && top >= first && lua_isnil(L, top)) --top;
  luaL_checkstack(L, 4, nullptr);
  run.pendingCharge = 0;
  const Failure failure = TryWork(run, [&] {
    run.arguments.clear();
    const std::size_t lentBefore = run.lentTables.size();
    for (int i = first; i <= top; ++i) {
      // A table goes to a method as a tree source (tree:Populate), lent for the call.
      if (kind == hx::InvokeKind::Method && lua_type(L, i) == LUA_TTABLE) {
        run.arguments.push_back(LendTable(L, i, run));
      } else {
        run.arguments.push_back(ToVariant(L, i, run, assigning));
      }
    }
    // A lent table's functions may call members themselves, which reuse the scratch slots.
    const std::vector<hx::Variant> arguments = std::move(run.arguments);
    run.arguments.clear();
    struct EndLent {
      PageRun& run;
      std::size_t from;
      ~EndLent() { EndLentTables(run, from); }
    } endLent{run, lentBefore};
    hx::Variant result;
    if (!resolved) {
      result = hx::Invoke(object, member, kind, arguments);
    } else if (arguments.size() > resolved->arity) {
      throw hx::AutomationError(hx::ErrorCode::WrongArgumentCount);
    } else {
      result = resolved->call(object, arguments);
    }
    run.result = std::move(result);
  });
  Charge(L, run.pendingCharge);
  if (failure != Failure::None) RaiseFailure(L, failure);
  PushVariant(L, run.result);
  run.result = hx::Variant();
  return 1;
}

// A method read from an object: the object is bound, and a first argument that is the object
// itself (a call written obj:Method()) is dropped.
// stack: [object,] arguments -> result
int BoundMember(lua_State* L) {
  ObjectBox& box = CheckObject(L, lua_upvalueindex(1));
  const auto& member = *static_cast<const hx::MemberInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  const int first = lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
  return CallMember(L, *box.ref, member.name, member.kind, first, &member);
}

std::string_view MemberName(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) luaL_error(L, "automation members are named by text");
  std::size_t length = 0;
  const char* name = lua_tolstring(L, index, &length);
  return {name, length};
}

// A property whose getter takes no arguments gives its value; a method, or a property whose
// getter takes any (even optional ones, as Item's), gives a function bound to the object, made
// once per object and name: x.Item(1) then reads like x(1), and x.Item() is the get without
// arguments.
// stack: object, name -> value
int ObjectIndex(lua_State* L) {
  ObjectBox& box = CheckObject(L, 1);
  const std::string_view name = MemberName(L, 2);
  const Members members = MembersOf(L, box.ref->Describe(), 2);
  const hx::MemberInfo* get = members.get;
  if (get && get->arity == 0) return CallMember(L, *box.ref, name, hx::InvokeKind::Get, 3, get);
  const hx::MemberInfo* method = get ? get : members.method;
  // Neither: the read itself reports the unknown member.
  if (!method) return CallMember(L, *box.ref, name, hx::InvokeKind::Get, 3);
  luaL_checkstack(L, 4, nullptr);
  if (lua_getiuservalue(L, 1, 1) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setiuservalue(L, 1, 1);
  }
  lua_pushvalue(L, 2);
  if (lua_rawget(L, -2) == LUA_TFUNCTION) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 1);
  lua_pushlightuserdata(L, const_cast<hx::MemberInfo*>(method));
  lua_pushcclosure(L, BoundMember, 2);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  return 1;
}

// stack: object, name, value -> (none)
int ObjectNewIndex(lua_State* L) {
  ObjectBox& box = CheckObject(L, 1);
  const std::string_view name = MemberName(L, 2);
  const Members members = MembersOf(L, box.ref->Describe(), 2);
  const bool byReference = IsObjectValue(L, 3) && members.set != nullptr;
  if (ToObject(L, 3)) box.holdsObject = true;
  CallMember(L, *box.ref, name, byReference ? hx::InvokeKind::Set : hx::InvokeKind::Let, 3,
             byReference ? members.set : members.let);
  return 0;
}

// stack: object, arguments -> result
int ObjectCall(lua_State* L) {
  ObjectBox& box = CheckObject(L, 1);
  return CallMember(L, *box.ref, "", hx::InvokeKind::Get, 2);
}

// stack: a, b -> equal
int ObjectEquals(lua_State* L) {
  const ObjectBox* a = ToObject(L, 1);
  const ObjectBox* b = ToObject(L, 2);
  lua_pushboolean(L, a && b && a->ref == b->ref);
  return 1;
}

// The default member's text; an object without one shows its class name.
// stack: object -> text
int ObjectToString(lua_State* L) {
  ObjectBox& box = CheckObject(L, 1);
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] { run.text = hx::InvokeDefault(*box.ref).ToText(); });
  if (failure == Failure::Memory) RaiseFailure(L, failure);
  if (failure != Failure::None) {
    lua_pushfstring(L, "%s object", box.ref->Describe().name.c_str());
    return 1;
  }
  lua_pushlstring(L, run.text.data(), run.text.size());
  return 1;
}

// A box that still holds its object here belongs to a page a limit stopped: its state is closing.
// stack: object -> (none)
int ObjectCollect(lua_State* L) {
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
  LetGo(*box);
  box->~ObjectBox();
  return 0;
}

// stack: -> element (none after the last)
int EachNext(lua_State* L) {
  ObjectBox& box = CheckObject(L, lua_upvalueindex(1));
  auto& enumerator = static_cast<hx::Enumerator&>(*box.ref);
  PageRun& run = RunOf(L);
  bool more = false;
  const Failure failure = TryWork(run, [&] {
    if (auto next = enumerator.Next()) {
      run.result = std::move(*next);
      more = true;
    }
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (!more) return 0;
  PushVariant(L, run.result);
  run.result = hx::Variant();
  return 1;
}

// each(collection): the elements one after another, through the collection's NewEnum.
// stack: collection -> iterator
int Each(lua_State* L) {
  ObjectBox& collection = CheckObject(L, 1);
  lua_settop(L, 1);
  CallMember(L, *collection.ref, "NewEnum", hx::InvokeKind::Method, 2);
  ObjectBox* made = ToObject(L, -1);
  if (!made || !dynamic_cast<hx::Enumerator*>(made->ref.get())) {
    RaiseAutomationError(L, hx::ErrorNumber(hx::ErrorCode::TypeMismatch),
                         "NewEnum did not return an enumerator");
  }
  lua_pushcclosure(L, EachNext, 1);
  return 1;
}

// stack: error, key -> value
int ErrorIndex(lua_State* L) {
  const auto& box = *static_cast<ErrorBox*>(lua_touserdata(L, 1));
  std::size_t length = 0;
  const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
  const std::string_view key = text ? std::string_view(text, length) : std::string_view();
  if (key == "number") {
    lua_pushinteger(L, box.number);
  } else if (key == "description") {
    lua_getiuservalue(L, 1, kDescription);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Pushed whole: a description may hold a NUL (a name the page gave), where "%s" would end.
// stack: error -> text
int ErrorToString(lua_State* L) {
  const auto& box = *static_cast<ErrorBox*>(lua_touserdata(L, 1));
  lua_getiuservalue(L, 1, kWhere);
  lua_pushfstring(L, "Error %d: ", static_cast<int>(box.number));
  lua_getiuservalue(L, 1, kDescription);
  lua_concat(L, 3);
  return 1;
}

// stack: unchanged (the metatable goes to the registry at key)
const void* NewMetatable(lua_State* L, const void* key, const luaL_Reg* functions) {
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  // getmetatable gives this text instead of the table, and setmetatable refuses to change it.
  lua_pushliteral(L, "locked");
  lua_setfield(L, -2, "__metatable");
  const void* pointer = lua_topointer(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, key);
  return pointer;
}

}  // namespace

// stack: -> value
void PushVariant(lua_State* L, const hx::Variant& value) {
  switch (value.Type()) {
    case hx::VarType::Empty:
      lua_pushlightuserdata(L, const_cast<char*>(&kEmpty));
      return;
    case hx::VarType::Missing:
    case hx::VarType::Null:
      lua_pushnil(L);
      return;
    case hx::VarType::Int:
      lua_pushinteger(L, *value.Get<std::int32_t>());
      return;
    case hx::VarType::Double:
      lua_pushnumber(L, *value.Get<double>());
      return;
    case hx::VarType::Bool:
      lua_pushboolean(L, *value.Get<bool>());
      return;
    case hx::VarType::Text: {
      const std::string& text = *value.Get<std::string>();
      lua_pushlstring(L, text.data(), text.size());
      return;
    }
    case hx::VarType::Date: {
      PageRun& run = RunOf(L);
      const Failure failure = TryWork(run, [&] { run.text = value.ToText(); });
      if (failure != Failure::None) RaiseFailure(L, failure);
      lua_pushlstring(L, run.text.data(), run.text.size());
      return;
    }
    case hx::VarType::Object:
      break;
  }
  const hx::ObjectRef& object = *value.Get<hx::ObjectRef>();
  if (!object) {
    lua_pushlightuserdata(L, const_cast<char*>(&kNothing));
    return;
  }
  // One userdata per object for the whole page: the object is charged for once, and reading the
  // same object again (tv.Nodes in a loop) makes nothing new.
  luaL_checkstack(L, 4, nullptr);
  PageRun& run = RunOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, run.objectsRef);
  if (lua_rawgetp(L, -1, object.get()) != LUA_TNIL) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  Charge(L, kObjectCharge);
  void* memory = lua_newuserdatauv(L, sizeof(ObjectBox), 1);
  new (memory) ObjectBox{object};
  lua_rawgeti(L, LUA_REGISTRYINDEX, run.home->objectMetatableRef);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, object.get());
  lua_remove(L, -2);
}

// stack: -> error (raised)
void RaiseAutomationError(lua_State* L, std::int32_t number, std::string_view text) {
  luaL_checkstack(L, 4, nullptr);
  new (lua_newuserdatauv(L, sizeof(ErrorBox), 2)) ErrorBox{number};
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kErrorKey);
  lua_setmetatable(L, -2);
  lua_pushlstring(L, text.data(), text.size());
  lua_setiuservalue(L, -2, kDescription);
  luaL_where(L, 1);
  lua_setiuservalue(L, -2, kWhere);
  lua_error(L);
  __builtin_unreachable();
}

// stack: unchanged
bool ReadAutomationError(lua_State* L, int index, std::int32_t& number, std::string& description,
                         std::string& where) {
  if (lua_type(L, index) != LUA_TUSERDATA ||
      !HasMetatable(L, index, RunOf(L).home->errorMetatable)) {
    return false;
  }
  index = lua_absindex(L, index);
  number = static_cast<const ErrorBox*>(lua_touserdata(L, index))->number;
  description.clear();
  where.clear();
  if (!lua_checkstack(L, 1)) return true;
  const auto read = [&](int slot, std::string& text) {
    if (lua_getiuservalue(L, index, slot) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* value = lua_tolstring(L, -1, &length);
      text.assign(value, length);
    }
    lua_pop(L, 1);
  };
  read(kDescription, description);
  read(kWhere, where);
  return true;
}

// stack: unchanged (the globals Nothing, Empty and each set)
void OpenBinding(lua_State* L) {
  static const luaL_Reg objectFunctions[] = {
      {"__index", ObjectIndex}, {"__newindex", ObjectNewIndex}, {"__call", ObjectCall},
      {"__eq", ObjectEquals},   {"__tostring", ObjectToString}, {"__gc", ObjectCollect},
      {nullptr, nullptr}};
  static const luaL_Reg errorFunctions[] = {
      {"__index", ErrorIndex}, {"__tostring", ErrorToString}, {nullptr, nullptr}};
  LuaHome& home = *RunOf(L).home;
  home.objectMetatable = NewMetatable(L, &kObjectKey, objectFunctions);
  home.errorMetatable = NewMetatable(L, &kErrorKey, errorFunctions);
  // Kept at integer keys of the registry, which are read from its array part.
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectKey);
  home.objectMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  home.membersRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, const_cast<char*>(&kNothing));
  lua_setglobal(L, "Nothing");
  lua_pushlightuserdata(L, const_cast<char*>(&kEmpty));
  lua_setglobal(L, "Empty");
  lua_pushcfunction(L, Each);
  lua_setglobal(L, "each");
}

// stack: unchanged
void OpenPageObjects(lua_State* L) {
  lua_newtable(L);
  RunOf(L).objectsRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

// stack: unchanged
void ReleasePageObjects(lua_State* L) {
  PageRun& run = RunOf(L);
  if (run.objectsRef == LUA_NOREF) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, run.objectsRef);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    LetGo(*static_cast<ObjectBox*>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  luaL_unref(L, LUA_REGISTRYINDEX, run.objectsRef);
  run.objectsRef = LUA_NOREF;
}

}  // namespace hx::scripting
