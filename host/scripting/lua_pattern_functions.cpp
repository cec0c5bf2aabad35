// string.find, match, gmatch and gsub over PatternMatcher, taking and returning what Lua 5.4's
// own take and return. A match never raises inside the matcher: each function raises the
// matcher's error (or the budget's stop) once the matcher has returned.

#include <algorithm>
#include <cstring>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua_patterns.h"

namespace hx::scripting {
namespace {

using Outcome = PatternMatcher::Outcome;

// With none of these a pattern is plain text, and find looks for it as such.
constexpr std::string_view kSpecials = "^$*+?.([%-";
// Bytes compared by a plain search between two looks at the budget.
constexpr std::size_t kPlainCheckBytes = std::size_t{1} << 20;

const PatternLimits& LimitsAt(lua_State* L, int index) {
  return *static_cast<const PatternLimits*>(lua_touserdata(L, index));
}

std::string_view CheckText(lua_State* L, int index) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, index, &length);
  return {text, length};
}

// The 0-based start an `init` argument names: 1-based, from the end when negative, at the start
// when 0 or before it. May lie past the subject's end.
std::size_t StartOffset(lua_State* L, int index, std::size_t length) {
  const lua_Integer position = luaL_optinteger(L, index, 1);
  if (position > 0) return static_cast<std::size_t>(position) - 1;
  if (position == 0 || position < -static_cast<lua_Integer>(length)) return 0;
  return length - static_cast<std::size_t>(-position);
}

[[noreturn]] void RaiseHalt(lua_State* L, const PatternLimits& limits,
                            const PatternMatcher& matcher, Outcome outcome) {
  if (outcome == Outcome::Stopped) limits.raiseStop(L);
  luaL_error(L, "%s", matcher.Error());
  __builtin_unreachable();
}

// Capture `index` of the last match from `start` to `end`: its text, or (for a position capture)
// nothing, with the position pushed. With no captures, capture 0 is the whole match.
bool ReadCapture(lua_State* L, const PatternMatcher& matcher, int index, std::string_view subject,
                 std::size_t start, std::size_t end, std::string_view& text) {
  if (index >= matcher.CaptureCount()) {
    if (index != 0) luaL_error(L, "invalid capture index %%%d", index + 1);
    text = subject.substr(start, end - start);
    return true;
  }
  const PatternCapture& capture = matcher.Capture(index);
  if (capture.length == PatternCapture::kCaptureOpen) luaL_error(L, "unfinished capture");
  if (capture.length == PatternCapture::kCapturePosition) {
    lua_pushinteger(L, static_cast<lua_Integer>(capture.start) + 1);
    return false;
  }
  text = subject.substr(capture.start, static_cast<std::size_t>(capture.length));
  return true;
}

void PushCapture(lua_State* L, const PatternMatcher& matcher, int index, std::string_view subject,
                 std::size_t start, std::size_t end) {
  std::string_view text;
  if (ReadCapture(L, matcher, index, subject, start, end, text)) {
    lua_pushlstring(L, text.data(), text.size());
  }
}

// Every capture of the last match; with none, the whole match when `wholeIfNone`.
int PushCaptures(lua_State* L, const PatternMatcher& matcher, std::string_view subject,
                 std::size_t start, std::size_t end, bool wholeIfNone) {
  const int count = matcher.CaptureCount() == 0 && wholeIfNone ? 1 : matcher.CaptureCount();
  luaL_checkstack(L, count, "too many captures");
  for (int i = 0; i < count; ++i) PushCapture(L, matcher, i, subject, start, end);
  return count;
}

// Where `needle` first is in the subject at or after `from` (npos if nowhere); false when the
// budget stopped the search.
bool FindPlain(std::string_view subject, std::string_view needle, std::size_t from,
               const PatternBudget& budget, std::size_t& at) {
  at = std::string_view::npos;
  if (needle.empty()) {
    at = from;
    return true;
  }
  std::size_t compared = 0;
  while (subject.size() - from >= needle.size()) {
    const std::size_t last = subject.size() - needle.size();
    const void* found = std::memchr(subject.data() + from, needle[0], last - from + 1);
    if (!found) return true;
    from = static_cast<std::size_t>(static_cast<const char*>(found) - subject.data());
    if (std::memcmp(subject.data() + from + 1, needle.data() + 1, needle.size() - 1) == 0) {
      at = from;
      return true;
    }
    ++from;
    compared += needle.size();
    if (compared >= kPlainCheckBytes) {
      compared = 0;
      if (budget.stillRunning && !budget.stillRunning(budget.data)) return false;
    }
  }
  return true;
}

