// Data modules: what a page reads through Server.SharedData is what the module returned, however
// the page walks it; nothing a page changes reaches the next page; a module that cannot give
// data says why.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "script_test_support.h"

namespace {

using Status = hx::scripting::ScriptOutcome::Status;

class SharedData : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void WriteModule(const char* name, const char* text) {
    std::ofstream(folder_ / name, std::ios::trunc) << text;
  }

  hxtest::ScriptRun Run(const char* page) {
    hxtest::ScriptRun run;
    run.context = std::make_shared<hx::MemoryContext>();
    const auto script = hx::scripting::CompileScript("page.lua", page);
    run.outcome =
        hx::scripting::RunScript(*script, hxtest::ScriptLoader(), run.context, {}, &modules_);
    run.body = run.context->response->Body();
    return run;
  }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("hx-shared-data-" + std::to_string(::getpid()));
  hx::scripting::SharedDataCache modules_{folder_, hxtest::ScriptLoader(), {}};
};

// A tree with back references and an index by key, as the demo's data module makes it.
constexpr const char* kTree =
    "local root = {key = 'root', size = 3, ratio = 0.5, open = true, children = {}}\n"
    "for i = 1, 3 do\n"
    "  local folder = {key = 'f' .. i, parent = root, children = {}}\n"
    "  for j = 1, 2 do\n"
    "    table.insert(folder.children, {key = 'f' .. i .. '-' .. j, parent = folder, "
    "children = {}})\n"
    "  end\n"
    "  root.children[i] = folder\n"
    "end\n"
    "local index = {}\n"
    "local function Index(e) index[e.key] = e for _, c in ipairs(e.children) do Index(c) end end\n"
    "Index(root)\n"
    "return {tree = root, index = index}\n";

// A data module returns its data: one that ends as a page would has none, which is its error.
TEST_F(SharedData, AModuleThatEndsGivesAnErrorNotEmptyData) {
  WriteModule("_ends.lua", "Response.End() return {x = 1}");
  const auto run = Run(
      "local ok, e = pcall(Server.SharedData, '_ends.lua') Response.Write(tostring(ok), ' ', e)");
  EXPECT_EQ(run.body.substr(0, 6), "false ") << run.body;
  EXPECT_NE(run.body.find("Response.End ends pages only"), std::string::npos) << run.body;
}

TEST_F(SharedData, ReadsWhatTheModuleReturned) {
  WriteModule("_tree.lua", kTree);
  const char* pages[][2] = {
      // Walked from the top, down past the levels one read builds.
      {"local d = Server.SharedData('_tree.lua') local r = d.tree\n"
       "Response.Write(r.key, r.size, r.ratio, tostring(r.open), math.type(r.size), #r.children)\n"
       "for _, f in ipairs(r.children) do\n"
       "  for _, c in ipairs(f.children) do Response.Write(' ', c.key, '<', c.parent.key) end\n"
       "end",
       "root30.5trueinteger3 f1-1<f1 f1-2<f1 f2-1<f2 f2-2<f2 f3-1<f3 f3-2<f3"},
      // Reached by key first, then up through the parents.
      {"local d = Server.SharedData('_tree.lua') local e = d.index['f2-1'] local keys = {}\n"
       "while e do table.insert(keys, e.key) e = e.parent end\n"
       "Response.Write(table.concat(keys, ','), ' ', tostring(d.index.none))",
       "f2-1,f2,root nil"},
      // One table however it is reached; pairs and # see every field.
      {"local d = Server.SharedData('_tree.lua')\n"
       "local f = d.index.f3\n"
       "Response.Write(tostring(f == d.tree.children[3]), tostring(f.children[2].parent == f),"
       " tostring(Server.SharedData('_tree.lua').tree == d.tree), ' ')\n"
       "local names = {} for k in pairs(d.tree) do table.insert(names, k) end\n"
       "table.sort(names) Response.Write(table.concat(names, ','), ' ', #d.index.f1.children)",
       "truetruetrue children,key,open,ratio,size 2"},
  };
  for (const auto& [page, expected] : pages) {
    const auto run = Run(page);
    EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
    EXPECT_EQ(run.body, expected) << page;
  }
}

