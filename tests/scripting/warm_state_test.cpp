// Pages on one thread share its Lua state: what one page stores, replaces or leaves running must
// not reach the next page, and what it holds is let go of when it ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace {

using namespace std::chrono_literals;
using Status = hx::scripting::ScriptOutcome::Status;

// Page 1 changes something the pages share; page 2 writes what it sees of it.
struct Leak {
  const char* first;
  const char* next;
  const char* seen;
};

const Leak kLeaks[] = {
    {"string.mark = 1", "string.mark", "nil"},
    {"math.mark = 1", "math.mark", "nil"},
    {"table.mark = 1", "table.mark", "nil"},
    {"coroutine.mark = 1", "coroutine.mark", "nil"},
    {"utf8.mark = 1", "utf8.mark", "nil"},
    {"regex.mark = 1", "regex.mark", "nil"},
    {"_G.mark = 1", "mark", "nil"},
    {"_ENV.string = nil", "type(string)", "table"},
    {"Server.mark = 1 Response.Write = nil", "Server.mark or type(Response.Write)", "function"},
    {"string.upper = function() return 'taken' end", "('x'):upper()", "X"},
    {"math.floor = nil", "math.floor(1.5)", "1"},
    {"table.concat = tostring", "table.concat({1, 2})", "12"},
    {"coroutine.wrap = nil", "type(coroutine.wrap)", "function"},
    {"regex.find = nil", "type(regex.find)", "function"},
    {"pairs = nil next = nil", "type(pairs) .. type(next)", "functionfunction"},
    {"for _, name in ipairs({'string', 'math', 'table', 'coroutine', 'utf8', 'regex'}) do\n"
     "  rawset(_G[name], 'raw', 1)\n"
     "end",
     "string.raw or math.raw or table.raw or coroutine.raw or utf8.raw or regex.raw", "nil"},
    // A closure of page 1 kept where page 2 could look for it, with page 1's locals as upvalues.
    {"local secret = 'page 1' function math.secret() return secret end", "math.secret", "nil"},
    {"local secret = 'page 1' string.len = function() return secret end", "('abc'):len()", "3"},
    {"getmetatable('').mark = 1", "getmetatable('').mark", "nil"},
    {"getmetatable('').__index = {upper = function() return 'taken' end}", "('x'):upper()", "X"},
    {"getmetatable('').__index.upper = nil", "('x'):upper()", "X"},
    {"getmetatable('').__add = function() return 'taken' end", "'1' + '2'", "3"},
    {"pcall(function() getmetatable(Server.CreateObject('HXTEST.TestControl')).mark = 1 end)",
     "getmetatable(Server.CreateObject('HXTEST.TestControl'))", "locked"},
    {"load('leaked = 1')()", "leaked", "nil"},
    {"load('string.mark = 1')()", "string.mark", "nil"},
    {"load('x = 1', 'c', 't', _G)()", "x", "nil"},
};

TEST(WarmState, NothingOnePageStoresReachesTheNext) {
  for (const auto& leak : kLeaks) {
    const auto first = hxtest::RunPage(leak.first);
    EXPECT_EQ(first.outcome.status, Status::Done) << leak.first << ": " << first.outcome.message;
    const auto next = hxtest::RunPage(std::string("Response.Write(tostring(") + leak.next + "))");
    EXPECT_EQ(next.body, leak.seen) << "after " << leak.first << ": " << next.outcome.message;
  }
}

// A change stays the page's own for the whole page, as in a state of its own.
TEST(WarmState, PageSeesItsOwnChanges) {
  const auto run = hxtest::RunPage(
      "string.shout = function(s) return s:upper() .. '!' end\n"
      "getmetatable('').__index.twice = function(s) return s .. s end\n"
      "local f = load('return string.shout(\"a\")')\n"
      "Response.Write(('b'):shout(), ('c'):twice(), f(), tostring(_G == _ENV))");
  EXPECT_EQ(run.body, "B!ccA!true") << run.outcome.message;
}

