/*
 * Compiles and runs a page's source against a new in-memory context for each run, while one
 * loader, filled on first use, serves them all.
 */
#include "script_test_support.h"

namespace hxtest {

const hx::Loader& ScriptLoader() {
  // Never deleted, so the loader's destructor does not run at exit.
  static hx::Loader* loader = [] {
    auto* made = new hx::Loader;
    for (const char* library : {HX_TEST_CONTROL_LIBRARY, HX_LIST_LIBRARY, HX_TREE_LIBRARY}) {
      made->Load(library);
    }
#ifdef HX_MONT_LIBRARY
    made->Load(HX_MONT_LIBRARY);
#endif
    return made;
  }();
  return *loader;
}

ScriptRun RunPage(std::string_view source, std::string_view query,
                  hx::scripting::ScriptLimits limits) {
  ScriptRun run;
  run.context = std::make_shared<hx::MemoryContext>();
  run.context->request->url = "/app/page";
  run.context->SetQuery(query);
  const auto script = hx::scripting::CompileScript("page.lua", source);
  run.outcome = hx::scripting::RunScript(*script, ScriptLoader(), run.context, limits);
  // Read whatever the outcome, so a stopped page's output can be checked too.
  run.body = run.context->response->Body();
  return run;
}

}  // namespace hxtest
