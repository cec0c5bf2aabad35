#pragma once

// The Lua state a run is on (page_state.cpp): a run's scope, which binds it to the state and
// starts, runs and finishes the page there; and the chunks the state keeps loaded
// (script_cache.cpp).

#include <memory>
#include <string>

#include "run_state.h"

namespace hx::scripting {

// Compiled chunks a thread's state keeps loaded; past this many it starts again.
constexpr int kCachedChunks = 64;

// Pushes the script's function, loaded once per thread, with the page's globals as its _ENV; or
// the error that loading it gave (script_cache.cpp).
// stack: -> chunk (or error)
int PushPageChunk(lua_State* L, const CompiledScript& script);

// One run of a script, bound to the state it runs on: the thread's own for a page on a thread
// where no run holds it already, a state of its own for a data module (or a page inside another
// run). Whatever way the run ends, the state is the run's no more; one that may hold anything of
// the run's is closed. The run's C++ side (PageRun) outlives its state.
class RunScope {
 public:
  enum class Where : bool { OwnState, ThreadState };

  RunScope(const hx::Loader& loader, const std::shared_ptr<hx::ScriptingContext>& context,
           const ScriptLimits& limits, SharedDataCache* data, Where where,
           const hx::host::DataFolder* files = nullptr,
           hx::database::Databases* databases = nullptr);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  // Builds the sandbox when the state has none, starts the page and runs its coroutine to its
  // end, the deadline's timer armed (or, on a thread without a timer, a count hook set) for that
  // long. True when the chunk returned; else the outcome says why.
  // stack (Page()): -> the chunk's results
  bool Run(const CompiledScript& script, ScriptOutcome& outcome);
  // Ends the controls the page created; after a failure the page's own error stays the one
  // reported.
  void EndControls(ScriptOutcome& outcome);
  // After a page that ended within its limits on the thread's state: the state put back for the
  // next page (else it is closed when the scope ends).
  void PutStateBack();

  lua_State* State() const { return home_->L; }
  lua_State* Page() const { return run_.page; }
  int Results() const { return results_; }

 private:
  bool Start(const CompiledScript& script, ScriptOutcome& outcome);

  // Declared first: the run outlives the state of its own, which closes before it.
  PageRun run_;
  std::unique_ptr<LuaHome> own_;
  LuaHome* home_ = nullptr;
  bool warm_ = false;     // on the thread's state
  bool started_ = false;  // the sandbox is built and the page started
  bool keep_ = false;     // the thread's state stays for the next page
  int results_ = 0;
};

// Runs a data module on a state of its own and freezes what it returned into `into`
// (page_script.cpp).
ScriptOutcome RunDataModule(const CompiledScript& script, const hx::Loader& loader,
                            const ScriptLimits& limits, SharedData& into);

}  // namespace hx::scripting
