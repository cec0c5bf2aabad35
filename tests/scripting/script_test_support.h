#pragma once

// Runs page scripts against an in-memory page context with the test control and the ListView,
// TreeView and (when built) MonthView libraries loaded.

#include <memory>
#include <string>
#include <string_view>

#include "hx/loader.h"
#include "hx/memory_page.h"
#include "page_script.h"

namespace hxtest {

struct ScriptRun {
  hx::scripting::ScriptOutcome outcome;
  std::string body;
  std::shared_ptr<hx::MemoryContext> context;
};

// The loader shared by every test of the program (libraries stay loaded).
const hx::Loader& ScriptLoader();

ScriptRun RunPage(std::string_view source, std::string_view query = "",
                  hx::scripting::ScriptLimits limits = {});

}  // namespace hxtest