// stack: subject, pattern [, init [, plain]] -> start, end, captures (or fail)
int FindOrMatch(lua_State* L, bool find) {
  const PatternLimits& limits = LimitsAt(L, lua_upvalueindex(1));
  const std::string_view subject = CheckText(L, 1);
  std::string_view pattern = CheckText(L, 2);
  const std::size_t init = StartOffset(L, 3, subject.size());
  if (init > subject.size()) {
    luaL_pushfail(L);
    return 1;
  }
  const PatternBudget budget = limits.budgetOf(L);
  if (find && (lua_toboolean(L, 4) || pattern.find_first_of(kSpecials) == std::string_view::npos)) {
    std::size_t at = 0;
    if (!FindPlain(subject, pattern, init, budget, at)) limits.raiseStop(L);
    if (at == std::string_view::npos) {
      luaL_pushfail(L);
      return 1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(at) + 1);
    lua_pushinteger(L, static_cast<lua_Integer>(at + pattern.size()));
    return 2;
  }
  const bool anchored = !pattern.empty() && pattern[0] == '^';
  if (anchored) pattern.remove_prefix(1);
  PatternMatcher matcher(subject, pattern, budget);
  for (std::size_t start = init;; ++start) {
    const Outcome outcome = matcher.MatchAt(start);
    if (outcome == Outcome::Matched) {
      if (!find) return PushCaptures(L, matcher, subject, start, matcher.End(), true);
      lua_pushinteger(L, static_cast<lua_Integer>(start) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>(matcher.End()));
      return 2 + PushCaptures(L, matcher, subject, start, matcher.End(), false);
    }
    if (outcome != Outcome::NoMatch) RaiseHalt(L, limits, matcher, outcome);
    if (anchored || start >= subject.size()) break;
  }
  luaL_pushfail(L);
  return 1;
}

int Find(lua_State* L) {
  return FindOrMatch(L, true);
}
int Match(lua_State* L) {
  return FindOrMatch(L, false);
}

// gmatch's iterator. Upvalues: limits, subject, pattern, where to look next, where the last match
// ended (-1 before the first). A match ending where the last one did is skipped, so an empty
// match right after a match does not count.
// stack: -> captures (or nothing at the end)
int NextMatch(lua_State* L) {
  const PatternLimits& limits = LimitsAt(L, lua_upvalueindex(1));
  const std::string_view subject = CheckText(L, lua_upvalueindex(2));
  const std::string_view pattern = CheckText(L, lua_upvalueindex(3));
  const auto from = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(4)));
  const lua_Integer last = lua_tointeger(L, lua_upvalueindex(5));
  const PatternBudget budget = limits.budgetOf(L);
  PatternMatcher matcher(subject, pattern, budget);
  for (std::size_t start = from; start <= subject.size(); ++start) {
    const Outcome outcome = matcher.MatchAt(start);
    if (outcome == Outcome::Matched && static_cast<lua_Integer>(matcher.End()) != last) {
      lua_pushinteger(L, static_cast<lua_Integer>(matcher.End()));
      lua_copy(L, -1, lua_upvalueindex(4));
      lua_replace(L, lua_upvalueindex(5));
      return PushCaptures(L, matcher, subject, start, matcher.End(), true);
    }
    if (outcome != Outcome::Matched && outcome != Outcome::NoMatch) {
      RaiseHalt(L, limits, matcher, outcome);
    }
  }
  lua_pushinteger(L, static_cast<lua_Integer>(subject.size()) + 1);
  lua_replace(L, lua_upvalueindex(4));
  return 0;
}

// A '^' is a character here, as in Lua's gmatch: an anchor would stop the iteration.
// stack: subject, pattern [, init] -> iterator
int Iterate(lua_State* L) {
  const std::string_view subject = CheckText(L, 1);
  CheckText(L, 2);
  std::size_t init = StartOffset(L, 3, subject.size());
  if (init > subject.size()) init = subject.size() + 1;
  lua_settop(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(init));
  lua_pushinteger(L, -1);
  lua_pushcclosure(L, NextMatch, 5);
  return 1;
}

