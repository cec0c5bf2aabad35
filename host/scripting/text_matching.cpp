// Text matching for pages: Lua's patterns in string.find, match, gmatch and gsub through the
// matcher of lua_patterns.h, which stops at the page's time limit and charges its stack to the
// page's memory, and regular expressions through RE2, whose matching time is linear in the
// subject, as the `regex` table.

#include <re2/re2.h>

#include <algorithm>
#include <list>
#include <memory>
#include <new>
#include <string_view>

#include "lua_patterns.h"
#include "page_limits.h"
#include "run_state.h"

namespace hx::scripting {
namespace {

// RE2's budget for one compiled expression; a larger one fails to compile with its error.
constexpr std::int64_t kRegexMemory = std::int64_t{2} << 20;

// Compiled expressions are kept per page (by kind and text, OpenPatternCaches) up to this many of
// each kind; a compile is charged to the page's memory, a reuse is free.
constexpr int kCachedPatterns = 64;
constexpr std::size_t kLiteralCharge = 1024;
constexpr std::size_t kRegexCharge = 16 * 1024;

const char kRegexKey = 0;
const char kLiteralCache = 0;
const char kRegexCache = 0;

// A compiled expression, owned by the thread's home (LuaHome::owned) and let go of by the box's
// finalizer.
struct RegexBox {
  re2::RE2* re = nullptr;
  std::list<std::shared_ptr<void>>::iterator owner;  // in LuaHome::owned, once `re` is set
};

LuaHome& HomeOf(lua_State* L) {
  void* home = nullptr;
  lua_getallocf(L, &home);
  return *static_cast<LuaHome*>(home);
}

int CollectRegex(lua_State* L) {
  auto* box = static_cast<RegexBox*>(lua_touserdata(L, 1));
  if (box->re) HomeOf(L).owned.erase(box->owner);
  box->~RegexBox();
  return 0;
}

void NewCache(lua_State* L, const void* key) {
  lua_createtable(L, 0, kCachedPatterns);
  lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

// RE2's reason names the refused part of the pattern, which may hold a NUL: pushed whole, not
// through "%s".
[[noreturn]] void RaiseRegexError(lua_State* L, const std::string& reason) {
  luaL_where(L, 1);
  lua_pushliteral(L, "regular expression: ");
  lua_pushlstring(L, reason.data(), reason.size());
  lua_concat(L, 3);
  lua_error(L);
  __builtin_unreachable();
}

// The compiled pattern as a userdata pushed on the stack (so Lua owns it through any error).
re2::RE2& Compile(lua_State* L, std::string_view pattern, bool literal) {
  const void* cacheKey = literal ? &kLiteralCache : &kRegexCache;
  luaL_checkstack(L, 4, nullptr);
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, cacheKey) != LUA_TTABLE) {  // the page's first
    lua_pop(L, 1);
    NewCache(L, cacheKey);
    lua_rawgetp(L, LUA_REGISTRYINDEX, cacheKey);
  }
  lua_pushlstring(L, pattern.data(), pattern.size());
  if (lua_rawget(L, -2) == LUA_TUSERDATA) {
    lua_remove(L, -2);
    return *static_cast<RegexBox*>(lua_touserdata(L, -1))->re;
  }
  lua_pop(L, 1);
  Charge(L, pattern.size() + (literal ? kLiteralCharge : kRegexCharge));
  auto* box = new (lua_newuserdatauv(L, sizeof(RegexBox), 0)) RegexBox;
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kRegexKey);
  lua_setmetatable(L, -2);
  PageRun& run = RunOf(L);
  bool ok = true;
  const Failure failure = TryWork(run, [&] {
    re2::RE2::Options options;
    options.set_log_errors(false);
    options.set_literal(literal);
    options.set_max_mem(kRegexMemory);
    auto re = std::make_shared<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    LuaHome& home = HomeOf(L);
    box->owner = home.owned.insert(home.owned.end(), re);
    box->re = re.get();
    ok = box->re->ok();
    if (!ok) run.text = box->re->error();
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (!ok) RaiseRegexError(L, run.text);
  int& cached = literal ? run.cachedLiterals : run.cachedRegexes;
  if (++cached > kCachedPatterns) {  // full: start a new cache
    cached = 1;
    NewCache(L, cacheKey);
    lua_rawgetp(L, LUA_REGISTRYINDEX, cacheKey);
    lua_replace(L, -3);
  }
  lua_pushlstring(L, pattern.data(), pattern.size());
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
  return *box->re;
}

// Room for the whole match and every group, owned by Lua.
re2::StringPiece* Groups(lua_State* L, const re2::RE2& re) {
  const int count = re.NumberOfCapturingGroups() + 1;
  auto* groups = static_cast<re2::StringPiece*>(
      lua_newuserdatauv(L, sizeof(re2::StringPiece) * static_cast<std::size_t>(count), 0));
  for (int i = 0; i < count; ++i) new (groups + i) re2::StringPiece();
  return groups;
}

std::string_view Subject(lua_State* L, int index) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, index, &length);
  return {text, length};
}