// The page gets tables of its own: what it changes, the next page does not see.
TEST_F(SharedData, PageChangesStayInThePage) {
  WriteModule("_tree.lua", kTree);
  const auto first =
      Run("local d = Server.SharedData('_tree.lua') d.tree.key = 'changed' d.index.f1 = false\n"
          "d.tree.children[1].key = 'x' d.added = 1\n"
          "Response.Write(d.tree.key, tostring(d.index.f1), d.tree.children[1].key)");
  EXPECT_EQ(first.body, "changedfalsex") << first.outcome.message;
  const auto next =
      Run("local d = Server.SharedData('_tree.lua')\n"
          "Response.Write(d.tree.key, d.index.f1.key, d.tree.children[1].key, tostring(d.added))");
  EXPECT_EQ(next.body, "rootf1f1nil") << next.outcome.message;
}

// An edited module is run again; an unchanged one is not.
TEST_F(SharedData, EditedModuleIsReadAgain) {
  WriteModule("_value.lua", "return {n = 1}");
  const auto first = modules_.Get("_value.lua");
  EXPECT_EQ(modules_.Get("_value.lua"), first);
  WriteModule("_value.lua", "return {n = 22}");
  EXPECT_EQ(Run("Response.Write(Server.SharedData('_value.lua').n)").body, "22");
}

TEST_F(SharedData, ModuleWithoutDataSaysWhy) {
  struct Case {
    const char* module;
    const char* message;
  };
  const Case cases[] = {
      {"return 1", "a data module returns a table"},
      {"return {f = function() end}", "not a function"},
      {"return {[true] = 1}", "text keys and a sequence from 1"},
      {"return {1, 2, [5] = 3}", "text keys and a sequence from 1"},
      {"error('broken')", "broken"},
      {"while true do end", "time limit"},
  };
  for (const auto& c : cases) {
    WriteModule("_bad.lua", c.module);
    const auto run = Run("Server.SharedData('_bad.lua')");
    EXPECT_EQ(run.outcome.status, Status::Failed) << c.module;
    EXPECT_NE(run.outcome.message.find(c.message), std::string::npos)
        << c.module << ": " << run.outcome.message;
  }
  WriteModule("page.lua", "return {}");
  for (const char* name : {"page.lua", "_missing.lua", "_../page.lua", "_x.txt", "_.lua"}) {
    const auto run = Run(("Server.SharedData('" + std::string(name) + "')").c_str());
    EXPECT_EQ(run.outcome.status, Status::Failed) << name;
    EXPECT_NE(run.outcome.message.find("there is no data module"), std::string::npos)
        << name << ": " << run.outcome.message;
  }
  // Without a site's data modules, as a page run by itself.
  EXPECT_EQ(hxtest::RunPage("Server.SharedData('_tree.lua')").outcome.status, Status::Failed);
}

}  // namespace

// A code module runs in the page that includes it, with the page's objects, and gives what it
// returns; its text is compiled once per version, so an edit shows on the next include.
TEST_F(SharedData, IncludedCodeRunsInThePage) {
  WriteModule("_frame.lua",
              "local M = {}\n"
              "function M.Heading(text) Response.Write('<h1>', Server.HTMLEncode(text), "
              "'</h1>') end\n"
              "return M\n");
  EXPECT_EQ(Run("local frame = Server.Include('_frame.lua')\n"
                "frame.Heading('a<b')\nframe.Heading(Request.QueryString('none'))")
                .body,
            "<h1>a&lt;b</h1><h1></h1>");
  WriteModule("_frame.lua", "return {n = 2}");
  EXPECT_EQ(Run("Response.Write(Server:Include('_frame.lua').n)").body, "2");
}

