// The runs of a script: a page (RunScript) on its thread's state, a data module on a state of its
// own, each through a RunScope (page_state.cpp).

#include "page_script.h"

#include "hx/memory_page.h"
#include "page_state.h"

namespace hx::scripting {
namespace {

// False, and the outcome of a script that does not compile, when the script has no chunk.
bool Compiled(const CompiledScript& script, ScriptOutcome& outcome) {
  if (!script.bytecode.empty()) return true;
  outcome.status = ScriptOutcome::Status::CompileFailed;
  outcome.description = "The page script does not compile.";
  outcome.message = script.error;
  return false;
}

// Freezes what the data module's chunk returned (its first result) into `into`.
// stack (page): results -> (empty); stack (L): -> (empty)
void FreezeResult(RunScope& scope, const std::string& name, SharedData& into,
                  ScriptOutcome& outcome) {
  lua_State* L = scope.State();
  lua_State* page = scope.Page();
  lua_settop(page, scope.Results() > 0 ? 1 : 0);
  lua_settop(L, 0);
  // stack: result, data -> fits
  lua_pushcfunction(L, [](lua_State* state) {
    auto& frozen = *static_cast<SharedData*>(lua_touserdata(state, 2));
    lua_pushboolean(state, FreezeSharedData(state, 1, frozen));
    return 1;
  });
  lua_xmove(page, L, 1);
  if (lua_gettop(L) < 2) lua_pushnil(L);
  lua_pushlightuserdata(L, &into);
  if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
    into.error = "the data module's data does not fit in memory";
  }
  if (!into.error.empty()) {
    outcome.status = ScriptOutcome::Status::Failed;
    outcome.description = into.error;
    outcome.message = name + ": " + into.error;
  }
}

}  // namespace

ScriptOutcome RunScript(const CompiledScript& script, const hx::Loader& loader,
                        const std::shared_ptr<hx::ScriptingContext>& context,
                        const ScriptLimits& limits, SharedDataCache* data,
                        const hx::host::DataFolder* files, hx::database::Databases* databases) {
  ScriptOutcome outcome;
  if (!Compiled(script, outcome)) return outcome;
  RunScope scope(loader, context, limits, data, RunScope::Where::ThreadState, files, databases);
  scope.Run(script, outcome);
  scope.EndControls(outcome);
  scope.PutStateBack();
  return outcome;
}

ScriptOutcome RunDataModule(const CompiledScript& script, const hx::Loader& loader,
                            const ScriptLimits& limits, SharedData& into) {
  ScriptOutcome outcome;
  if (!Compiled(script, outcome)) return outcome;
  // Data modules read no data modules: one cannot wait on itself.
  RunScope scope(loader, std::make_shared<hx::MemoryContext>(), limits, nullptr,
                 RunScope::Where::OwnState);
  if (scope.Run(script, outcome)) {
    FreezeResult(scope, script.name, into, outcome);
  } else if (outcome.status == ScriptOutcome::Status::Done) {
    // It ended with Response.End: there is no result to freeze.
    into.error = "a data module returns its data; Response.End ends pages only";
    outcome.status = ScriptOutcome::Status::Failed;
    outcome.description = into.error;
    outcome.message = script.name + ": " + into.error;
  }
  scope.EndControls(outcome);
  return outcome;
}

}  // namespace hx::scripting
