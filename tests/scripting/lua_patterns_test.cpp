// The page's pattern matcher against Lua's own: the same chunks run in a plain Lua state with its
// standard string library and in one whose find, match, gmatch and gsub are the matcher's
// (SetPatternFunctions), and give the same results: captures, positions, gsub's text and count,
// and the same error texts for malformed patterns. First a table of cases for each feature, then
// many thousands of random patterns and subjects with a fixed seed. Last, the matcher's budget:
// the stack it grows is charged and given back, and a match that backtracks for long stops when
// its budget says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_patterns.h"

namespace {

using namespace std::string_view_literals;

hx::scripting::PatternBudget NoBudget(lua_State*) {
  return {};
}
void RaiseStopped(lua_State* L) {
  luaL_error(L, "stopped");
}
const hx::scripting::PatternLimits kUnlimited{NoBudget, RaiseStopped};

// Helpers both states get, written without the functions under test.
constexpr const char* kHelpers = R"(
function show(...)
  local n = select('#', ...)
  local parts = {}
  for i = 1, n do
    local v = select(i, ...)
    parts[i] = math.type(v) == 'integer' and ('i' .. v) or type(v) .. ':' .. tostring(v)
  end
  return n .. '[' .. table.concat(parts, '|') .. ']'
end
function each(iterator)
  local rows = {}
  while #rows < 40 do
    local row = table.pack(iterator())
    if row[1] == nil then break end
    rows[#rows + 1] = show(table.unpack(row, 1, row.n))
  end
  return table.concat(rows, ';')
end
replacements = {a = 'A', b = false, ['1'] = 'one', x = 7, y = {}}
function replace(...)
  local first = ...
  if first == 'b' then return nil end
  if first == 'a' then return false end
  if first == 'x' then return 9 end
  if first == 'y' then return {} end
  return '<' .. table.concat({...}, ',') .. '>'
end
)";

class LuaState {
 public:
  explicit LuaState(bool ours) : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (ours) {
      lua_getglobal(L, LUA_STRLIBNAME);
      hx::scripting::SetPatternFunctions(L, kUnlimited);
      lua_pop(L, 1);
    }
    if (luaL_dostring(L, kHelpers) != LUA_OK) ADD_FAILURE() << lua_tostring(L, -1);
    lua_settop(L, 0);
  }
  ~LuaState() { lua_close(L); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // The chunk's results as text, or "error: " and its message.
  std::string Run(const std::string& chunk) {
    std::string text;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "case") != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK) {
      text = "error: ";
    }
    std::size_t length = 0;
    const char* value = luaL_tolstring(L, -1, &length);
    text.append(value, length);
    lua_settop(L, 0);
    return text;
  }

 private:
  lua_State* L;
};

// A Lua string literal holding exactly these bytes.
std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '"' && c != '\\') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", u);
      out += escape;
    }
  }
  return out + "\"";
}

class PatternDifference : public ::testing::Test {
 protected:
  // Runs the chunk in both states: true when the results agree (a difference is reported).
  bool Same(const std::string& chunk) {
    const std::string expected = reference_.Run(chunk);
    const std::string actual = ours_.Run(chunk);
    if (expected == actual) return true;
    ADD_FAILURE() << chunk << "\n  Lua's:  " << expected << "\n  ours:   " << actual;
    return false;
  }

  LuaState reference_{false};
  LuaState ours_{true};
};