// A module's time is the page's: an endless module stops at the page's limit.
TEST_F(SharedData, IncludedCodeRunsWithinThePageLimits) {
  WriteModule("_loop.lua", "while true do end");
  const hx::scripting::ScriptLimits limits{.time = std::chrono::milliseconds(200)};
  hxtest::ScriptRun run;
  run.context = std::make_shared<hx::MemoryContext>();
  const auto script =
      hx::scripting::CompileScript("page.lua", "pcall(Server.Include, '_loop.lua')");
  run.outcome =
      hx::scripting::RunScript(*script, hxtest::ScriptLoader(), run.context, limits, &modules_);
  EXPECT_EQ(run.outcome.status, Status::TimedOut) << run.outcome.message;
}

// A data module read for the first time runs inside the page, with a limit of its own; the page's
// own limit holds again after it.
TEST_F(SharedData, PageLimitHoldsAfterAModuleRuns) {
  WriteModule("_value.lua", "local n = 0 for i = 1, 1000 do n = n + i end return {n = n}");
  const hx::scripting::ScriptLimits limits{.time = std::chrono::milliseconds(200)};
  hxtest::ScriptRun run;
  run.context = std::make_shared<hx::MemoryContext>();
  const auto script = hx::scripting::CompileScript(
      "page.lua", "Response.Write(Server.SharedData('_value.lua').n) while true do end");
  run.outcome =
      hx::scripting::RunScript(*script, hxtest::ScriptLoader(), run.context, limits, &modules_);
  EXPECT_EQ(run.outcome.status, Status::TimedOut) << run.outcome.message;
  EXPECT_EQ(run.context->response->Body(), "500500");
}

TEST_F(SharedData, IncludeOfNoModuleSaysWhy) {
  WriteModule("_broken.lua", "return (");
  WriteModule("page.lua", "return {}");
  const struct {
    const char* page;
    const char* message;
  } cases[] = {
      {"Server.Include('_missing.lua')", "there is no module _missing.lua"},
      {"Server.Include('page.lua')", "there is no module page.lua"},
      {"Server.Include('_x/../page.lua')", "there is no module"},
      {"Server.Include('_broken.lua')", "_broken.lua"},
  };
  for (const auto& c : cases) {
    const auto run = Run(c.page);
    EXPECT_EQ(run.outcome.status, Status::Failed) << c.page;
    EXPECT_NE(run.outcome.message.find(c.message), std::string::npos)
        << c.page << ": " << run.outcome.message;
  }
}

// A data module's rows, reached by key (so filled only as the page reads them) and naming their
// parent, bind as the same rows added by hand.
TEST_F(SharedData, RowsBindAsTheSameRowsAddedByHand) {
  WriteModule("_packages.lua",
              "local section = {name = 'libs', packages = {}}\n"
              "for i = 1, 40 do\n"
              "  section.packages[i] = {name = 'p' .. (i * 7 % 40), size = i * 1000 + 0.5,\n"
              "                         parent = section}\n"
              "end\n"
              "return {section = section, bySection = {libs = section.packages},\n"
              "  columns = {{Field = 'name', Text = 'Name'},\n"
              "  {Field = 'size', Text = 'Size', SortType = 'number'}}}\n");
  const auto run =
      Run("local d = Server.SharedData('_packages.lua')\n"
          "local function Setup(lv) lv.View = 3 lv.AllowPaging = true lv.PageSize = 7\n"
          "  lv.Sorted = true lv.SortKey = 1 lv.SortOrder = 1 lv.CurrentPage = 2 end\n"
          "local bound = Server.CreateObject('HXLIST.ASPListView') Setup(bound)\n"
          "bound.Bind(d.bySection.libs, d.columns)\n"
          "local hand = Server.CreateObject('HXLIST.ASPListView') Setup(hand)\n"
          "hand.ColumnHeaders.Add(nil, nil, 'Name') hand.ColumnHeaders.Add(nil, nil, 'Size')\n"
          "for _, p in ipairs(Server.SharedData('_packages.lua').section.packages) do\n"
          "  hand.ListItems.Add(nil, nil, p.name).ListSubItems.Add(nil, nil, p.size)\n"
          "end\n"
          "local a, b = bound.ViewSource(), hand.ViewSource()\n"
          "Response.Write(tostring(a == b), ' ', tostring(a:find('33000.5', 1, true) ~= nil))");
  EXPECT_EQ(run.body, "true true") << run.outcome.message;
}