// gsub's replacement text: '%0'-'%9' stand for the captures (%0 and, with no captures, %1 for
// the whole match), '%%' for '%'.
void AddTemplate(lua_State* L, luaL_Buffer& buffer, const PatternMatcher& matcher,
                 std::string_view subject, std::size_t start, std::size_t end) {
  std::size_t length = 0;
  const char* text = lua_tolstring(L, 3, &length);
  std::string_view rest(text, length);
  for (;;) {
    const std::size_t percent = rest.find('%');
    luaL_addlstring(&buffer, rest.data(), std::min(percent, rest.size()));
    if (percent == std::string_view::npos) return;
    const char item = percent + 1 < rest.size() ? rest[percent + 1] : '\0';
    rest.remove_prefix(std::min(percent + 2, rest.size()));
    if (item == '%') {
      luaL_addchar(&buffer, '%');
    } else if (item == '0') {
      luaL_addlstring(&buffer, subject.data() + start, end - start);
    } else if (item >= '1' && item <= '9') {
      std::string_view capture;
      if (ReadCapture(L, matcher, item - '1', subject, start, end, capture)) {
        luaL_addlstring(&buffer, capture.data(), capture.size());
      } else {
        luaL_addvalue(&buffer);  // a position
      }
    } else {
      luaL_error(L, "invalid use of '%%' in replacement string");
    }
  }
}

// Adds the replacement of one match; false when it kept the match's own text (a table or a
// function gave false or nil).
bool AddReplacement(lua_State* L, luaL_Buffer& buffer, const PatternMatcher& matcher,
                    std::string_view subject, std::size_t start, std::size_t end, int type) {
  if (type == LUA_TFUNCTION) {
    lua_pushvalue(L, 3);
    const int count = PushCaptures(L, matcher, subject, start, end, true);
    lua_call(L, count, 1);
  } else if (type == LUA_TTABLE) {
    PushCapture(L, matcher, 0, subject, start, end);
    lua_gettable(L, 3);
  } else {
    AddTemplate(L, buffer, matcher, subject, start, end);
    return true;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    luaL_addlstring(&buffer, subject.data() + start, end - start);
    return false;
  }
  if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(&buffer);
  return true;
}

// stack: subject, pattern, replacement [, most] -> result, count
int Substitute(lua_State* L) {
  const PatternLimits& limits = LimitsAt(L, lua_upvalueindex(1));
  const std::string_view subject = CheckText(L, 1);
  std::string_view pattern = CheckText(L, 2);
  const int type = lua_type(L, 3);
  const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(subject.size()) + 1);
  luaL_argexpected(
      L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE,
      3, "string/function/table");
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  const bool anchored = !pattern.empty() && pattern[0] == '^';
  if (anchored) pattern.remove_prefix(1);
  const PatternBudget budget = limits.budgetOf(L);
  PatternMatcher matcher(subject, pattern, budget);
  std::size_t position = 0;
  std::size_t last = std::string_view::npos;
  lua_Integer count = 0;
  bool changed = false;
  while (count < most) {
    const Outcome outcome = matcher.MatchAt(position);
    if (outcome != Outcome::Matched && outcome != Outcome::NoMatch) {
      RaiseHalt(L, limits, matcher, outcome);
    }
    if (outcome == Outcome::Matched && matcher.End() != last) {
      ++count;
      const std::size_t end = matcher.End();
      changed = AddReplacement(L, buffer, matcher, subject, position, end, type) || changed;
      position = last = end;
    } else if (position < subject.size()) {
      luaL_addchar(&buffer, subject[position++]);
    } else {
      break;
    }
    if (anchored) break;
  }
  if (!changed) {
    lua_pushvalue(L, 1);
  } else {
    luaL_addlstring(&buffer, subject.data() + position, subject.size() - position);
    luaL_pushresult(&buffer);
  }
  lua_pushinteger(L, count);
  return 2;
}

}  // namespace

void SetPatternFunctions(lua_State* L, const PatternLimits& limits) {
  static const luaL_Reg functions[] = {{"find", Find},
                                       {"match", Match},
                                       {"gmatch", Iterate},
                                       {"gsub", Substitute},
                                       {nullptr, nullptr}};
  lua_pushlightuserdata(L, const_cast<PatternLimits*>(&limits));
  luaL_setfuncs(L, functions, 1);
}

}  // namespace hx::scripting