// A control the page kept nowhere else, or kept in its globals, is let go of when it ends.
TEST(WarmState, ControlsAreReleasedWithTheirPage) {
  const auto first = hxtest::RunPage(
      "kept = Server.CreateObject('HXTEST.TestControl')\n"
      "string.kept = kept\n"
      "Server.CreateObject('HXTEST.TestControl')\n"
      "Response.Write(kept.Instances)");
  EXPECT_EQ(first.body, "2") << first.outcome.message;
  const auto next =
      hxtest::RunPage("Response.Write(Server.CreateObject('HXTEST.TestControl').Instances)");
  EXPECT_EQ(next.body, "1") << next.outcome.message;
  const auto failed = hxtest::RunPage(
      "kept = Server.CreateObject('HXTEST.TestControl') string.kept = kept.Greet error('late')");
  EXPECT_EQ(failed.outcome.status, Status::Failed);
  EXPECT_EQ(
      hxtest::RunPage("Response.Write(Server.CreateObject('HXTEST.TestControl').Instances)").body,
      "1");
}

// A Tag that holds its own object, or one holding it back, keeps nothing alive past the page,
// however the page ends (a page stopped by a limit closes the state instead of finishing).
TEST(WarmState, TagCyclesAreReleasedWithTheirPage) {
  const char* cycles[] = {
      "local c = Server.CreateObject('HXTEST.TestControl') c.Tag = c",
      "local a = Server.CreateObject('HXTEST.TestControl')\n"
      "local b = Server.CreateObject('HXTEST.TestControl') a.Tag = b b.Tag = a",
      "local c = Server.CreateObject('HXTEST.TestControl') c.Tag = c error('late')",
      "local c = Server.CreateObject('HXTEST.TestControl') c.Tag = c while true do end",
      "local c = Server.CreateObject('HXTEST.TestControl') c.Tag = c local s = 'x'\n"
      "while true do s = s .. s end",
  };
  hx::scripting::ScriptLimits limits;
  limits.time = 200ms;
  limits.memory = std::size_t{16} << 20;
  for (const char* cycle : cycles) {
    hxtest::RunPage(cycle, "", limits);
    const auto next =
        hxtest::RunPage("Response.Write(Server.CreateObject('HXTEST.TestControl').Instances)");
    EXPECT_EQ(next.body, "1") << "after " << cycle << ": " << next.outcome.message;
  }
}

// A coroutine left suspended with a pending __close: it is never resumed or closed as script
// code after its page, whatever the collector does with it.
TEST(WarmState, SuspendedCoroutineStaysWithItsPage) {
  const auto first = hxtest::RunPage(
      "local co = coroutine.create(function()\n"
      "  local x <close> = setmetatable({}, {__close = function() Response.Write('closed') end})\n"
      "  coroutine.yield()\n"
      "end)\n"
      "coroutine.resume(co) string.co = co\n"
      "Response.Write('left')");
  EXPECT_EQ(first.body, "left") << first.outcome.message;
  // Garbage enough for the collector to run, and for the state to be collected in full after.
  const auto next = hxtest::RunPage(
      "for i = 1, 40000 do local t = {tostring(i), {i}} end\n"
      "Response.Write(tostring(string.co))");
  EXPECT_EQ(next.body, "nil") << next.outcome.message;
  EXPECT_EQ(hxtest::RunPage("Response.Write('served')").body, "served");
}

// Memory counts from what the state holds when the page starts: what earlier pages left, in use
// or as garbage, is neither counted nor reported.
TEST(WarmState, MemoryIsCountedPerPage) {
  hx::scripting::ScriptLimits limits;
  limits.memory = std::size_t{8} << 20;
  for (int i = 0; i < 8; ++i) {
    const auto run = hxtest::RunPage(
        "kept = ('x'):rep(3000000)\n"
        "Response.Write(collectgarbage('count') > 2900 and collectgarbage('count') < 8192)",
        "", limits);
    EXPECT_EQ(run.body, "true") << i << ": " << run.outcome.message;
  }
  const auto count = [](const char* page) {
    const auto run =
        hxtest::RunPage(std::string(page) + " Response.Write(collectgarbage('count'))");
    return std::stod(run.body);
  };
  const double fresh = count("");
  EXPECT_LT(fresh, 1024);
  // Less garbage than makes the state collect in full at the page's end.
  count("kept = {} for i = 1, 5000 do kept[i] = {i} end");
  EXPECT_LT(count(""), fresh + 64);
}

// The binding remembers what each member name means on a class for the pages after; made-up
// names (or letter cases) without end must not grow the thread's state page after page. The
// heap is read through the sanitizer runtime, which the test builds have.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

