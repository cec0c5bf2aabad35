// A page's os (time, difftime, date, clock, in the host's zone, in UTC and in a zone of its own)
// and its log lines (print, Server.Log) as the page context's log receives them.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "hx/memory_page.h"
#include "page_log.h"
#include "page_script.h"
#include "script_test_support.h"

namespace {

using hx::scripting::PageLogLevel;
using Status = hx::scripting::ScriptOutcome::Status;

struct LoggedLine {
  PageLogLevel level;
  std::string where;
  std::string text;
};

class LoggingContext : public hx::MemoryContext, public hx::scripting::PageLog {
 public:
  void LogLine(PageLogLevel level, std::string_view where,
               std::string_view text) noexcept override {
    lines.push_back({level, std::string(where), std::string(text)});
  }
  std::vector<LoggedLine> lines;
};

struct PageRun {
  hx::scripting::ScriptOutcome outcome;
  std::string body;
  std::vector<LoggedLine> lines;
};

PageRun RunPage(const std::string& source) {
  auto context = std::make_shared<LoggingContext>();
  const auto script = hx::scripting::CompileScript("page.lua", source);
  PageRun run;
  run.outcome = hx::scripting::RunScript(*script, hxtest::ScriptLoader(), context, {});
  run.body = context->response->Body();
  run.lines = context->lines;
  return run;
}

// The body of a page that must run to its end.
std::string Body(const std::string& source) {
  const PageRun run = RunPage(source);
  EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message << "\n" << source;
  return run.body;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr std::time_t kWinter = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr std::time_t kSummer = 1720000000;  // 2024-07-03 09:46:40 UTC

std::string LocalText(std::time_t t, const char* format) {
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[128];
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

std::time_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  return ::timegm(&fields);
}

TEST(PageTime, DateReadsTheHostsZoneOrUtcWithTheMark) {
  const std::string t = std::to_string(kWinter);
  // UTC with "!", the host's zone without, both through the C locale.
  EXPECT_EQ(Body("Response.Write(os.date('!%Y-%m-%d %H:%M:%S %a %b %j|%c', " + t + "))"),
            "2023-11-14 22:13:20 Tue Nov 318|Tue Nov 14 22:13:20 2023");
  EXPECT_EQ(Body("Response.Write(os.date('%Y-%m-%d %H:%M:%S %z %A', " + t + "))"),
            LocalText(kWinter, "%Y-%m-%d %H:%M:%S %z %A"));
  // Two-letter conversions and the literal text between.
  EXPECT_EQ(Body("Response.Write(os.date('!x%Ey %OH%%y', " + t + "))"), "x23 22%y");
  // "*t" and "!*t": Lua's fields.
  EXPECT_EQ(Body("local d = os.date('!*t', " + t +
                 ")\n"
                 "Response.Write(d.year, '-', d.month, '-', d.day, ' ', d.hour, ':', d.min, ':', "
                 "d.sec, ' ', d.wday, ' ', d.yday, ' ', tostring(d.isdst))"),
            "2023-11-14 22:13:20 3 318 false");
  const std::string local = Body("local d = os.date('*t', " + t +
                                 ")\n"
                                 "Response.Write(string.format('%04d-%02d-%02d %02d:%02d', "
                                 "d.year, d.month, d.day, d.hour, d.min))");
  EXPECT_EQ(local, LocalText(kWinter, "%Y-%m-%d %H:%M"));
  // Now, when no time is given.
  const std::time_t before = std::time(nullptr);
  const std::string now = Body("Response.Write(os.time())");
  EXPECT_GE(std::stoll(now), before);
  EXPECT_LE(std::stoll(now), before + 60);
  EXPECT_EQ(Body("Response.Write(type(os.date()))"), "string");
}

TEST(PageTime, TimeNormalisesItsTableAndDifftimeSubtracts) {
  // A table's time is local time: back and forth gives the same moment.
  const std::string t = std::to_string(kSummer);
  EXPECT_EQ(Body("Response.Write(os.time(os.date('*t', " + t + ")))"), t);
  // Fields out of range are carried, and the table is normalised in place as Lua does.
  EXPECT_EQ(Body("local d = {year = 2023, month = 13, day = 32, hour = 25, min = 61}\n"
                 "os.time(d)\n"
                 "Response.Write(d.year, '-', d.month, '-', d.day, ' ', d.hour, ':', d.min, ' ', "
                 "d.yday, ' ', d.wday)"),
            "2024-2-2 2:1 33 6");
  EXPECT_EQ(Body("Response.Write(os.difftime(" + t + ", " + std::to_string(kWinter) + "))"),
            "20000000.0");
  // Lua's own errors for a bad table.
  for (const auto& [source, error] : {
           std::pair<std::string, std::string>{"os.time({month = 1, day = 1})",
                                               "field 'year' missing in date table"},
           {"os.time({year = 2024, month = 'x', day = 1})", "field 'month' is not an integer"},
           {"os.time({year = 2024, month = 1, day = 1e12})", "field 'day' is out-of-bound"},
           {"os.difftime(1)", "bad argument #2 to 'difftime'"},
       }) {
    const PageRun run = RunPage(source);
    EXPECT_EQ(run.outcome.status, Status::Failed) << source;
    EXPECT_TRUE(Contains(run.outcome.message, error)) << run.outcome.message;
  }
}

TEST(PageTime, OnlyTheConversionsLuaAcceptsAreTaken) {
  for (const char* format : {"%Q", "%", "%E", "%Ez", "%O", "%5d", "%-d", "%#c"}) {
    const PageRun run = RunPage(std::string("os.date('") + format + "', 0)");
    EXPECT_EQ(run.outcome.status, Status::Failed) << format;
    EXPECT_TRUE(Contains(run.outcome.message, "invalid conversion specifier")) << format;
  }
  // A long format ends at the page's memory or time limit, as any loop does; this one fits.
  EXPECT_EQ(Body("Response.Write(#os.date('!' .. ('%c'):rep(10000), 0))"), "240000");
}

TEST(PageTime, APagesOwnZoneComesFromIcuAndAnUnknownOneIsRefused) {
  const std::string winter = std::to_string(kWinter);
  const std::string summer = std::to_string(kSummer);
  const std::string page =
      "Server.TimeZone = 'Europe/Berlin'\n"
      "Response.Write(Server.TimeZone, '|', os.date('%Y-%m-%d %H:%M:%S %z', " +
      winter + "), '|', os.date('%H:%M %z %Z', " + summer + "), '|', tostring(os.date('*t', " +
      summer + ").isdst), '|', os.date('!%H:%M', " + summer +
      "))\n"
      "Server.TimeZone = 'UTC'\n"
      "Response.Write('|', os.date('%H:%M %z', " +
      summer +
      "))\n"
      "Server.TimeZone = nil\n"
      "Response.Write('|', tostring(Server.TimeZone))";
  EXPECT_EQ(Body(page),
            "Europe/Berlin|2023-11-14 23:13:20 +0100|11:46 +0200 GMT+2|true|09:46|09:46 "
            "+0000|nil");
  // A table's time is the zone's local time; the hour the clock skips lands after it, and the
  // hour it repeats is read as isdst asks.
  const auto moment = [](const std::string& table) {
    return Body("Server.TimeZone = 'Europe/Berlin' Response.Write(os.time(" + table + "))");
  };
  EXPECT_EQ(moment("{year = 2024, month = 7, day = 3, hour = 11, min = 46, sec = 40}"), summer);
  EXPECT_EQ(moment("{year = 2024, month = 3, day = 31, hour = 2, min = 30}"),
            std::to_string(Utc(2024, 3, 31, 1, 30)));
  EXPECT_EQ(moment("{year = 2024, month = 10, day = 27, hour = 2, min = 30, isdst = true}"),
            std::to_string(Utc(2024, 10, 27, 0, 30)));
  EXPECT_EQ(moment("{year = 2024, month = 10, day = 27, hour = 2, min = 30, isdst = false}"),
            std::to_string(Utc(2024, 10, 27, 1, 30)));
  // The zone is the page's own: the next page reads the host's again.
  EXPECT_EQ(
      Body("Response.Write(tostring(Server.TimeZone), ' ', os.date('%H:%M', " + winter + "))"),
      "nil " + LocalText(kWinter, "%H:%M"));

  for (const char* zone : {"'Mars/Olympus'", "''", "'Europe/Berlin\\0'", "'GMT+05:00'", "42"}) {
    const PageRun run = RunPage(std::string("Server.TimeZone = ") + zone);
    EXPECT_EQ(run.outcome.status, Status::Failed) << zone;
    EXPECT_TRUE(Contains(run.outcome.message, "page.lua:1: Server.TimeZone: "))
        << run.outcome.message;
  }
  // Other fields of Server are as before.
  EXPECT_EQ(Body("Server.Mine = 3 Response.Write(Server.Mine, tostring(Server.Locale))"), "3nil");
}

TEST(PageTime, ClockIsThePagesCpuTimeAndNothingElseOfOsIsThere) {
  EXPECT_EQ(Body("local start = os.clock()\n"
                 "local x = 0 for i = 1, 2e6 do x = x + i end\n"
                 "Response.Write(tostring(start >= 0), ' ', tostring(os.clock() > start))"),
            "true true");
  EXPECT_EQ(Body("local names = {} for k in pairs(os) do names[#names + 1] = k end\n"
                 "table.sort(names) Response.Write(table.concat(names, ' '))"),
            "clock date difftime time");
}

TEST(PageLog, PrintAndServerLogWriteLevelledLinesNamingTheirPlace) {
  const PageRun run = RunPage(
      "print('a', 1, nil, true, setmetatable({}, {__tostring = function() return 'T' end}))\n"
      "Server.Log('warning', 'disk\\nfull\\0')\n"
      "Server:Log('debug', 'd')\n"
      "pcall(print, 'from pcall')\n"
      "local function f() Server.Log('error', 'in f') end\n"
      "f()\n"
      "print(('x'):rep(5000))\n");
  ASSERT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  ASSERT_EQ(run.lines.size(), 6u);
  const struct {
    PageLogLevel level;
    const char* where;
    std::string text;
  } expected[] = {
      {PageLogLevel::Info, "page.lua:1", "a\t1\tnil\ttrue\tT"},
      {PageLogLevel::Warning, "page.lua:2", std::string("disk\nfull\0", 10)},
      {PageLogLevel::Debug, "page.lua:3", "d"},
      {PageLogLevel::Info, "page.lua:4", "from pcall"},
      {PageLogLevel::Error, "page.lua:5", "in f"},
      {PageLogLevel::Info, "page.lua:7", std::string(4096, 'x') + "..."},
  };
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    EXPECT_EQ(run.lines[i].level, expected[i].level) << i;
    EXPECT_EQ(run.lines[i].where, expected[i].where) << i;
    EXPECT_EQ(run.lines[i].text, expected[i].text) << i;
  }
  for (const char* call : {"Server.Log('loud', 'x')", "Server.Log('info')", "Server.Log()"}) {
    const PageRun bad = RunPage(call);
    EXPECT_EQ(bad.outcome.status, Status::Failed) << call;
    EXPECT_TRUE(Contains(bad.outcome.message, "bad argument")) << bad.outcome.message;
  }
}

TEST(PageLog, APageWritesAtMostItsCapAndOneLineCountsTheRest) {
  const PageRun run = RunPage("for i = 1, 100000 do print(i) end\nResponse.Write('done')");
  ASSERT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  EXPECT_EQ(run.body, "done");
  ASSERT_EQ(run.lines.size(), 201u);
  EXPECT_EQ(run.lines[199].text, "200");
  EXPECT_EQ(run.lines.back().level, PageLogLevel::Warning);
  EXPECT_EQ(run.lines.back().where, "page.lua:1");
  EXPECT_EQ(run.lines.back().text, "99800 more lines dropped (a page writes at most 200)");
  // The next page has a cap of its own.
  EXPECT_EQ(RunPage("print(1)").lines.size(), 1u);
  // Without a log in the context, the lines go nowhere and the page runs on.
  EXPECT_EQ(hxtest::RunPage("print('x') Server.Log('info', 'y') Response.Write('ok')").body, "ok");
}

}  // namespace
