// fuzz-libs: hx_scripting hxlist hxtree hxmont
// Page scripts as a careless or hostile page writes them, run by the page runtime under small
// limits on this thread's Lua state, which serves page after page. The input's bytes walk a
// grammar of page code: assignments, bounded and unbounded loops, functions, pcall and xpcall
// with handlers, coroutines, metatables with __index, __newindex, __call, __tostring, __close and
// more, the guarded library functions with callbacks, load, error, the page objects, and the
// three controls with their members and collections. Whatever the page does, the run ends (a
// script that loops or grows ends at a limit), no sanitizer reports anything, and the next page
// on the same state is served exactly as on a fresh one.
//
// Input: a byte choosing the page's query, one whether each statement runs under pcall, then
// one byte per choice of the grammar (Lua patterns among them), statement
// after statement until the input runs out. HX_PAGE_FUZZ_PRINT=1 prints each page's script.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "hx/loader.h"
#include "hx/memory_page.h"
#include "page_script.h"

namespace {

using namespace std::chrono_literals;
using hx::fuzz::Input;
using Status = hx::scripting::ScriptOutcome::Status;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Each symbol's alternatives; "$X" in one stands for an expansion of symbol X ("$Q": a block as
// a quoted Lua string, for load). The first alternative leads to no further statement: it is the
// one taken once the page is deep or long enough, or the input has run out. An input is a list of
// choices: new alternatives go at the end of a table, so that the seeds keep their meaning.
constexpr std::string_view kBlock[] = {"", "$S\n", "$S\n$S\n", "$S\n$S\n$S\n"};

constexpr std::string_view kStatement[] = {
    "$V = $I",
    "$V = $E",
    "local $V = $E",
    "$V = $V .. $V",
    "$V[#$V + 1] = $E",
    "$V[$E] = $E",
    "$V.$R = $E",
    "$G.$R = $E",
    "getmetatable('').__index = $V",
    "for i = 1, $I do $B end",
    "for i = $I, 1, -1 do $B end",
    "while true do $B end",
    "while $E do $B end",
    "repeat $B until $E",
    "for k, v in pairs($V) do $B end",
    "for i, v in ipairs($V) do $B end",
    "for x in each($O) do $B end",
    "if $E then $B else $B end",
    "do $B end",
    "$V = function(...) $B return $E end",
    "$V = function(...) $B return $V(...) end",
    "$V($X)",
    "pcall($F$Y)",
    "$V, $V = pcall($F$Y)",
    "xpcall($F, $F$Y)",
    "$V = select(2, xpcall($F, $F$Y))",
    "$V = coroutine.create($F)",
    "$V, $V = coroutine.resume($V$Y)",
    "$V = coroutine.wrap($F)",
    "coroutine.close($V)",
    "$V = coroutine.yield($X)",
    "$V = coroutine.status($V)",
    "local z <close> = $E",
    "local z <close> = setmetatable({}, {__close = $F})",
    "$V = setmetatable({}, {$M})",
    "setmetatable($V, {$M})",
    "$V = string.rep($E, $I, $E)",
    "$V = ($T):rep($I)",
    "table.move($V, $I, $I, $I, $V)",
    "table.sort($V, $F)",
    "table.insert($V, $E)",
    "$V = table.concat($V, $E)",
    "$V = {table.unpack($V)}",
    "$V = string.gsub($E, $E, $F)",
    "$V = regex.gsub($E, $T, $F)",
    "$V = string.format($T$Y)",
    "$O.$R = $E",
    "$V = $O.$R",
    "$V = $O.$R($X)",
    "$O.Show()",
    "$V = $O.ViewSource()",
    "$V = $O.Nodes.Add($X)",
    "$V = $O.ListItems.Add($X)",
    "$V = $O.ColumnHeaders.Add($X)",
    "$V = $O.ListSubItems.Add($X)",
    "$O.Nodes.Remove($E)",
    "$V = $O.Nodes($E)",
    "$O.QueryString = $E",
    "$V = Server.CreateObject($P)",
    "Response.Write($X)",
    "$V = Request.QueryString($T)",
    "$V = Request.QueryValues($T)",
    "$V = Server.HTMLEncode($E)",
    "$V = Server.URLEncode($E)",
    "error($E)",
    "$V = load($Q)",
    "pcall(load($Q))",
    "$V = tostring($V)",
    "$V = #$V",
    "$V = $V + $I",
    "$V = collectgarbage('count')",
    "$V = string.find($E, $W$Y)",
    "$V = ($T):match($W)",
    "for x, v in string.gmatch($E, $W) do $B end",
    "$V = string.gsub($E, $W, $F$Y)",
    "$V = ($V .. $T):rep($I):find($W)",
};

constexpr std::string_view kExpression[] = {
    "$V",
    "$I",
    "$T",
    "nil",
    "true",
    "Nothing",
    "Empty",
    "$F",
    "{$X}",
    "$V .. $T",
    "$V + $I",
    "#$V",
    "not $V",
    "$V == $E",
    "$V($X)",
    "$V.$R",
    "$O",
    "$O.$R",
    "setmetatable({}, {$M})",
    "coroutine.yield($X)",
    "pcall($F$Y)",
    "select('#', ...)",
    "Request.QueryString($T)",
    "string.rep($E, $I)",
    "coroutine.running()",
    "coroutine.isyieldable()",
    "tostring($E)",
};

constexpr std::string_view kFunction[] = {
    "tostring",
    "error",
    "function(...) $B end",
    "function(...) $B return $E end",
    "function(...) return ... end",
    "function(...) while true do end end",
    "function(...) error($E) end",
    "$V",
    "coroutine.yield",
    "coroutine.wrap(function(...) $B end)",
    "pcall",
    "load",
    "Response.Write",
    "$O.Show",
    "string.rep",
    "setmetatable",
    "function(...) $S return $V end",
};

constexpr std::string_view kMetamethods[] = {
    "__index = $V", "__index = $F", "__newindex = $F", "__call = $F",  "__tostring = $F",
    "__close = $F", "__len = $F",   "__concat = $F",   "__eq = $F",    "__lt = $F",
    "__le = $F",    "__add = $F",   "__unm = $F",      "__mode = 'k'", "__metatable = $E",
    "__gc = $F",    "__name = $T",  "$M, $M",
};

constexpr std::string_view kArguments[] = {
    "",
    "$E",
    "$E, $E",
    "$E, $E, $E",
    "...",
    "nil, nil, $T, $T",    // Nodes.Add: a root with key and text
    "$E, 4, $T, $T, $T",   // Nodes.Add: a child of the node given
    "$I, $T, $T, $I, $I",  // ListItems.Add, ColumnHeaders.Add
    "$V, $I, $T, $T",
};

// Arguments after a first one.
constexpr std::string_view kMoreArguments[] = {"", ", $E", ", $E, $E", ", $E, $E, $E", ", ..."};

// The prologue's locals; x and v are loop variables inside loops, globals elsewhere.
constexpr std::string_view kVariable[] = {"a", "b", "c", "d", "e", "x", "v"};

constexpr std::string_view kControl[] = {
    "tv",
    "lv",
    "mv",
    "$V",
    "Server.CreateObject($P)",
    "tv.Nodes",
    "lv.ListItems",
    "lv.ColumnHeaders",
    "tv.SelectedItem",
    "tv.RequestedKeys",
};

// Member names: of the controls, of their collections and elements, the controls' options, and
// names of the page objects and libraries or none at all.
constexpr std::string_view kMember[] = {"$J", "$K", "$L", "$N"};

constexpr std::string_view kControlMember[] = {
    "Show",        "ViewSource",    "QueryString",  "StateQuery",    "Class",
    "Style",       "LineStyle",     "Height",       "Width",         "Nodes",
    "ListItems",   "ColumnHeaders", "SelectedItem", "RequestedKeys", "AccessibleMarkup",
    "OnStartPage", "OnEndPage",
};

constexpr std::string_view kElementMember[] = {
    "Text", "Count",    "Item",          "Add",          "Remove", "NewEnum",   "Key",   "Tag",
    "View", "Index",    "Bold",          "ForeColor",    "Image",  "Expanded",  "Child", "Parent",
    "Root", "FullPath", "EnsureVisible", "ListSubItems", "Icon",   "SmallIcon",
};

constexpr std::string_view kOption[] = {
    "LinkFor",        "SortKey",     "Sorted",       "SortOrder",   "PageSize",
    "CurrentPage",    "AllowPaging", "AllowSorting", "MinDate",     "MaxDate",
    "FirstDayOfWeek", "ShowToday",   "DHTML",        "RedirectURL", "HideColumnHeaders",
    "GridLines",
};

constexpr std::string_view kOtherName[] = {"x", "__index", "Write", "CreateObject", "rep", "upper"};

// Tables every page has, which a page may change for itself only.
constexpr std::string_view kShared[] = {
    "_G",   "string", "table",    "math",    "coroutine",        "regex",
    "utf8", "Server", "Response", "Request", "getmetatable('')",
};

// ~(1 << 63) and 1 << 63: the largest and the smallest integer.
constexpr std::string_view kNumber[] = {
    "0",   "1",  "2",   "3",          "4",       "7",    "16",    "100", "1000", "1e5",
    "1e9", "-1", "0.5", "~(1 << 63)", "1 << 63", "2^31", "-2^31", "1/0", "0/0",  "1e308",
};

constexpr std::string_view kText[] = {
    "''",    "'x'",          "'k1'",    "'k2'",       "'Node'",       "'<b>\"&\\''",
    "'%s'",  "'%d'",         "'%q'",    "'%'",        "'%1'",         "'a=1&b=2'",
    "'\\0'", "'\\xC3\\xA9'", "'\\xFF'", "'1/1/2000'", "'12/31/9999'", "'2/29/2000'",
    "'MV'",  "'sNode'",      "'Exp'",   "'(\\\\w+)'", "'.*'",         "'x.'",
};

// Lua patterns: ones that match, that backtrack for long, and malformed ones. ("$" starts a
// symbol here, so the end anchor is written as its Lua escape, \36.)
constexpr std::string_view kPattern[] = {
    "'%d+'",
    "'(%w+)=(%w+)'",
    "'.-.-.-b'",
    "'%b()'",
    "'%f[%a]%a+'",
    "'(a*)%1'",
    "'()'",
    "'^%s*(.-)%s*\\36'",
    "'[%'",
    "'%'",
    "'(()'",
    "'[^%p]+'",
    "'(.-)%2'",
    "'a?a?a?a?a?'",
    "'(.*)(.*)(.*)b'",
    "$T",
    "$V",
    "$W .. $W",
    "$W .. '*'",
    "($W):rep($I)",
};

constexpr std::string_view kProgramId[] = {
    "'HXTREE.ASPTreeView'",
    "'HXLIST.ASPListView'",
    "'HXMONT.ASPMonthView'",
    "'hxtree.asptreeview'",
    "'HXTREE'",
    "''",
    "$E",
};

struct Rule {
  char symbol;
  std::span<const std::string_view> alternatives;
};

constexpr Rule kGrammar[] = {
    {'B', kBlock},       {'S', kStatement}, {'E', kExpression},    {'F', kFunction},
    {'M', kMetamethods}, {'X', kArguments}, {'Y', kMoreArguments}, {'V', kVariable},
    {'O', kControl},     {'R', kMember},    {'J', kControlMember}, {'K', kElementMember},
    {'L', kOption},      {'N', kOtherName}, {'G', kShared},        {'I', kNumber},
    {'T', kText},        {'P', kProgramId}, {'W', kPattern},
};

// Beyond these the first alternatives are taken: the page stays small enough to compile.
constexpr int kMaxDepth = 14;
constexpr std::size_t kMaxLength = 6000;
constexpr int kMaxStatements = 48;

// Locals the statements assign to, and the three controls.
constexpr std::string_view kPrologue =
    "local a, b, c, d, e = 0, 'x', {1, 2, 3}, {}, nil\n"
    "local tv = Server.CreateObject('HXTREE.ASPTreeView')\n"
    "local lv = Server.CreateObject('HXLIST.ASPListView')\n"
    "local mv = Server.CreateObject('HXMONT.ASPMonthView')\n";

constexpr std::string_view kQueries[] = {
    "",
    "MV=2/15/2000",
    "sNode=k1&Exp=1",
    "Node=k1&Node=k2&sNode=k2",
    "a=1&b=%3Cb%3E",
    "MV=12/31/9999&sNode=%FF",
};

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

class Generator {
 public:
  explicit Generator(Input& in) : in_(in) {}