// Lua's rule for a start position: negative counts from the end; 0-based result.
std::size_t StartPosition(lua_State* L, int index, std::size_t length) {
  const lua_Integer init = luaL_optinteger(L, index, 1);
  if (init > 0) return static_cast<std::size_t>(init - 1);
  if (init == 0 || static_cast<std::size_t>(-init) > length) return 0;
  return length - static_cast<std::size_t>(-init);
}

void PushGroup(lua_State* L, const re2::StringPiece& group) {
  if (group.data()) {
    lua_pushlstring(L, group.data(), group.size());
  } else {
    lua_pushnil(L);
  }
}

// The captures, or the whole match when there are none.
int PushCaptures(lua_State* L, const re2::RE2& re, const re2::StringPiece* groups) {
  const int count = re.NumberOfCapturingGroups();
  if (count == 0) {
    PushGroup(L, groups[0]);
    return 1;
  }
  luaL_checkstack(L, count, "too many captures");
  for (int i = 1; i <= count; ++i) PushGroup(L, groups[i]);
  return count;
}

int Find(lua_State* L, bool literal, bool findPositions) {
  const std::string_view subject = Subject(L, 1);
  const std::string_view pattern = Subject(L, 2);
  const std::size_t start = StartPosition(L, 3, subject.size());
  re2::RE2& re = Compile(L, pattern, literal);
  re2::StringPiece* groups = Groups(L, re);
  const int count = re.NumberOfCapturingGroups() + 1;
  if (start > subject.size() || !re.Match(re2::StringPiece(subject.data(), subject.size()), start,
                                          subject.size(), re2::RE2::UNANCHORED, groups, count)) {
    lua_pushnil(L);
    return 1;
  }
  if (!findPositions) return PushCaptures(L, re, groups);
  const auto first = static_cast<lua_Integer>(groups[0].data() - subject.data());
  lua_pushinteger(L, first + 1);
  lua_pushinteger(L, first + static_cast<lua_Integer>(groups[0].size()));
  if (count == 1) return 2;
  return 2 + PushCaptures(L, re, groups);
}

// Upvalues: subject, regex box, groups, position, end of the last match (-1 for none).
int NextMatch(lua_State* L) {
  const std::string_view subject = Subject(L, lua_upvalueindex(1));
  const re2::RE2& re = *static_cast<RegexBox*>(lua_touserdata(L, lua_upvalueindex(2)))->re;
  auto* groups = static_cast<re2::StringPiece*>(lua_touserdata(L, lua_upvalueindex(3)));
  auto position = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(4)));
  const lua_Integer last = lua_tointeger(L, lua_upvalueindex(5));
  const int count = re.NumberOfCapturingGroups() + 1;
  while (position <= subject.size() &&
         re.Match(re2::StringPiece(subject.data(), subject.size()), position, subject.size(),
                  re2::RE2::UNANCHORED, groups, count)) {
    const auto start = static_cast<std::size_t>(groups[0].data() - subject.data());
    const std::size_t end = start + groups[0].size();
    // An empty match where the previous one ended does not count (as Lua's gmatch).
    if (static_cast<lua_Integer>(end) == last) {
      position = start + 1;
      continue;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(end));
    lua_pushvalue(L, -1);
    lua_replace(L, lua_upvalueindex(4));
    lua_replace(L, lua_upvalueindex(5));
    return PushCaptures(L, re, groups);
  }
  lua_pushinteger(L, static_cast<lua_Integer>(subject.size()) + 1);
  lua_replace(L, lua_upvalueindex(4));
  return 0;
}

int IterateChecked(lua_State* L, bool literal) {
  const std::string_view subject = Subject(L, 1);
  const std::size_t start = StartPosition(L, 3, subject.size());
  lua_settop(L, 2);
  re2::RE2& re = Compile(L, Subject(L, 2), literal);
  Groups(L, re);
  lua_pushinteger(L, static_cast<lua_Integer>(std::min(start, subject.size() + 1)));
  lua_pushinteger(L, -1);
  lua_rotate(L, 2, -1);  // drop the pattern: subject, box, groups, position, last
  lua_pop(L, 1);
  lua_pushcclosure(L, NextMatch, 5);
  return 1;
}

