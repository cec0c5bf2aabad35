// fuzz-libs: hx_scripting PkgConfig::LUA
// The page's pattern matcher against Lua's own string library: the input's bytes make a subject,
// a pattern, a start and a replacement, and string.find, match, gmatch and gsub give in a state
// whose functions are the matcher's what they give in a plain Lua state: the same values, or the
// same error text. Any difference aborts.
//
// Input: a byte of the start (-8 to 7), a byte choosing the replacement's kind, then the
// pattern, the subject and the replacement text, each a length byte (low 5 bits) and its bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "fuzz_input.h"
#include "lua_patterns.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

hx::scripting::PatternBudget NoBudget(lua_State*) {
  return {};
}
void RaiseStopped(lua_State* L) {
  luaL_error(L, "stopped");
}
const hx::scripting::PatternLimits kUnlimited{NoBudget, RaiseStopped};

// Runs each call protected and shows its results: the values with their types, or the error.
constexpr const char* kHarness = R"(
local function show(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[i] = math.type(v) == 'integer' and ('i' .. v) or type(v) .. ':' .. tostring(v)
  end
  return table.concat(parts, '|')
end
local function replace(...)
  local first = ...
  if first == 'a' then return false end
  if first == 'b' then return 7 end
  return '<' .. table.concat({...}, ',') .. '>'
end
local replacements = {a = 'A', b = false, ['1'] = 1}
return function(subject, pattern, init, kind, text)
  local results = {}
  results[1] = show(pcall(string.find, subject, pattern, init))
  results[2] = show(pcall(string.find, subject, pattern, init, true))
  results[3] = show(pcall(string.match, subject, pattern, init))
  results[4] = show(pcall(function()
    local rows = {}
    for a, b, c in string.gmatch(subject, pattern, init) do
      rows[#rows + 1] = show(a, b, c)
      if #rows > 64 then break end
    end
    return table.concat(rows, ';')
  end))
  local replacement = ({text, replacements, replace, false})[kind % 4 + 1]
  results[5] = show(pcall(string.gsub, subject, pattern, replacement))
  results[6] = show(pcall(string.gsub, subject, pattern, replacement, init))
  return table.concat(results, '\n')
end
)";

class Harness {
 public:
  explicit Harness(bool ours) : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (ours) {
      lua_getglobal(L, LUA_STRLIBNAME);
      hx::scripting::SetPatternFunctions(L, kUnlimited);
      lua_pop(L, 1);
    }
    Require(luaL_dostring(L, kHarness) == LUA_OK);
    run_ = luaL_ref(L, LUA_REGISTRYINDEX);
  }

  std::string Run(std::string_view subject, std::string_view pattern, int init, int kind,
                  std::string_view text) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, run_);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    lua_pushinteger(L, init);
    lua_pushinteger(L, kind);
    lua_pushlstring(L, text.data(), text.size());
    Require(lua_pcall(L, 5, 1, 0) == LUA_OK);
    std::size_t length = 0;
    const char* shown = lua_tolstring(L, -1, &length);
    std::string result(shown, length);
    lua_settop(L, 0);
    return result;
  }

 private:
  lua_State* L;
  int run_ = LUA_NOREF;
};

std::string Piece(hx::fuzz::Input& in) {
  std::string piece;
  const int length = in.Byte() & 31;
  for (int i = 0; i < length && !in.Empty(); ++i) piece += static_cast<char>(in.Byte());
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness reference(false);
  static Harness ours(true);
  hx::fuzz::Input in(data, size);
  const int init = (in.Byte() & 15) - 8;
  const int kind = in.Byte();
  const std::string pattern = Piece(in);
  const std::string subject = Piece(in);
  const std::string text = Piece(in);
  // Lua's own matcher backtracks without bound: a pattern with many quantifiers on a long
  // subject would stall the reference, not the matcher under test.
  int quantifiers = 0;
  for (const char c : pattern) quantifiers += c == '*' || c == '+' || c == '-' || c == '?';
  if (quantifiers > 4) return 0;
  const std::string expected = reference.Run(subject, pattern, init, kind, text);
  const std::string actual = ours.Run(subject, pattern, init, kind, text);
  if (expected != actual) {
    std::fprintf(stderr, "pattern differs from Lua's:\nLua's:\n%s\nours:\n%s\n", expected.c_str(),
                 actual.c_str());
    std::abort();
  }
  return 0;
}