  std::string Page() {
    // Some pages run each statement under pcall, so that one error does not end them.
    const bool protect = (in_.Byte() & 1) != 0;
    std::string page(kPrologue);
    for (int i = 0; i < kMaxStatements && !in_.Empty(); ++i) {
      if (protect) page += "pcall(function(...)\n";
      Expand('S', 0, page);
      page += protect ? "\nend)\n" : "\n";
    }
    return page;
  }

 private:
  void Expand(char symbol, int depth, std::string& out) {
    std::span<const std::string_view> alternatives;
    for (const Rule& rule : kGrammar) {
      if (rule.symbol == symbol) alternatives = rule.alternatives;
    }
    Require(!alternatives.empty());
    const bool deep = depth >= kMaxDepth || length_ >= kMaxLength;
    const std::string_view chosen = alternatives[deep ? 0 : in_.Byte() % alternatives.size()];
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      if (chosen[i] != '$') {
        out += chosen[i];
        ++length_;
      } else if (chosen[++i] == 'Q') {
        std::string block;
        Expand('B', depth + 1, block);
        out += Quoted(block);
      } else {
        Expand(chosen[i], depth + 1, out);
      }
    }
  }

  Input& in_;
  std::size_t length_ = 0;
};

const hx::Loader& Controls() {
  static hx::Loader* loader = [] {
    auto* made = new hx::Loader;
    for (const char* library :
         {HX_FUZZ_LIBRARY_HXLIST, HX_FUZZ_LIBRARY_HXTREE, HX_FUZZ_LIBRARY_HXMONT}) {
      made->Load(library);
    }
    return made;
  }();
  return *loader;
}