// Each a chunk whose value is shown: `show(...)` of a call's results, `each(...)` of gmatch's.
const char* const kCases[] = {
    // find: positions, captures, init (negative, zero, past the end), plain, special-free text.
    "return show(('hello world'):find('o w'))",
    "return show(('hello world'):find('o', 6))",
    "return show(('hello world'):find('o', -3))",
    "return show(('hello world'):find('l', -100))",
    "return show(('hello'):find('', 0))",
    "return show(('hello'):find('', 6))",
    "return show(('hello'):find('', 7))",
    "return show(('hello'):find('l', 10))",
    "return show(('a.b'):find('.', 1, true))",
    "return show(('a+b'):find('+', 1, true))",
    "return show(('a+b'):find('a+b'))",
    "return show(('key = value'):find('(%w+)%s*=%s*(%w+)'))",
    "return show(('x'):find('x', 1.0))",
    "return show(pcall(string.find, 'x', 'x', 1.5))",
    "return show(string.find(12345, 34))",
    // match: whole match, captures, position captures, anchors.
    "return show(('2024-02-15'):match('(%d+)-(%d+)-(%d+)'))",
    "return show(('hello'):match('()ll()'))",
    "return show(('hello'):match('^h'), ('hello'):match('^e'), ('hello'):match('o$'))",
    "return show(('a$b'):match('a$b'), ('ab'):match('$'), ('x^y'):match('x^y'))",
    "return show(('  trim  '):match('^%s*(.-)%s*$'))",
    "return show(('abc'):match('^(a)(b)(c)$'))",
    "return show(('abc'):match('((a)(b))'))",
    // classes and their complements, in the C locale.
    "return show(('Ab1 ,\\t\\n_\\127\\200zZ'):gsub('%a', '.'))",
    "return show(('Ab1 ,\\t\\n_\\127\\200zZ'):gsub('%A', '.'))",
    "return show(('Ab1 ,\\t\\n_\\127\\200'):gsub('%c', '.'), ('Ab1 ,\\t'):gsub('%C', '.'))",
    "return show(('a0B9x'):gsub('%d', '#'), ('a0B9x'):gsub('%D', '#'))",
    "return show(('a b\\1!~'):gsub('%g', '#'), ('a b\\1!~'):gsub('%G', '#'))",
    "return show(('aBcD'):gsub('%l', '#'), ('aBcD'):gsub('%u', '#'), ('aBcD'):gsub('%L', '#'))",
    "return show(('a.,;!?()'):gsub('%p', '#'), ('a.,;'):gsub('%P', '#'))",
    "return show(('a \\t\\r\\n\\v\\fb'):gsub('%s', '#'), ('a \\tb'):gsub('%S', '#'))",
    "return show(('a_1 B'):gsub('%w', '#'), ('a_1 B'):gsub('%W', '#'))",
    "return show(('0fAgZ'):gsub('%x', '#'), ('0fAgZ'):gsub('%X', '#'))",
    "return show(('a.b%c'):gsub('%.', '#'), ('a.b%c'):gsub('%%', '#'), ('a]b'):gsub('%]', '#'))",
    // sets: ranges, classes, complements, ']' first, '-' at the ends, escapes.
    "return show(('abcxyz019'):gsub('[a-c0-1]', '#'))",
    "return show(('abcxyz019'):gsub('[^a-c0-1]', '#'))",
    "return show(('a]b^c-d'):gsub('[]]', '#'), ('a]b^c-d'):gsub('[^]]', '#'))",
    "return show(('a]b^c-d'):gsub('[a-]', '#'), ('a]b^c-d'):gsub('[-a]', '#'))",
    "return show(('a]b^c-d'):gsub('[%]%-]', '#'), ('a^b'):gsub('[b^]', '#'))",
    "return show(('a1 B_'):gsub('[%d%u_]', '#'), ('a1 B_'):gsub('[^%s%l]', '#'))",
    "return show(('z-a'):gsub('[z-a]', '#'))",
    // quantifiers: greedy, lazy, optional, one or more.
    "return show(('aaab'):match('a*'), ('aaab'):match('a-b'), ('aaab'):match('a+'))",
    "return show(('<a><b>'):match('<(.*)>'), ('<a><b>'):match('<(.-)>'))",
    "return show(('color colour'):gsub('colou?r', 'C'))",
    "return show(('abc'):match('a?b?c?d?'), ('xyz'):match('x*y+z-'))",
    "return show(('aaa'):find('a-', 2), ('aaa'):find('a-$'))",
    "return show(('ab'):match('a*ab'), ('aab'):match('a+ab'), ('aa'):match('a-a$'))",
    // %b and %f.
    "return show(('f(a(b)c) (d)'):match('%b()'), ('x [[y]] z'):gsub('%b[]', '#'))",
    "return show(('((('):match('%b()'), ('aXbXc'):match('%bXX'))",
    "return show(('THE (quick) fox'):gsub('%f[%a]%a+', 'W'))",
    "return show(('hello world'):find('%f[%w]%w+', 2))",
    "return show(('end'):find('%f[%z]'), ('abc'):match('%f[%l]()'))",
    "return show(('abc'):find('%f[^%l]'), ('a1'):find('%f[%d]'))",
    // back-references.
    "return show(('say \"hi\" and \\'yo\\''):match('([\"\\'])(.-)%1'))",
    "return show(('abab cdcd'):gsub('(%a%a)%1', '<%1>'))",
    "return show(('aa'):match('()%1'), ('xx'):match('(x)%1'))",
    // gmatch: captures, empty matches, '^' as a character, init.
    "return each(('one two  three'):gmatch('%a+'))",
    "return each(('k1=v1, k2=v2'):gmatch('(%w+)=(%w+)'))",
    "return each(('abc'):gmatch(''))",
    "return each(('abc'):gmatch('()'))",
    "return each(('a^b^c'):gmatch('^.'))",
    "return each(('hello'):gmatch('l', 4))",
    "return each(('hello'):gmatch('.', -2))",
    "return each(('hello'):gmatch('.', 10))",
    "return each(('a,b,,c'):gmatch('([^,]*)'))",
    // gsub: templates, tables, functions, false/nil keeping the match, the count, anchors.
    "return show(('hello world'):gsub('o', '0'))",
    "return show(('hello world'):gsub('(%w+)', '<%1>'))",
    "return show(('hello world'):gsub('%w+', '%0 %0', 1))",
    "return show(('hello world'):gsub('(%w+) (%w+)', '%2 %1'))",
    "return show(('abc'):gsub('', '-'))",
    "return show(('abc'):gsub('b*', '-'))",
    "return show(('abc'):gsub('%w', '%%%0'))",
    "return show(('abc'):gsub('()', '%1'))",
    "return show(('abc'):gsub('^a', 'x'), ('abc'):gsub('^b', 'x'))",
    "return show(('abc'):gsub('.', 5))",
    "return show(('a b 1 x y'):gsub('%w', replacements))",
    "return show(('a b c x'):gsub('%w', replace))",
    "return show(('k=v, a=b'):gsub('(%w+)=(%w+)', replace))",
    "return show(('abc'):gsub('%w', '%1'))",
    "return show(('abc'):gsub('.', {}, 2))",
    "return show(('abc'):gsub('.', 'x', 0), ('abc'):gsub('.', 'x', -1))",
    "return show(('abc'):gsub('.', 'x', 2.0))",
    // errors, with Lua's own texts.
    "return show(pcall(string.find, 'a', '%'))",
    "return show(pcall(string.find, 'a', '[a'))",
    "return show(pcall(string.find, 'a', '[a%'))",
    "return show(pcall(string.find, 'a', '[^'))",
    "return show(pcall(string.find, 'a', '[]'))",
    "return show(pcall(string.find, 'a', '(a'))",
    "return show(pcall(string.match, 'a', '(a'))",
    "return show(pcall(string.gsub, 'a', '(a', 'x'))",
    "return show(pcall(string.gsub, 'a', '(a', '%1'))",
    "return show(pcall(string.find, 'a', 'a)'))",
    "return show(pcall(string.find, 'aa', '(a)%2'))",
    "return show(pcall(string.find, 'aa', '(a%1)'))",
    "return show(pcall(string.find, 'aa', '%0'))",
    "return show(pcall(string.find, 'a', '%b'))",
    "return show(pcall(string.find, 'a', '%bx'))",
    "return show(pcall(string.find, 'a', '%f'))",
    "return show(pcall(string.find, 'a', '%fa'))",
    "return show(pcall(string.find, 'b', 'a%'))",
    "return show(pcall(string.find, 'ab', 'b%'))",
    "return show(pcall(string.find, 'a', string.rep('(', 33)))",
    "return show(pcall(string.find, string.rep('a', 300), string.rep('a?', 300)))",
    "return show(pcall(string.find, string.rep('a', 300), string.rep('a?', 199)))",
    "return show(pcall(string.find, string.rep('a', 300), string.rep('a?', 200)))",
    "return show(pcall(string.find, string.rep('a', 300), string.rep('(a)', 30)))",
    "return show(pcall(string.gsub, 'abc', '%w', '%2'))",
    "return show(pcall(string.gsub, 'abc', '%w', '%'))",
    "return show(pcall(string.gsub, 'abc', '%w', '%x'))",
    "return show(pcall(string.gsub, 'x y', '%w', replacements))",
    "return show(pcall(string.gsub, 'y', '%w', replace))",
    "return show(pcall(string.gsub, 'abc', '%w'))",
    "return show(pcall(string.gsub, 'abc', '%w', true))",
    "return show(pcall(string.gsub, 'abc', '%w', 'x', 'many'))",
    "return show(pcall(string.find))",
    "return show(pcall(string.match, 'x'))",
    "return show(pcall(string.gmatch, 'x', '.', {}))",
    "return each(('abc'):gmatch('(.'))",
    "local ok, e = pcall(function() return ('x'):find('%') end) return show(ok, e)",
    "return show(('x'):find('%'))",
    "for w in ('ab'):gmatch('[') do end",
    "return ('x'):gsub('x', '%9')",
    // subjects and patterns with NUL bytes.
    "return show(('a\\0b\\0c'):gsub('%z', '#'), ('a\\0b'):find('\\0'), ('a\\0b'):find('[\\0]'))",
    "return show(('a\\0b'):match('a%zb'), ('a\\0b'):find('.\\0', 1, true))",
};

