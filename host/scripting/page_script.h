#pragma once

// Page scripts: Lua 5.4 programs that create the controls by programmatic identifier and fill
// and show them. A script is compiled once per version of its file and loaded once per thread.
// Each thread keeps one Lua state with the sandbox built in it; each page on it gets globals of
// its own, with its own copies of the library tables and of the strings' metatable, so nothing
// one page stores reaches another. A page stopped by a limit closes the state. The runtime knows
// the page only through its page context (hx::ScriptingContext) and the loader: HTTP stays in the
// host.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hx/loader.h"
#include "hx/page_context.h"

namespace hx::host {
class DataFolder;
}
namespace hx::database {
class Databases;
}

namespace hx::scripting {

struct ScriptLimits {
  // Running time of one page, which the script cannot catch or extend.
  std::chrono::milliseconds time{2000};
  // Lua's own memory plus what the page hands to or makes through the controls.
  std::size_t memory = std::size_t{64} << 20;
};

// One version of a script file, compiled: the chunk as the host dumped it, or why it failed.
struct CompiledScript {
  std::string name;      // the file's name, as errors and the log show it ("treeview.lua")
  std::string bytecode;  // empty when compiling failed
  std::string error;     // the compiler's message
  // Unique to this compile (0: none), so that a thread's state keeps the chunk loaded by it.
  std::uint64_t version = 0;
};

// Compiles a script's text. `name` is how messages name it.
std::shared_ptr<const CompiledScript> CompileScript(std::string_view name, std::string_view text);

// The compiled scripts of a site folder. A file is compiled again when its modification time
// (in nanoseconds), size or inode changes, so an edit shows on the next request. Thread-safe.
class ScriptCache {
 public:
  // The script of that file, or nothing when there is no regular file there.
  std::shared_ptr<const CompiledScript> Get(const std::filesystem::path& file);

 private:
  struct Version {
    std::int64_t modifiedNs = 0;
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    std::shared_ptr<const CompiledScript> script;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Version> versions_;
};

struct ScriptOutcome {
  enum class Status : std::uint8_t {
    Done,
    Failed,         // an error the script raised or did not catch
    TimedOut,       // ran past ScriptLimits::time
    OutOfMemory,    // reached ScriptLimits::memory
    CompileFailed,  // the script's text does not compile
  };
  Status status = Status::Done;
  // Set for an automation error: its number and description.
  bool automation = false;
  std::int32_t number = 0;
  std::string description;
  // Where and what, for the log: "treeview.lua:12: Error 5: ..." or the Lua message.
  std::string message;
  // The most the page was charged at once besides Lua's own memory: the texts it handed to the
  // controls, Response's pieces (a refused one too), the markup the controls' ViewSource held.
  std::size_t peakCharge = 0;
};

// What a data module returned, frozen: read-only, shared by every page that reads it.
struct SharedData;

// The modules of a site folder: "_name.lua" files, never pages themselves. A data module's chunk
// returns a table of texts, numbers, booleans and tables (a page reads one with
// Server.SharedData("_name.lua")); it runs once per version of its file, under the same sandbox
// and limits as a page, and the pages get its result without building it again. A code module
// runs in each page that includes it (Server.Include("_name.lua")): the functions several pages
// share. Thread-safe.
class SharedDataCache {
 public:
  SharedDataCache(std::filesystem::path folder, const hx::Loader& loader, ScriptLimits limits);
  ~SharedDataCache();

  // The module's data; nothing when the name is not a data module's or there is no such file.
  // A module that failed gives data whose error says why.
  std::shared_ptr<const SharedData> Get(std::string_view fileName);
  // The module compiled, for a page to run; nothing as for Get.
  std::shared_ptr<const CompiledScript> Code(std::string_view fileName);

 private:
  struct Version {
    std::shared_ptr<const CompiledScript> script;
    std::shared_ptr<const SharedData> data;
  };
  std::filesystem::path folder_;
  const hx::Loader& loader_;
  ScriptLimits limits_;
  ScriptCache scripts_;
  std::mutex mutex_;
  std::map<std::string, Version, std::less<>> versions_;
};

// Runs the page: Server, Response and Request stand for the context and the loader. Controls
// the script creates get OnStartPage with the context and, when the page ends (also when it
// fails), OnEndPage. Server.SharedData reads the data modules of `data` (none when null);
// Server.Files reads `files` (no Server.Files when null); Server.Database reads `databases`
// (none when null), with the statements that the data modules' _sql.lua declares.
ScriptOutcome RunScript(const CompiledScript& script, const hx::Loader& loader,
                        const std::shared_ptr<hx::ScriptingContext>& context,
                        const ScriptLimits& limits, SharedDataCache* data = nullptr,
                        const hx::host::DataFolder* files = nullptr,
                        hx::database::Databases* databases = nullptr);

// Reads the statements the site's _sql.lua declares into `databases`, when the module changed
// since they were last read (so at start-up, and after an edit, on the next page that uses a
// database); returns the problems of its declarations, which leave those statements out.
std::vector<std::string> DeclareStatements(SharedDataCache& modules,
                                           hx::database::Databases& databases);

// Closes this thread's Lua state (unless a page runs on it): the next page builds a new one.
void CloseThreadState();

}  // namespace hx::scripting
