// A demo page as a script beside the same page in C++, in process and without HTTP: from
// setting up the page (for the script its Lua state, created and closed every time) to its last
// Write. The script is compiled once, as the host's cache does.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "demo_pages.h"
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

std::shared_ptr<const hx::scripting::CompiledScript> Script(const char* name) {
  std::ifstream file(std::string(HX_BENCH_SITE) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return hx::scripting::CompileScript(name, text.str());
}

hx::host::QueryParameters Query(const char* page) {
  if (std::string_view(page) == "/treeview") return {{"sNode", "c-users"}, {"Exp", "Y"}};
  return {{"folder", "c"}, {"view", "3"}};
}

void ScriptPage(benchmark::State& state, const char* page, const char* file) {
  const auto script = Script(file);
  const hx::scripting::ScriptLimits limits;
  // The site's data modules, as the host keeps them: each runs once, before the timed runs.
  hx::scripting::SharedDataCache data(HX_BENCH_SITE, Controls(), limits);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto context = std::make_shared<hx::host::HostContext>(page, Query(page));
    const auto outcome = hx::scripting::RunScript(*script, Controls(), context, limits, &data);
    if (outcome.status != hx::scripting::ScriptOutcome::Status::Done) {
      state.SkipWithError(outcome.message.c_str());
      break;
    }
    bytes = context->Buffer().Body().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void CppPage(benchmark::State& state, const char* page, void (*run)(hx::host::Page&)) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto context = std::make_shared<hx::host::HostContext>(page, Query(page));
    hx::host::Page cppPage(Controls(), context);
    run(cppPage);
    cppPage.End();
    bytes = context->Buffer().Body().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_TreeViewPage_Script(benchmark::State& state) {
  ScriptPage(state, "/treeview", "treeview.lua");
}
void BM_TreeViewPage_Cpp(benchmark::State& state) {
  CppPage(state, "/treeview", hx::host::demo::TreeViewPage);
}
void BM_ListViewPage_Script(benchmark::State& state) {
  ScriptPage(state, "/listview", "listview.lua");
}
void BM_ListViewPage_Cpp(benchmark::State& state) {
  CppPage(state, "/listview", hx::host::demo::ListViewPage);
}

// An empty page: what the fresh Lua state and its sandbox cost by themselves.
void BM_EmptyScriptPage(benchmark::State& state) {
  const auto script = hx::scripting::CompileScript("empty.lua", "");
  const hx::scripting::ScriptLimits limits;
  for (auto _ : state) {
    auto context = std::make_shared<hx::host::HostContext>("/empty", hx::host::QueryParameters{});
    benchmark::DoNotOptimize(hx::scripting::RunScript(*script, Controls(), context, limits));
  }
}

BENCHMARK(BM_TreeViewPage_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeViewPage_Cpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPage_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPage_Cpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyScriptPage)->Unit(benchmark::kMicrosecond);

}  // namespace