TEST_F(PatternDifference, EachFeatureAsLuaHasIt) {
  for (const char* chunk : kCases) Same(chunk);
}

// Random patterns over a small alphabet, so that they match often and meet every item:
// classes, sets, quantifiers, captures, %b, %f, back-references, anchors and the characters
// that make a pattern malformed.
class RandomPatterns {
 public:
  explicit RandomPatterns(unsigned seed) : random_(seed) {}

  std::string Subject() {
    static constexpr std::string_view kLetters = "aab(b)c) 1x.[]%-^$A\0\t"sv;
    std::string subject;
    const int length = Below(16);
    for (int i = 0; i < length; ++i) subject += kLetters[Below(kLetters.size())];
    return subject;
  }

  std::string Pattern() {
    std::string pattern;
    if (Below(5) == 0) pattern += '^';
    const int items = 1 + Below(6);
    quantified_ = 0;
    for (int i = 0; i < items; ++i) pattern += Item(0);
    if (Below(6) == 0) pattern += '$';
    if (Below(25) == 0) pattern += '%';  // malformed at its end
    return pattern;
  }

  std::string Replacement() {
    static constexpr std::string_view kPieces[] = {"x", "%0", "%1", "%2", "%%", "-", "%3", "%"};
    switch (Below(8)) {
      case 0:
        return "replacements";
      case 1:
        return "replace";
      case 2:
        return "false";
      default: {
        std::string text;
        const int pieces = Below(4);
        for (int i = 0; i < pieces; ++i) text += kPieces[Below(7 + (Below(10) == 0))];
        return Quote(text);
      }
    }
  }

