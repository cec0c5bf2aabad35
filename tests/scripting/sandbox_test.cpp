// The sandbox of page scripts: what a page cannot reach, that nothing it stores outlives its
// request, and that neither time nor memory can be taken beyond the limits, pcall or not.

#include <gtest/gtest.h>

#include "script_test_support.h"

namespace {

using namespace std::chrono_literals;
using Status = hx::scripting::ScriptOutcome::Status;

TEST(Sandbox, LibrariesLeftOut) {
  const auto run = hxtest::RunPage(
      "for _, name in ipairs({'io', 'debug', 'package', 'require', 'dofile', "
      "'loadfile'}) do Response.Write(name, '=', type(_G[name]), ' ') end\n"
      "Response.Write('dump=', type(string.dump))\n"
      // os keeps its time functions only; print writes to the host's log.
      "for _, name in ipairs({'exit', 'getenv', 'execute', 'remove', 'rename', 'tmpname', "
      "'setlocale'}) do Response.Write(' os.', name, '=', type(os[name])) end");
  EXPECT_EQ(run.body,
            "io=nil debug=nil package=nil require=nil dofile=nil loadfile=nil "
            "dump=nil os.exit=nil os.getenv=nil os.execute=nil os.remove=nil os.rename=nil "
            "os.tmpname=nil os.setlocale=nil");
}

TEST(Sandbox, RefusedCalls) {
  const char* refused[] = {
      "collectgarbage()",
      "collectgarbage('collect')",
      "collectgarbage('stop')",
      "load(string.char(27) .. 'Lua')()",  // a binary chunk
      "assert(load(string.char(27) .. 'LuaT', 'x', 'b'))()",
      "setmetatable({}, {__gc = function() end})",
      "setmetatable(getmetatable(Server.CreateObject('HXTEST.TestControl')) or {}, {})",
  };
  for (const char* code : refused) {
    const auto run = hxtest::RunPage(code);
    EXPECT_EQ(run.outcome.status, Status::Failed) << code;
  }
  const auto count = hxtest::RunPage("Response.Write(type(collectgarbage('count')))");
  EXPECT_EQ(count.body, "number");
  const auto text = hxtest::RunPage(
      "Response.Write(load('return 1 + 1')(), ' ', "
      "load('return x', 'c', 't', {x = 'env'})())");
  EXPECT_EQ(text.body, "2 env") << text.outcome.message;
}

// Lua's patterns, in the functions and in the strings' methods; each match gives back what it
// charged, so a page may match as often as it likes.
TEST(Sandbox, LuaPatterns) {
  const auto run = hxtest::RunPage(
      "local s = 'key = value, n = 42'\n"
      "Response.Write(table.concat({s:find('(%w+)%s*=%s*(%w+)')}, ','), '|', "
      "string.match(s, '%d+'), '|', (s:gsub('(%w+) = (%w+)', '%2=%1')), '|', "
      "(('f(a(b)) x'):match('%b()')), '|', (('THE fox'):gsub('%f[%a]%a', '_')), '|')\n"
      "for k, v in s:gmatch('(%w+) = (%w+)') do Response.Write(k, ':', v, ';') end\n"
      "local big = ('ab'):rep(1000)\n"
      "local n = 0 for i = 1, 20000 do if big:find('(a)(b)(a)', i % 100 + 1) then n = n + 1 end "
      "end\n"
      "Response.Write('|', n)",
      "", [] {
        hx::scripting::ScriptLimits limits;
        limits.memory = std::size_t{4} << 20;
        return limits;
      }());
  EXPECT_EQ(run.body, "1,11,key,value|42|value=key, 42=n|(a(b))|_HE _ox|key:value;n:42;|20000")
      << run.outcome.message;
  const auto malformed = hxtest::RunPage("('a'):find('a%')");
  EXPECT_EQ(malformed.outcome.status, Status::Failed);
  EXPECT_NE(malformed.outcome.message.find("malformed pattern (ends with '%')"), std::string::npos)
      << malformed.outcome.message;
}

// Search text is taken literally: two fills characters 6 to 8, and a plain search for a dot finds
// none. The first gsub shows only its count, 2; the second only its text, where %0 still stands
// for the match and so doubles each comma and space.
TEST(Sandbox, PlainTextMatching) {
  const auto run = hxtest::RunPage(
      "local s = 'one, two, three'\n"
      "Response.Write(table.concat({s:find('two')}, ','), '|', s:find('.', 1, true) or 'nil', "
      "'|', s:match('two'), '|', select(2, s:gsub(', ', ';')), '|', (s:gsub(', ', '%0%0')), "
      "'|')\n"
      "for w in ('a-b-c'):gmatch('b') do Response.Write(w) end");
  EXPECT_EQ(run.body, "6,8|nil|two|2|one, , two, , three|b") << run.outcome.message;
}

// C++ and then Lua each halve the backslashes, so four here reach regex as one. A call in the
// middle of an argument list keeps only its first value, hence 2024 without the month. The empty
// pattern matches at four places in abc, before each letter and at the end. The last search has no
// b to find and must give nil within the limits, where a backtracking matcher would try a huge
// number of splits.
TEST(Sandbox, RegularExpressions) {
  const auto run = hxtest::RunPage(
      "Response.Write(table.concat({regex.find('key=value', '(\\\\w+)=(\\\\w+)')}, ','), '|', "
      "regex.match('2024-02-15', '(\\\\d+)-(\\\\d+)'), '|', "
      "(regex.gsub('a1b22c333', '\\\\d+', function(d) return '<' .. #d .. '>' end)), '|', "
      "(regex.gsub('hello world', '(\\\\w+)', '[%1]')), '|', "
      "(regex.gsub('abc', '', '-')), '|')\n"
      "for a, b in regex.gmatch('x=1 y=2', '(\\\\w)=(\\\\d)') do Response.Write(a, b) end\n"
      "local long = ('a'):rep(100000)\n"
      "Response.Write('|', tostring(regex.find(long, '.*.*.*.*b')))");
  EXPECT_EQ(run.body, "1,9,key,value|2024|a<1>b<2>c<3>|[hello] [world]|-a-b-c-|x1y2|nil")
      << run.outcome.message;
  // The pattern is an ordinary string to the Lua compiler, so the unclosed group shows only at run
  // time.
  EXPECT_EQ(hxtest::RunPage("regex.find('x', '(')").outcome.status, Status::Failed);
}

// Everything a page stores dies with its request: the next page sees the libraries as they were.
TEST(Sandbox, NothingSurvivesTheRequest) {
  // The pcall keeps the page going: the control's metatable reads as the string locked, and
  // setting a field on a string raises an error.
  const auto first = hxtest::RunPage(
      "string.mark = 1; math.mark = 1; _G.mark = 1; getmetatable('').mark = 1\n"
      "getmetatable('').__index = {upper = function() return 'taken' end}\n"
      "local c = Server.CreateObject('HXTEST.TestControl')\n"
      "local ok = pcall(function() getmetatable(c).mark = 1 end)\n"
      "load('leaked = 1')()\n"
      "Response.Write(('x'):upper(), tostring(getmetatable(c)))");
  EXPECT_EQ(first.body, "takenlocked") << first.outcome.message;
  const auto next = hxtest::RunPage(
      "Response.Write(tostring(string.mark), tostring(math.mark), tostring(mark), "
      "tostring(getmetatable('').mark), ('x'):upper(), tostring(leaked))");
  EXPECT_EQ(next.body, "nilnilnilnilXnil") << next.outcome.message;
}

// Ends endless scripts soon: 200 ms, and 16 << 20 = 16,777,216 bytes.
hx::scripting::ScriptLimits Quick() {
  hx::scripting::ScriptLimits limits;
  limits.time = 200ms;
  limits.memory = std::size_t{16} << 20;
  return limits;
}

TEST(Sandbox, TimeLimitCannotBeCaught) {
  const char* loops[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
      "while true do xpcall(function() while true do end end, function() while true do end end) "
      "end",
      "coroutine.wrap(function() while true do pcall(function() while true do end end) end end)()",
      "local co = coroutine.create(function() while true do end end)\n"
      "while true do coroutine.resume(co) end",
      // Coroutines made before the deadline, running or switching when it comes.
      "local inner = coroutine.create(function() while true do end end)\n"
      "coroutine.wrap(function() coroutine.resume(inner) end)()",
      "local co = coroutine.wrap(function() while true do coroutine.yield() end end)\n"
      "while true do co() end",
      "coroutine.wrap(function()\n"
      "  local co = coroutine.wrap(function() while true do coroutine.yield() end end)\n"
      "  while true do co() end\n"
      "end)()",
      "local co = coroutine.create(function()\n"
      "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
      "  coroutine.yield()\n"
      "end)\n"
      "coroutine.resume(co) coroutine.close(co)",
      "local t = {} for i = 1, 100 do t[i] = i end\n"
      "while true do pcall(table.sort, t, function(a, b) while true do end end) end",
      "while true do pcall(string.gsub, 'aaa', 'a', function() while true do end end) end",
      "do local x <close> = setmetatable({}, {__close = function() while true do end end}) end",
      "setmetatable({}, {__index = function() while true do end end}).x = nil\n"
      "local y = setmetatable({}, {__index = function() while true do end end}).x",
      "pcall(setmetatable, {}, {__gc = function() while true do end end}) while true do end",
      "table.move({}, 1, math.maxinteger - 1, 2)",
      "while true do local s = ('') : rep(1e15) end",
      // Patterns that backtrack for hours, and a plain search that compares for long.
      "('a'):rep(1e5):find('.-.-.-.-b')",
      "pcall(string.match, ('a'):rep(1e5), '(.*)(.*)(.*)(.*)b')",
      "for w in ('a'):rep(1e5):gmatch('a*a*a*a*b') do end",
      "local s = ('a'):rep(1e5) while true do pcall(string.gsub, s, '.-.-.-b', '') end",
      "('('):rep(1e5):find('%b()%b()%b()')",
      "local s = ('a'):rep(1e6) while true do s:find(('a'):rep(1e5) .. 'b', 1, true) end",
  };
  for (const char* loop : loops) {
    const auto run = hxtest::RunPage(loop, "", Quick());
    EXPECT_EQ(run.outcome.status, Status::TimedOut) << loop << ": " << run.outcome.message;
    const auto next = hxtest::RunPage("Response.Write('served')", "", Quick());
    EXPECT_EQ(next.body, "served") << "after " << loop;
  }
}

// Lua runs a message handler where the error is raised: for the time limit's error that is the
// hook, where no hook fires again. A stopped page stays stopped whatever handler it installed.
TEST(Sandbox, MessageHandlersCannotOutrunTheTimeLimit) {
  const char* pages[] = {
      // Running when the deadline comes, and so called again for the time limit's error.
      "xpcall(error, function() while true do end end)",
      "while true do xpcall(error, function(e) while true do end end) end",
      // The body in a coroutine, which the hook cannot leave by yielding.
      "coroutine.wrap(function()\n"
      "  xpcall(function() while true do end end, function() while true do end end)\n"
      "end)()",
      "xpcall(error, function(e) return xpcall(error, function() while true do end end) end)",
      "xpcall(error, function(e) while true do pcall(error, e) end end)",
      "while true do xpcall(error, function(e) error(e) end) end",
      "xpcall(function() xpcall(error, function() while true do end end) end,\n"
      "       function() while true do end end)",
      // Handlers that run Lua through C, and handlers installed inside C's callbacks.
      "xpcall(error, function() ('aaa'):gsub('a', function() while true do end end) end)",
      "xpcall(error, function() table.sort({3, 2, 1}, function() while true do end end) end)",
      "xpcall(error, function()\n"
      "  return setmetatable({}, {__index = function() while true do end end}).x\n"
      "end)",
      "('aaa'):gsub('a', function() xpcall(error, function() while true do end end) end)",
      "table.sort({3, 2, 1}, function(a, b)\n"
      "  xpcall(error, function() while true do end end) return a < b\n"
      "end)",
      "local x = setmetatable({}, {__index = function()\n"
      "  xpcall(error, function() while true do end end)\n"
      "end}).x",
      "local function loop() local a, b = xpcall(loop, loop) error(b) end loop()",
  };
  for (const char* page : pages) {
    const auto run = hxtest::RunPage(page, "", Quick());
    EXPECT_EQ(run.outcome.status, Status::TimedOut) << page << ": " << run.outcome.message;
    const auto next = hxtest::RunPage("Response.Write('served')", "", Quick());
    EXPECT_EQ(next.body, "served") << "after " << page;
  }
}

// A coroutine that the time limit's error ends is not closed: its __close handlers would run with
// its hooks off, which the error raised inside the hook leaves them.
TEST(Sandbox, CloseHandlersCannotOutrunTheTimeLimit) {
  const char* pages[] = {
      "coroutine.wrap(function()\n"
      "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
      "  while true do end\n"
      "end)()",
      // Stopped where it cannot yield, inside C's callback.
      "coroutine.wrap(function()\n"
      "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
      "  table.sort({3, 2, 1}, function() while true do end end)\n"
      "end)()",
      "local co = coroutine.create(function()\n"
      "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
      "  while true do end\n"
      "end)\n"
      "coroutine.resume(co)",
  };
  for (const char* page : pages) {
    const auto run = hxtest::RunPage(page, "", Quick());
    EXPECT_EQ(run.outcome.status, Status::TimedOut) << page << ": " << run.outcome.message;
    const auto next = hxtest::RunPage("Response.Write('served')", "", Quick());
    EXPECT_EQ(next.body, "served") << "after " << page;
  }
}

// A coroutine that fails of itself is closed as Lua's own wrapper closes it, its error given
// the caller's place.
TEST(Sandbox, WrappedCoroutinesCloseAsLuasOwn) {
  const auto run = hxtest::RunPage(
      "local closed = 'no'\n"
      "local f = coroutine.wrap(function(a)\n"
      "  local x <close> = setmetatable({}, {__close = function() closed = 'yes' end})\n"
      "  local b = coroutine.yield(a + 1)\n"
      "  error('failed ' .. b)\n"
      "end)\n"
      "local first = f(1)\n"
      "local ok, message = pcall(f, 'twice')\n"
      "local again, dead = pcall(f)\n"
      "Response.Write(first, ' ', closed, ' ', message, ' ', dead)",
      "", Quick());
  EXPECT_EQ(run.body, "2 yes page.lua:5: failed twice cannot resume dead coroutine")
      << run.outcome.message;
}

// C code that calls pcall itself (table.sort with pcall as its order) runs no Lua instruction
// between the calls, where the hook would stop the page again: unless pcall passes a stopped
// page's error on, the sort goes on calling the page's functions after the limit.
TEST(Sandbox, StoppedPageRunsNothingMoreFromC) {
  const struct {
    const char* stopper;
    Status status;
  } cases[] = {
      {"function() while true do end end", Status::TimedOut},
      {"function() local s = 'x' while true do s = s .. s end end", Status::OutOfMemory},
  };
  for (const auto& c : cases) {
    const std::string page = std::string("local stop = ") + c.stopper +
                             "\nResponse.Write('before')\n"
                             "local w = Response.Write table.sort({w, w, w, stop}, pcall)";
    const auto run = hxtest::RunPage(page, "", Quick());
    EXPECT_EQ(run.outcome.status, c.status) << c.stopper << ": " << run.outcome.message;
    EXPECT_EQ(run.body, "before") << c.stopper;
  }
}

// Response.End leaves the page done with what it wrote, wherever it is called: no pcall,
// message handler or coroutine catches it, and the next page on the thread runs as ever.
TEST(Sandbox, EndLeavesThePageDoneWhereverItIsCalled) {
  const char* ends[] = {
      "Response.End()",
      "pcall(Response.End)",
      "pcall(pcall, Response.End)",
      "xpcall(Response.End, function() Response.Write(' handler') end)",
      "coroutine.wrap(function() Response.End() end)()",
      "coroutine.resume(coroutine.create(Response.End))",
      "local e = Response.End table.sort({e, e, e}, pcall)",
  };
  for (const char* end : ends) {
    const auto run = hxtest::RunPage(std::string("Response.Write('kept')\n") + end +
                                     "\nResponse.Write(' lost')");
    EXPECT_EQ(run.outcome.status, Status::Done) << end << ": " << run.outcome.message;
    EXPECT_EQ(run.body, "kept") << end;
    EXPECT_EQ(hxtest::RunPage("Response.Write('next')").body, "next") << end;
  }
}

// An in-memory context takes markup only: what a page would set of its answer is its error, as
// is a member Response does not have (a misspelt one is not kept silently).
TEST(Sandbox, AnswerMembersAreThePagesErrorWithoutAHostThatTakesThem) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"Response.Status = 404", "markup only"},
      {"Response.ContentType = 'text/plain'", "markup only"},
      {"Response.AddHeader('X-A', 'b')", "markup only"},
      {"Response.Redirect('/')", "markup only"},
      {"Response.Stauts = 404", "no member Stauts"},
      {"setmetatable(Response, nil)", "protected metatable"},
  };
  for (const auto& c : cases) {
    const auto run = hxtest::RunPage(c.code);
    EXPECT_EQ(run.outcome.status, Status::Failed) << c.code;
    EXPECT_NE(run.outcome.message.find(c.message), std::string::npos) << run.outcome.message;
  }
  EXPECT_EQ(hxtest::RunPage("Response.Write(tostring(Response.Status))").body, "nil");
}

