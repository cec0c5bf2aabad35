// Compiling, and the caches of compiled code: the scripts of a site folder (one compile per
// version of a file), the modules' data (one run per version), and the chunks a thread's state
// keeps loaded (one load per thread).

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "page_state.h"

namespace hx::scripting {
namespace {

int DumpWriter(lua_State*, const void* data, std::size_t size, void* target) {
  static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
  return 0;
}

struct ChunkReader {
  const std::string* text;
  bool done = false;
};

const char* ReadChunk(lua_State*, void* data, std::size_t* size) {
  auto& reader = *static_cast<ChunkReader*>(data);
  if (reader.done) {
    *size = 0;
    return nullptr;
  }
  reader.done = true;
  *size = reader.text->size();
  return reader.text->data();
}

// The host's own dump of the text it compiled; scripts themselves load text only.
// stack: -> chunk (or error)
int LoadDump(lua_State* L, const CompiledScript& script) {
  ChunkReader reader{&script.bytecode};
  const std::string chunkName = "=" + script.name;
  return lua_load(L, ReadChunk, &reader, chunkName.c_str(), "b");
}

}  // namespace

// Each chunk's _ENV upvalue is joined to the page's own, so that a closure of an earlier page
// keeps its own page's globals.
// stack: -> chunk (or error)
int PushPageChunk(lua_State* L, const CompiledScript& script) {
  LuaHome& home = *RunOf(L).home;
  luaL_checkstack(L, 4, nullptr);
  lua_rawgeti(L, LUA_REGISTRYINDEX, home.chunksRef);
  if (script.version == 0 ||
      lua_rawgeti(L, -1, static_cast<lua_Integer>(script.version)) != LUA_TFUNCTION) {
    if (script.version != 0) lua_pop(L, 1);
    const int status = LoadDump(L, script);
    if (status != LUA_OK) {
      lua_remove(L, -2);
      return status;
    }
    if (script.version != 0) {
      if (++home.chunks > kCachedChunks) {
        home.chunks = 1;
        lua_createtable(L, kCachedChunks, 0);
        lua_replace(L, -3);
        lua_pushvalue(L, -2);
        lua_rawseti(L, LUA_REGISTRYINDEX, home.chunksRef);
      }
      lua_pushvalue(L, -1);
      lua_rawseti(L, -3, static_cast<lua_Integer>(script.version));
    }
  }
  lua_remove(L, -2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, RunOf(L).environmentRef);
  lua_upvaluejoin(L, -2, 1, -1, 1);
  lua_pop(L, 1);
  return LUA_OK;
}

std::shared_ptr<const CompiledScript> CompileScript(std::string_view name, std::string_view text) {
  static std::atomic<std::uint64_t> versions{0};
  auto script = std::make_shared<CompiledScript>();
  script->name = std::string(name);
  script->version = ++versions;
  lua_State* L = luaL_newstate();
  if (!L) throw std::bad_alloc();
  const std::string chunkName = "=" + script->name;
  if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    script->error = message ? message : "the script does not compile";
  } else {
    lua_dump(L, DumpWriter, &script->bytecode, 0);
  }
  lua_close(L);
  return script;
}

std::shared_ptr<const CompiledScript> ScriptCache::Get(const std::filesystem::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  const std::int64_t modifiedNs =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  {
    std::lock_guard lock(mutex_);
    const auto known = versions_.find(file);
    if (known != versions_.end() && known->second.modifiedNs == modifiedNs &&
        known->second.size == status.st_size && known->second.inode == status.st_ino) {
      return known->second.script;
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  auto script = CompileScript(file.filename().string(), text.str());
  std::lock_guard lock(mutex_);
  versions_[file] = Version{modifiedNs, static_cast<std::int64_t>(status.st_size),
                            static_cast<std::uint64_t>(status.st_ino), script};
  return script;
}

SharedDataCache::SharedDataCache(std::filesystem::path folder, const hx::Loader& loader,
                                 ScriptLimits limits)
    : folder_(std::move(folder)), loader_(loader), limits_(limits) {}

SharedDataCache::~SharedDataCache() = default;

std::shared_ptr<const CompiledScript> SharedDataCache::Code(std::string_view fileName) {
  // "_name.lua", the name of letters, digits, "-" and "_": never a page, never outside the folder.
  // The site's error pages are pages of their own, never modules.
  constexpr std::string_view kExtension = ".lua";
  if (fileName.size() < 2 + kExtension.size() || fileName.size() > 64 || fileName[0] != '_' ||
      !fileName.ends_with(kExtension) || fileName == "_404.lua" || fileName == "_500.lua") {
    return nullptr;
  }
  for (const char c : fileName.substr(1, fileName.size() - 1 - kExtension.size())) {
    const bool nameCharacter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!nameCharacter) return nullptr;
  }
  return scripts_.Get(folder_ / fileName);
}

std::shared_ptr<const SharedData> SharedDataCache::Get(std::string_view fileName) {
  auto script = Code(fileName);
  if (!script) return nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto known = versions_.find(fileName);
    if (known != versions_.end() && known->second.script == script) return known->second.data;
  }
  auto data = std::make_shared<SharedData>();
  const ScriptOutcome outcome = RunDataModule(*script, loader_, limits_, *data);
  if (outcome.status != ScriptOutcome::Status::Done) {
    data->tables.clear();
    data->error = outcome.message;
  }
  std::lock_guard lock(mutex_);
  versions_[std::string(fileName)] = Version{script, data};
  return data;
}

}  // namespace hx::scripting
