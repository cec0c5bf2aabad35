// The page's memory limit: Lua's allocator counts the page's growth, and the charges count what
// the page hands to or makes through the controls; the two together stay within the limit.

#include <algorithm>
#include <string_view>

#include "page_limits.h"

namespace hx::scripting {
namespace {

// The text Lua raises when its allocator refuses.
constexpr std::string_view kMemoryMessage = "not enough memory";

// Whether the page's Lua memory and its charge, with `more` bytes besides, stay within its limit.
bool Fits(const PageRun& run, std::size_t more) {
  return PageBytes(run) + run.chargedBytes + more <= run.memoryLimit;
}

void AddCharge(PageRun& run, std::size_t bytes) {
  run.chargedBytes += bytes;
  run.peakCharge = std::max(run.peakCharge, run.chargedBytes);
}

}  // namespace

void* Allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
  auto& home = *static_cast<LuaHome*>(data);
  const std::size_t held = block ? oldSize : 0;
  if (newSize == 0) {
    home.arena.Free(block, held);
    home.luaBytes -= held;
    return nullptr;
  }
  if (newSize > held && home.run && !Fits(*home.run, newSize - held)) return nullptr;
  void* moved = home.arena.Reallocate(block, held, newSize);
  if (moved) home.luaBytes = home.luaBytes - held + newSize;
  return moved;
}

bool IsMemoryError(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return std::string_view(text, length) == kMemoryMessage;
}

// A control's capture of its markup (ViewSource): asked before every piece and charged before
// it grows. A refusal takes nothing, so what the page was charged never passes its limit; a
// page out of time is refused too, which ends a render that would run on in C++ past the
// deadline.
bool TryReserve(PageRun& run, std::size_t bytes) {
  if (StopIfTimeIsUp(run)) return false;
  if (!Fits(run, bytes)) {
    StopRun(run, Stop::Memory);
    return false;
  }
  AddCharge(run, bytes);
  return true;
}

bool TryCharge(PageRun& run, std::size_t bytes) {
  AddCharge(run, bytes);
  if (Fits(run, 0)) return true;
  StopRun(run, Stop::Memory);
  return false;
}

void Charge(lua_State* L, std::size_t bytes) {
  if (!TryCharge(RunOf(L), bytes)) luaL_error(L, "%s", StopPage(L, Stop::Memory));
}

}  // namespace hx::scripting
