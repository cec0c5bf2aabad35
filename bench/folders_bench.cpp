// The Folders page per request at open depths 1, 3 and 6 (the script and its C++ twin), beside
// a page that adds a whole tree of 10,000 nodes: the lazy page's time follows the open branches,
// not the million folders of its hierarchy.

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "demo_pages.h"
#include "folder_tree.h"
#include "host_context.h"
#include "hx/loader.h"
#include "page.h"
#include "page_script.h"

namespace {

const hx::Loader& Controls() {
  static hx::Loader* loader = [] {
    auto* made = new hx::Loader;
    made->Load(HX_BENCH_LIST_LIBRARY);
    made->Load(HX_BENCH_TREE_LIBRARY);
    return made;
  }();
  return *loader;
}

// A click that opens the folder `depth` levels down the first children: the branch above it is
// open and every folder on it has its children in the tree.
hx::host::QueryParameters OpenDepth(std::int64_t depth) {
  const hx::host::demo::GeneratedFolders folders;
  std::string path;
  for (std::int64_t level = 0; level < depth; ++level) path = folders.Children(path).front().path;
  return {{"sNode", path}, {"Exp", "Y"}};
}

void Measure(benchmark::State& state, const std::string& page,
             const hx::host::QueryParameters& query,
             const std::function<bool(std::shared_ptr<hx::host::HostContext>)>& run) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto context = std::make_shared<hx::host::HostContext>(page, query);
    if (!run(context)) {
      state.SkipWithError("the page failed");
      break;
    }
    bytes = context->Buffer().Body().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void RunScript(benchmark::State& state, const std::string& page, const std::string& name,
               const std::string& text, const hx::host::QueryParameters& query) {
  const auto script = hx::scripting::CompileScript(name, text);
  const hx::scripting::ScriptLimits limits;
  hx::scripting::SharedDataCache data(HX_BENCH_SITE, Controls(), limits);
  Measure(state, page, query, [&](std::shared_ptr<hx::host::HostContext> context) {
    const auto outcome = hx::scripting::RunScript(*script, Controls(), context, limits, &data);
    return outcome.status == hx::scripting::ScriptOutcome::Status::Done;
  });
}

std::string SiteFile(const char* name) {
  std::ifstream file(std::string(HX_BENCH_SITE) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void BM_FoldersPage_Script(benchmark::State& state) {
  RunScript(state, "/folders", "folders.lua", SiteFile("folders.lua"), OpenDepth(state.range(0)));
}

void BM_FoldersPage_Cpp(benchmark::State& state) {
  Measure(state, "/folders", OpenDepth(state.range(0)), [](auto context) {
    hx::host::Page page(Controls(), context);
    hx::host::demo::FoldersPage(page);
    page.End();
    return true;
  });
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

const hx::host::QueryParameters kWholeTreeQuery{{"sNode", "n1/1/1"}, {"Exp", "Y"}};

void BM_WholeTree10000_Script(benchmark::State& state) {
  RunScript(state, "/whole", "whole.lua", kWholeTreeScript, kWholeTreeQuery);
}

void BM_WholeTree10000_Cpp(benchmark::State& state) {
  Measure(state, "/whole", kWholeTreeQuery, [](auto context) {
    hx::host::Page page(Controls(), context);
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
    page.End();
    return true;
  });
}

BENCHMARK(BM_FoldersPage_Script)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldersPage_Cpp)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTree10000_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTree10000_Cpp)->Unit(benchmark::kMicrosecond);

}  // namespace