  int Below(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }

 private:
  std::string Single() {
    static constexpr std::string_view kClasses[] = {
        "a",  "b",  "c",  "x",  "1",  ".",  "%a", "%d", "%s", "%w", "%p", "%A", "%S", "%x", "%u",
        "%l", "%c", "%g", "%.", "%%", "%(", "%]", "%z", " ",  "(",  "^",  "-",  "$",  "]"};
    static constexpr std::string_view kSets[] = {"[ab]", "[^ab]", "[a-c]", "[%d%s]", "[]]",
                                                 "[^]]", "[a-]",  "[%a_]", "[^%p]",  "[.(]",
                                                 "[",    "[a",    "[%",    "[^",     "[x-z1-3]"};
    if (Below(5) == 0) return std::string(kSets[Below(std::size(kSets))]);
    const auto& single = kClasses[Below(std::size(kClasses))];
    // A lone '(' or '^' read as a class only where Lua would read it so; here it is text.
    if (single == "(") return "%(";
    return std::string(single);
  }

  std::string Item(int depth) {
    switch (Below(14)) {
      case 0:
        if (depth < 2) {
          std::string capture = "(";
          const int items = Below(3);
          for (int i = 0; i < items; ++i) capture += Item(depth + 1);
          return capture + (Below(12) == 0 ? "" : ")");
        }
        return Single();
      case 1:
        return "()";
      case 2:
        return Below(2) ? "%b()" : "%bab";
      case 3:
        return Below(2) ? "%f[%w]" : (Below(2) ? "%f[^a]" : "%f[%s]");
      case 4:
        return "%" + std::to_string(Below(4));
      case 5:
        return Below(20) == 0 ? ")" : Single();
      default: {
        std::string single = Single();
        // Few quantified items, so that no case backtracks for long.
        if (quantified_ < 3 && Below(2) == 0) {
          ++quantified_;
          single += "*+-?"[Below(4)];
        }
        return single;
      }
    }
  }

  std::mt19937 random_;
  int quantified_ = 0;
};

TEST_F(PatternDifference, RandomPatternsAsLuaHasThem) {
  RandomPatterns random(20240215);
  int differences = 0;
  int errors = 0;
  int matches = 0;
  constexpr int kCasesPerFunction = 20000;
  for (int i = 0; i < kCasesPerFunction && differences < 20; ++i) {
    const std::string subject = Quote(random.Subject());
    const std::string pattern = Quote(random.Pattern());
    const std::string init = std::to_string(random.Below(22) - 6);
    const std::string chunks[] = {
        "return show(pcall(string.find, " + subject + ", " + pattern + "))",
        "return show(pcall(string.find, " + subject + ", " + pattern + ", " + init + "))",
        "return show(pcall(string.match, " + subject + ", " + pattern + ", " + init + "))",
        "return show(pcall(function() return each(string.gmatch(" + subject + ", " + pattern +
            ", " + init + ")) end))",
        "return show(pcall(string.gsub, " + subject + ", " + pattern + ", " + random.Replacement() +
            (random.Below(3) == 0 ? ", 2" : "") + "))",
    };
    for (const std::string& chunk : chunks) {
      if (!Same(chunk)) ++differences;
    }
    const std::string found = reference_.Run(chunks[0]);
    if (found.find("[boolean:false") != std::string::npos) ++errors;
    if (found.find("[boolean:true|i") != std::string::npos) ++matches;
  }
  EXPECT_EQ(differences, 0);
  // The patterns match often, and reach the error paths too.
  EXPECT_GT(matches, 1000);
  EXPECT_GT(errors, 100);
}