struct Served {
  hx::scripting::ScriptOutcome outcome;
  std::string body;
};

Served Serve(std::string_view source, std::string_view query,
             const hx::scripting::ScriptLimits& limits) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/fuzz/page";
  context->SetQuery(query);
  const auto script = hx::scripting::CompileScript("page.lua", source);
  Served served;
  served.outcome = hx::scripting::RunScript(*script, Controls(), context, limits);
  served.body = context->response->Body();
  return served;
}

// What the next page sees of the state: the size of every table a page may change, the strings'
// metatable, and a control of each library.
constexpr std::string_view kNextPage =
    "local counts = {}\n"
    "for _, t in ipairs({_G, string, table, math, coroutine, regex, utf8, Server, Response,\n"
    "                    Request}) do\n"
    "  local n = 0 for _ in pairs(t) do n = n + 1 end counts[#counts + 1] = n\n"
    "end\n"
    "Response.Write(table.concat(counts, ','), ' ', tostring(getmetatable('').__index == string),\n"
    "               ('x'):upper(), ' ', tostring(rawget(_G, 'x')), ' ', #Server.CreateObject(\n"
    "               'HXLIST.ASPListView').ViewSource() > 0 and 'list' or '',\n"
    "               Server.CreateObject('HXTREE.ASPTreeView').Nodes.Count,\n"
    "               tostring(Server.CreateObject('HXMONT.ASPMonthView').ShowToday))";

