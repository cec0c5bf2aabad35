// A control's ViewSource builds its markup inside the control before the page gets it. The page's
// limits hold while it builds: the capture is charged as it grows, so it stops at the memory
// limit, and it ends when the page's time is up, as Show's pieces do.

#include <gtest/gtest.h>

#include <string>

#include "script_test_support.h"

namespace {

using namespace std::chrono_literals;
using Status = hx::scripting::ScriptOutcome::Status;

constexpr std::size_t kLimit = std::size_t{8} << 20;

struct Case {
  const char* what;
  const char* control;  // makes `c`, whose markup is about half the limit
};

// Each control's markup is about half the page's memory limit: the page's Lua text fits once,
// but not beside the capture and the copy ViewSource returns.
const Case kHalfTheLimit[] = {
    {"a List view of many rows",
     "local c = Server.CreateObject('HXLIST.ASPListView') c.View = 2 c.Height = 1200000\n"
     "for i = 1, 3 do c.ListItems.Add(nil, 'k' .. i, 'item ' .. i) end\n"},
    {"a tree whose links carry a long QueryString",
     "local c = Server.CreateObject('HXTREE.ASPTreeView') c.QueryString = ('q'):rep(200000)\n"
     "for i = 1, 20 do c.Nodes.Add(nil, nil, 'p' .. i, 'n') c.Nodes.Add('p' .. i, 4, 'c' .. i, "
     "'n') end\n"},
#ifdef HX_MONTH_LIBRARY
    {"a calendar whose day links carry a long DHTML",
     "local c = Server.CreateObject('HXMONT.ASPMonthView') c.DHTML = ('d'):rep(130000)\n"},
#endif
};

TEST(CaptureLimits, ViewSourceIsChargedAsItsMarkupGrows) {
  for (const auto& c : kHalfTheLimit) {
    // Under the usual limit, ViewSource after ViewSource: each gives back what the one before held.
    const auto measured = hxtest::RunPage(std::string(c.control) +
                                          "local n = 0 for i = 1, 10 do n = #c.ViewSource() end\n"
                                          "Response.Write(n)");
    ASSERT_EQ(measured.outcome.status, Status::Done) << c.what << ": " << measured.outcome.message;
    const std::size_t markup = std::stoul(measured.body);
    ASSERT_GT(markup, kLimit / 3) << c.what;
    ASSERT_LT(markup, kLimit * 2 / 3) << c.what;

    hx::scripting::ScriptLimits limits;
    limits.memory = kLimit;
    const auto run = hxtest::RunPage(
        std::string(c.control) + "local s = c.ViewSource() Response.Write('built')", "", limits);
    EXPECT_EQ(run.outcome.status, Status::OutOfMemory) << c.what << ": " << run.outcome.message;
    EXPECT_EQ(run.body, "") << c.what;
    EXPECT_GE(run.outcome.peakCharge, markup / 2) << c.what << ": the capture was charged";
    EXPECT_LE(run.outcome.peakCharge, kLimit) << c.what;
  }
}

// A List view of millions of rows: with the memory limit far away, the time limit ends the
// render while it builds, not after; written straight to the response as well as captured.
TEST(CaptureLimits, RenderEndsAtTheTimeLimit) {
  hx::scripting::ScriptLimits limits;
  limits.time = 50ms;
  limits.memory = std::size_t{256} << 20;
  for (const char* render : {"c.ViewSource", "c.Show"}) {
    const auto run = hxtest::RunPage(
        "local c = Server.CreateObject('HXLIST.ASPListView') c.View = 2 c.Height = 128000000\n"
        "for i = 1, 3 do c.ListItems.Add(nil, 'k' .. i, 'item ' .. i) end\n"
        "local ok = pcall(" +
            std::string(render) + ") Response.Write('built')",
        "", limits);
    EXPECT_EQ(run.outcome.status, Status::TimedOut) << render << ": " << run.outcome.message;
    // Show's pieces written before the deadline stay in the response (the host discards them).
    EXPECT_FALSE(run.body.find("built") != std::string::npos) << render;
  }
}

}  // namespace