// A budget that counts what the matcher asks of it.
struct CountingBudget {
  std::size_t held = 0;
  std::size_t peak = 0;
  std::size_t cap = ~std::size_t{0};
  int looks = 0;
  int looksAllowed = 1 << 30;

  hx::scripting::PatternBudget Budget() {
    return {
        this,
        [](void* data) {
          auto& self = *static_cast<CountingBudget*>(data);
          return ++self.looks < self.looksAllowed;
        },
        [](void* data, std::size_t bytes) {
          auto& self = *static_cast<CountingBudget*>(data);
          self.held += bytes;
          self.peak = std::max(self.peak, self.held);
          return self.held <= self.cap;
        },
        [](void* data, std::size_t bytes) { static_cast<CountingBudget*>(data)->held -= bytes; }};
  }
};

using Outcome = hx::scripting::PatternMatcher::Outcome;

// The stack a match grows is charged as it grows, refused past the cap, and given back after.
TEST(PatternBudget, DeepMatchesAreChargedAndGivenBack) {
  const std::string subject(199, 'a');
  std::string deep;
  for (int i = 0; i < 199; ++i) deep += "a?";
  CountingBudget counting;
  const auto budget = counting.Budget();
  hx::scripting::PatternMatcher shallow(subject, "a", budget);
  EXPECT_EQ(shallow.MatchAt(0), Outcome::Matched);
  const std::size_t shallowPeak = counting.peak;
  hx::scripting::PatternMatcher nested(subject, deep, budget);
  EXPECT_EQ(nested.MatchAt(0), Outcome::Matched);
  EXPECT_EQ(nested.End(), 199u);
  EXPECT_GT(counting.peak, 10 * shallowPeak);
  EXPECT_EQ(counting.held, 0u);

  CountingBudget capped;
  capped.cap = 4 * shallowPeak;
  const auto cappedBudget = capped.Budget();
  hx::scripting::PatternMatcher refused(subject, deep, cappedBudget);
  EXPECT_EQ(refused.MatchAt(0), Outcome::Stopped);
  EXPECT_EQ(capped.held, 0u);
  hx::scripting::PatternMatcher allowed(subject, "(a)(a)", cappedBudget);
  EXPECT_EQ(allowed.MatchAt(0), Outcome::Matched);
}

// A match that would backtrack for hours asks its budget as it goes and stops when told, and
// the string functions raise the stop's error.
TEST(PatternBudget, BacktrackingStopsWhenTheBudgetSaysSo) {
  const std::string subject(100000, 'a');
  CountingBudget counting;
  counting.looksAllowed = 3;
  const auto budget = counting.Budget();
  hx::scripting::PatternMatcher matcher(subject, ".-.-.-.-b", budget);
  EXPECT_EQ(matcher.MatchAt(0), Outcome::Stopped);
  EXPECT_EQ(counting.looks, 3);
  EXPECT_EQ(counting.held, 0u);

  static CountingBudget stopping;
  stopping.looksAllowed = 3;
  static const hx::scripting::PatternLimits stopped{[](lua_State*) { return stopping.Budget(); },
                                                    RaiseStopped};
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, LUA_STRLIBNAME);
  hx::scripting::SetPatternFunctions(L, stopped);
  lua_pop(L, 1);
  const char* bombs[] = {
      "return pcall(string.find, ('a'):rep(1e5), '.-.-.-.-b')",
      "return pcall(string.find, ('a'):rep(1e7), ('a'):rep(1e3) .. 'b', 1, true)",
      "return pcall(string.gsub, ('('):rep(1e5), '%b()', '')",
  };
  for (const char* bomb : bombs) {
    stopping.looks = 0;
    ASSERT_EQ(luaL_dostring(L, bomb), LUA_OK) << bomb;
    EXPECT_FALSE(lua_toboolean(L, 1)) << bomb;
    EXPECT_NE(std::string(lua_tostring(L, 2)).find("stopped"), std::string::npos) << bomb;
    lua_settop(L, 0);
  }
  lua_close(L);
}

}  // namespace