TEST(Sandbox, MemoryLimitCannotBeCaught) {
  const char* bombs[] = {
      "local s = 'x' while true do s = s .. s end",
      "local t = {} local i = 0 while true do i = i + 1 t[i] = {i} end",
      "local s = 'x' while true do pcall(function() s = s .. s end) end",
      "local tv = Server.CreateObject('HXTREE.ASPTreeView') local i = 0\n"
      "while true do i = i + 1 tv.Nodes.Add(nil, nil, 'k' .. i, 'node') end",
      "local c = Server.CreateObject('HXTEST.TestControl') c.Caption = ('x'):rep(1000)\n"
      "c.Pieces = 2 while true do pcall(c.Show) end",
      "local s = ('x'):rep(100000) while true do Response.Write(s) end",
      // Error values kept by the page, their texts naming a long member.
      "local c = Server.CreateObject('HXTEST.TestControl') local name = ('x'):rep(1000000)\n"
      "local kept = {} for i = 1, 100 do kept[i] = select(2, pcall(function() return c[name] end)) "
      "end",
  };
  for (const char* bomb : bombs) {
    auto limits = Quick();
    limits.time = 10s;
    const auto run = hxtest::RunPage(bomb, "", limits);
    EXPECT_EQ(run.outcome.status, Status::OutOfMemory) << bomb << ": " << run.outcome.message;
    const auto next = hxtest::RunPage("Response.Write('served')", "", Quick());
    EXPECT_EQ(next.body, "served") << "after " << bomb;
  }
}