// The next page's limits are the defaults: it does next to nothing.
const std::string& NextPageOnFreshState() {
  static const std::string body = [] {
    hx::scripting::CloseThreadState();
    const Served served = Serve(kNextPage, "", {});
    Require(served.outcome.status == Status::Done);
    return served.body;
  }();
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& expected = NextPageOnFreshState();
  Input in(data, size);
  const std::string_view query = kQueries[in.Byte() % std::size(kQueries)];
  const std::string page = Generator(in).Page();
  static const bool print = std::getenv("HX_PAGE_FUZZ_PRINT") != nullptr;
  if (print) std::fprintf(stderr, "%s\n", page.c_str());

  hx::scripting::ScriptLimits limits;
  limits.time = 50ms;
  limits.memory = std::size_t{8} << 20;
  const Served served = Serve(page, query, limits);
  const auto& outcome = served.outcome;
  if (print) {
    std::fprintf(stderr, "status %d: %s\n", static_cast<int>(outcome.status),
                 outcome.message.c_str());
  }
  // The grammar writes only pages that compile. (A failed page's message may be empty: error('')
  // called from a C function, a gsub callback, has no place to put in front.)
  Require(outcome.status != Status::CompileFailed);
  if (outcome.status == Status::TimedOut) {
    Require(outcome.message.find("time limit") != std::string::npos);
  }
  if (outcome.status == Status::OutOfMemory) {
    Require(outcome.message.find("memory limit") != std::string::npos);
  }

  const Served next = Serve(kNextPage, "", {});
  Require(next.outcome.status == Status::Done);
  Require(next.body == expected);
  return 0;
}