TEST(WarmState, MadeUpMemberNamesDoNotGrowTheState) {
  if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "no sanitizer runtime";
  const auto page = [](int round) {
    const auto run = hxtest::RunPage(
        "local c = Server.CreateObject('HXTEST.TestControl') local p = Request.QueryString('p')\n"
        "for i = 1, 20000 do pcall(function() return c[p .. i] end) end",
        "p=r" + std::to_string(round));
    EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  };
  for (int round = 0; round < 3; ++round) page(round);
  const std::size_t before = __sanitizer_get_current_allocated_bytes();
  for (int round = 3; round < 10; ++round) page(round);
  const std::size_t after = __sanitizer_get_current_allocated_bytes();
  EXPECT_LT(after, before + (std::size_t{2} << 20)) << (after - before) / 1024 << " KB more";
}

// A page stopped by a limit closes the state; the next page gets a new one, unaffected.
TEST(WarmState, StoppedPageIsFollowedByANormalPage) {
  hx::scripting::ScriptLimits limits;
  limits.time = 200ms;
  limits.memory = std::size_t{16} << 20;
  const char* stopped[] = {
      "string.mark = 1 local co = coroutine.wrap(function() while true do end end) co()",
      "string.mark = 1 local s = 'x' while true do s = s .. s end",
  };
  for (const char* page : stopped) {
    const auto run = hxtest::RunPage(page, "", limits);
    EXPECT_NE(run.outcome.status, Status::Done) << page;
    const auto next = hxtest::RunPage("Response.Write(tostring(string.mark), ('x'):upper())");
    EXPECT_EQ(next.body, "nilX") << "after " << page << ": " << next.outcome.message;
  }
}

class WarmModules : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Run(const char* page) {
    auto context = std::make_shared<hx::MemoryContext>();
    const auto script = hx::scripting::CompileScript("page.lua", page);
    const auto outcome =
        hx::scripting::RunScript(*script, hxtest::ScriptLoader(), context, {}, &modules_);
    return outcome.status == Status::Done ? context->response->Body() : outcome.message;
  }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("hx-warm-modules-" + std::to_string(::getpid()));
  hx::scripting::SharedDataCache modules_{folder_, hxtest::ScriptLoader(), {}};
};

// An included module runs again at each include, in the including page's globals.
TEST_F(WarmModules, IncludedModuleIsThePagesOwn) {
  std::ofstream(folder_ / "_counter.lua") << "count = (count or 0) + 1\n"
                                             "local M = {n = count}\n"
                                             "function M.Get() return M.n, count end\n"
                                             "return M\n";
  EXPECT_EQ(Run("local a = Server.Include('_counter.lua') a.mark = 1\n"
                "local b = Server.Include('_counter.lua')\n"
                "Response.Write(a.n, b.n, tostring(b.mark), count)\n"
                "string.kept = a.Get"),
            "12nil2");
  EXPECT_EQ(Run("local m = Server.Include('_counter.lua')\n"
                "Response.Write(m.n, tostring(m.mark), tostring(string.kept), select(2, m.Get()))"),
            "1nilnil1");
}

// The thread keeps the Lua strings of the data's texts and names for the next page; data made
// again (its module edited) is read as it now is, wherever its texts are placed.
TEST_F(WarmModules, EditedDataIsReadAsItIsNow) {
  for (int version = 1; version <= 12; ++version) {
    const std::string text(static_cast<std::size_t>(version), 'a' + version % 26);
    std::ofstream(folder_ / "_words.lua", std::ios::trunc)
        << "return {word = '" << text << "', list = {'" << text << "'}, ['" << text
        << "'] = 1, fixed = 'same'}";
    const std::string page =
        "local w = Server.SharedData('_words.lua')\n"
        "local names = {} for k in pairs(w) do names[#names + 1] = k end table.sort(names)\n"
        "Response.Write(w.word, ' ', w.list[1], ' ', table.concat(names, ','), ' ', w.fixed)";
    std::vector<std::string> names{text, "fixed", "list", "word"};
    std::sort(names.begin(), names.end());
    std::string expected = text + " " + text + " ";
    for (const auto& name : names) expected += name + (name == names.back() ? " same" : ",");
    EXPECT_EQ(Run(page.c_str()), expected) << version;
  }
}

}  // namespace