void AddReplacement(lua_State* L, luaL_Buffer& buffer, const re2::RE2& re,
                    const re2::StringPiece* groups, int replacement) {
  const int captures = re.NumberOfCapturingGroups();
  const re2::StringPiece& whole = groups[0];
  switch (lua_type(L, replacement)) {
    case LUA_TFUNCTION: {
      lua_pushvalue(L, replacement);
      const int n = PushCaptures(L, re, groups);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      PushGroup(L, captures == 0 ? whole : groups[1]);
      lua_gettable(L, replacement);
      break;
    default: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, replacement, &length);
      for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
          luaL_addchar(&buffer, text[i]);
          continue;
        }
        ++i;
        if (i < length && text[i] == '%') {
          luaL_addchar(&buffer, '%');
        } else if (i < length && text[i] >= '0' && text[i] <= '9') {
          const int index = text[i] - '0';
          if (index == 0 || (index == 1 && captures == 0)) {
            luaL_addlstring(&buffer, whole.data(), whole.size());
          } else if (index > captures) {
            luaL_error(L, "invalid capture index %%%d in replacement string", index);
          } else if (groups[index].data()) {
            luaL_addlstring(&buffer, groups[index].data(), groups[index].size());
          }
        } else {
          luaL_error(L, "invalid use of '%%' in replacement string");
        }
      }
      return;
    }
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    luaL_addlstring(&buffer, whole.data(), whole.size());
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  } else {
    luaL_addvalue(&buffer);
  }
}

int Substitute(lua_State* L, bool literal) {
  const std::string_view subject = Subject(L, 1);
  const std::string_view pattern = Subject(L, 2);
  const int type = lua_type(L, 3);
  luaL_argexpected(
      L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE,
      3, "string/function/table");
  const lua_Integer most = luaL_optinteger(L, 4, LUA_MAXINTEGER);
  lua_settop(L, 3);
  re2::RE2& re = Compile(L, pattern, literal);
  re2::StringPiece* groups = Groups(L, re);
  const int count = re.NumberOfCapturingGroups() + 1;
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  std::size_t position = 0;
  std::size_t last = std::string_view::npos;
  lua_Integer replaced = 0;
  while (replaced < most && position <= subject.size() &&
         re.Match(re2::StringPiece(subject.data(), subject.size()), position, subject.size(),
                  re2::RE2::UNANCHORED, groups, count)) {
    const auto start = static_cast<std::size_t>(groups[0].data() - subject.data());
    const std::size_t end = start + groups[0].size();
    luaL_addlstring(&buffer, subject.data() + position, start - position);
    position = start;
    if (end == last) {  // an empty match right after the previous one: skip a character
      if (position >= subject.size()) break;
      luaL_addchar(&buffer, subject[position]);
      ++position;
      continue;
    }
    ++replaced;
    AddReplacement(L, buffer, re, groups, 3);
    position = last = end;
  }
  if (position < subject.size()) {
    luaL_addlstring(&buffer, subject.data() + position, subject.size() - position);
  }
  luaL_pushresult(&buffer);
  lua_pushinteger(L, replaced);
  return 2;
}

int RegexFind(lua_State* L) {
  return Find(L, false, true);
}
int RegexMatch(lua_State* L) {
  return Find(L, false, false);
}
int RegexIterate(lua_State* L) {
  return IterateChecked(L, false);
}
int RegexSubstitute(lua_State* L) {
  return Substitute(L, false);
}

// The page's budget for a pattern match: its time limit and its memory.
bool PageStillRunning(void* run) {
  return !StopIfTimeIsUp(*static_cast<PageRun*>(run));
}
bool ChargePage(void* run, std::size_t bytes) {
  return TryCharge(*static_cast<PageRun*>(run), bytes);
}
void ReleaseCharge(void* run, std::size_t bytes) {
  std::size_t& charged = static_cast<PageRun*>(run)->chargedBytes;
  charged -= std::min(bytes, charged);
}
PatternBudget PageBudget(lua_State* L) {
  return {&RunOf(L), PageStillRunning, ChargePage, ReleaseCharge};
}
void RaisePageStop(lua_State* L) {
  luaL_error(L, "%s", StopPage(L, Stop::Time));
}

const PatternLimits kPageLimits{PageBudget, RaisePageStop};

}  // namespace

void OpenTextMatching(lua_State* L) {
  lua_newtable(L);
  lua_pushcfunction(L, CollectRegex);
  lua_setfield(L, -2, "__gc");
  lua_pushliteral(L, "locked");
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kRegexKey);

  lua_getglobal(L, LUA_STRLIBNAME);
  SetPatternFunctions(L, kPageLimits);
  lua_pop(L, 1);

  static const luaL_Reg regex[] = {{"find", RegexFind},
                                   {"match", RegexMatch},
                                   {"gmatch", RegexIterate},
                                   {"gsub", RegexSubstitute},
                                   {nullptr, nullptr}};
  luaL_newlib(L, regex);
  lua_setglobal(L, "regex");
}

void OpenPatternCaches(lua_State* L) {
  // Made on the page's first pattern: most pages match none.
  for (const void* key : {&kLiteralCache, &kRegexCache}) {
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
  }
  PageRun& run = RunOf(L);
  run.cachedLiterals = 0;
  run.cachedRegexes = 0;
}

}  // namespace hx::scripting