// An error value is read without running any of the script's code.
TEST(Sandbox, ErrorsAreFormattedWithoutScriptCode) {
  struct Case {
    const char* script;
    const char* message;
  };
  // error adds the place only to text, so 42 comes back bare. The endless __tostring would end the
  // page as TimedOut if it were called; Failed with the value's type shows that it was not.
  const Case cases[] = {
      {"error('plain')", "page.lua:1: plain"},
      {"error(42)", "42"},
      {"error(setmetatable({}, {__tostring = function() while true do end end}))",
       "(error object is a table value)"},
      {"error(function() end)", "(error object is a function value)"},
      {"error()", "(error object is a nil value)"},
      {"local x = nil + 1", "page.lua:1: attempt to perform arithmetic on a nil value"},
      // Lua's own wrapper puts its caller's place in front of a coroutine's text error.
      {"local f = coroutine.wrap(function() error('inside') end)\nf()",
       "page.lua:2: page.lua:1: inside"},
  };
  for (const auto& c : cases) {
    const auto run = hxtest::RunPage(c.script, "", Quick());
    EXPECT_EQ(run.outcome.status, Status::Failed) << c.script;
    EXPECT_EQ(run.outcome.message, c.message) << c.script;
  }
  // RunPage passes the compiled script on without checking it, so a syntax error also arrives
  // through RunScript's outcome.
  const auto syntax = hxtest::RunPage("if then");
  EXPECT_EQ(syntax.outcome.status, Status::CompileFailed);
  EXPECT_NE(syntax.outcome.message.find("page.lua:1:"), std::string::npos);
}

}  // namespace
