// The demo pages as scripts beside the same pages in C++, in process and without HTTP: from
// setting up the page to its last Write. A script runs on the thread's Lua state, as the host's
// threads do, so its setup is the page's own (fresh globals, its copies of the libraries, its
// coroutine); BM_EmptyScriptPage_ColdState shows what a new state costs besides. A script is
// compiled once and stays loaded on the thread, as in the host. The Folders page runs at open
// depths 1, 3 and 6 beside a page that adds a whole tree of 10,000 nodes: the lazy page's time
// follows the open branches, not the million folders of its hierarchy. Each *_ScriptWithoutControls
// runs a demo script with its controls stood in for, which leaves the script's own Lua. The
// TreeView script populates its tree from the demo's data module; *_ScriptAddingNodes is the same
// page adding its nodes from Lua, as it did before.

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "demo_pages.h"
#include "folder_tree.h"
#include "host_context.h"
#include "hx/loader.h"
#include "page.h"
#include "page_script.h"

namespace {

using hx::host::QueryParameters;

const hx::Loader& Controls() {
  static hx::Loader* loader = [] {
    auto* made = new hx::Loader;
    made->Load(HX_BENCH_LIST_LIBRARY);
    made->Load(HX_BENCH_TREE_LIBRARY);
    made->Load(HX_BENCH_MONTH_LIBRARY);
    return made;
  }();
  return *loader;
}

std::string SiteFile(const char* name) {
  std::ifstream file(std::string(HX_BENCH_SITE) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs `run` once per iteration on a fresh request; `run` gives the failure's message, or an
// empty text when the page ended.
void Measure(benchmark::State& state, const std::string& page, const QueryParameters& query,
             const std::function<std::string(std::shared_ptr<hx::host::HostContext>)>& run) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto context = std::make_shared<hx::host::HostContext>(page, query);
    if (const std::string failure = run(context); !failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    bytes = context->Buffer().Body().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void ScriptPage(benchmark::State& state, const std::string& page, const std::string& name,
                const std::string& text, const QueryParameters& query) {
  const auto script = hx::scripting::CompileScript(name, text);
  const hx::scripting::ScriptLimits limits;
  // The site's data modules, as the host keeps them: each runs once, before the timed runs.
  hx::scripting::SharedDataCache data(HX_BENCH_SITE, Controls(), limits);
  Measure(state, page, query, [&](std::shared_ptr<hx::host::HostContext> context) {
    const auto outcome = hx::scripting::RunScript(*script, Controls(), context, limits, &data);
    if (outcome.status == hx::scripting::ScriptOutcome::Status::Done) return std::string();
    return outcome.message.empty() ? std::string("the page failed") : outcome.message;
  });
}

void ScriptPage(benchmark::State& state, const std::string& page, const char* file,
                const QueryParameters& query) {
  ScriptPage(state, page, file, SiteFile(file), query);
}

void CppPage(benchmark::State& state, const std::string& page, const QueryParameters& query,
             const std::function<void(hx::host::Page&)>& write) {
  Measure(state, page, query, [&](std::shared_ptr<hx::host::HostContext> context) {
    hx::host::Page cppPage(Controls(), context);
    write(cppPage);
    cppPage.End();
    return std::string();
  });
}

const QueryParameters kTreeViewQuery{{"sNode", "c-users"}, {"Exp", "Y"}};
const QueryParameters kListViewQuery{{"folder", "c"}, {"view", "3"}};

void BM_TreeViewPage_Script(benchmark::State& state) {
  ScriptPage(state, "/treeview", "treeview.lua", kTreeViewQuery);
}
// The same page adding every node from Lua, as it did before Populate.
void BM_TreeViewPage_ScriptAddingNodes(benchmark::State& state) {
  std::ifstream file(std::string(HX_BENCH_SITE) + "/../bench/treeview_adding_nodes.lua");
  std::ostringstream text;
  text << file.rdbuf();
  ScriptPage(state, "/treeview", "treeview_adding_nodes.lua", text.str(), kTreeViewQuery);
}
void BM_TreeViewPage_Cpp(benchmark::State& state) {
  CppPage(state, "/treeview", kTreeViewQuery, hx::host::demo::TreeViewPage);
}
void BM_ListViewPage_Script(benchmark::State& state) {
  ScriptPage(state, "/listview", "listview.lua", kListViewQuery);
}
void BM_ListViewPage_Cpp(benchmark::State& state) {
  CppPage(state, "/listview", kListViewQuery, hx::host::demo::ListViewPage);
}

const QueryParameters kMonthViewQuery{{"MV", "12/24/2026"}, {"scheme", "1"}};

void BM_MonthViewPage_Script(benchmark::State& state) {
  ScriptPage(state, "/monthview", "monthview.lua", kMonthViewQuery);
}
void BM_MonthViewPage_Cpp(benchmark::State& state) {
  CppPage(state, "/monthview", kMonthViewQuery, hx::host::demo::MonthViewPage);
}

// The same scripts with every control replaced by a stand-in: a table that answers any member
// with itself (keeping it as a field, so that later reads are plain table reads), takes any
// assignment as a field, and returns itself when called. What is left is the page's own Lua (its
// settings, links, texts and Writes) and about one Lua call per control call. It shows how much
// of a script page's time no faster control or binding can take away.
constexpr const char* kControlsStoodIn = R"lua(
local standIn = {}
setmetatable(standIn, {
  __index = function(self, name) rawset(self, name, self) return self end,
  __call = function(self) return self end, __add = function() return 0 end,
  __idiv = function() return 0 end})
Server.CreateObject = function() return standIn end
local encode = Server.HTMLEncode
Server.HTMLEncode = function(text) return text == standIn and "" or encode(text) end
)lua";

void ScriptWithoutControls(benchmark::State& state, const std::string& page, const char* file,
                           const QueryParameters& query) {
  ScriptPage(state, page, file, std::string(kControlsStoodIn) + SiteFile(file), query);
}
void BM_TreeViewPage_ScriptWithoutControls(benchmark::State& state) {
  ScriptWithoutControls(state, "/treeview", "treeview.lua", kTreeViewQuery);
}
void BM_ListViewPage_ScriptWithoutControls(benchmark::State& state) {
  ScriptWithoutControls(state, "/listview", "listview.lua", kListViewQuery);
}
void BM_MonthViewPage_ScriptWithoutControls(benchmark::State& state) {
  ScriptWithoutControls(state, "/monthview", "monthview.lua", kMonthViewQuery);
}

// An empty page: what a page costs by itself on the thread's state (its globals, its copies of
// the libraries, its coroutine).
void BM_EmptyScriptPage(benchmark::State& state) {
  const auto script = hx::scripting::CompileScript("empty.lua", "");
  const hx::scripting::ScriptLimits limits;
  for (auto _ : state) {
    auto context = std::make_shared<hx::host::HostContext>("/empty", QueryParameters{});
    benchmark::DoNotOptimize(hx::scripting::RunScript(*script, Controls(), context, limits));
  }
}

// The same on a new state each time, as after a page stopped by a limit: what the state and its
// sandbox cost.
void BM_EmptyScriptPage_ColdState(benchmark::State& state) {
  const auto script = hx::scripting::CompileScript("empty.lua", "");
  const hx::scripting::ScriptLimits limits;
  for (auto _ : state) {
    hx::scripting::CloseThreadState();
    auto context = std::make_shared<hx::host::HostContext>("/empty", QueryParameters{});
    benchmark::DoNotOptimize(hx::scripting::RunScript(*script, Controls(), context, limits));
  }
}

// A click that opens the folder `depth` levels down the first children: the branch above it is
// open and every folder on it has its children in the tree.
QueryParameters OpenDepth(std::int64_t depth) {
  const hx::host::demo::GeneratedFolders folders;
  std::string path;
  for (std::int64_t level = 0; level < depth; ++level) path = folders.Children(path).front().path;
  return {{"sNode", path}, {"Exp", "Y"}};
}

void BM_FoldersPage_Script(benchmark::State& state) {
  ScriptPage(state, "/folders", "folders.lua", OpenDepth(state.range(0)));
}

void BM_FoldersPage_Cpp(benchmark::State& state) {
  CppPage(state, "/folders", OpenDepth(state.range(0)), hx::host::demo::FoldersPage);
}

// The whole tree, as a page that adds every node does: ten roots of nine children of ten
// children of ten leaves, 10,000 nodes, with one branch open three deep.
constexpr const char* kWholeTreeScript = R"lua(
local tree = Server.CreateObject("HXTREE.ASPTreeView")
tree.ImagePath = "images"
local nodes = tree.Nodes
for a = 1, 10 do
  local ka = "n" .. a
  nodes.Add(nil, nil, ka, ka, "folder16.gif", "folderopen16.gif")
  for b = 1, 9 do
    local kb = ka .. "/" .. b
    nodes.Add(ka, 4, kb, kb, "folder16.gif", "folderopen16.gif")
    for c = 1, 10 do
      local kc = kb .. "/" .. c
      nodes.Add(kb, 4, kc, kc, "folder16.gif", "folderopen16.gif")
      for d = 1, 10 do
        local kd = kc .. "/" .. d
        nodes.Add(kc, 4, kd, kd, "folder16.gif", "folderopen16.gif")
      end
    end
  end
end
tree.Show()
)lua";

const QueryParameters kWholeTreeQuery{{"sNode", "n1/1/1"}, {"Exp", "Y"}};

void BM_WholeTree10000_Script(benchmark::State& state) {
  ScriptPage(state, "/whole", "whole.lua", kWholeTreeScript, kWholeTreeQuery);
}

void BM_WholeTree10000_Cpp(benchmark::State& state) {
  CppPage(state, "/whole", kWholeTreeQuery, [](hx::host::Page& page) {
    hx::Dispatch tree = page.Create("HXTREE.ASPTreeView");
    tree.Let("ImagePath", "images");
    hx::Dispatch nodes = tree.Get("Nodes");
    for (int a = 1; a <= 10; ++a) {
      const std::string ka = "n" + std::to_string(a);
      nodes.Call("Add", hx::Omit, hx::Omit, ka, ka, "folder16.gif", "folderopen16.gif");
      for (int b = 1; b <= 9; ++b) {
        const std::string kb = ka + "/" + std::to_string(b);
        nodes.Call("Add", ka, 4, kb, kb, "folder16.gif", "folderopen16.gif");
        for (int c = 1; c <= 10; ++c) {
          const std::string kc = kb + "/" + std::to_string(c);
          nodes.Call("Add", kb, 4, kc, kc, "folder16.gif", "folderopen16.gif");
          for (int d = 1; d <= 10; ++d) {
            const std::string kd = kc + "/" + std::to_string(d);
            nodes.Call("Add", kc, 4, kd, kd, "folder16.gif", "folderopen16.gif");
          }
        }
      }
    }
    tree.Call("Show");
  });
}

BENCHMARK(BM_TreeViewPage_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeViewPage_ScriptAddingNodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeViewPage_Cpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPage_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPage_Cpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthViewPage_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthViewPage_Cpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeViewPage_ScriptWithoutControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPage_ScriptWithoutControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthViewPage_ScriptWithoutControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyScriptPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyScriptPage_ColdState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldersPage_Script)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldersPage_Cpp)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTree10000_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTree10000_Cpp)->Unit(benchmark::kMicrosecond);

}  // namespace
