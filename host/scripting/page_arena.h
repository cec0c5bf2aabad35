#pragma once

// The memory of a Lua state, for as long as the state lives (a thread's state serves page after
// page). A state makes and frees thousands of small blocks (its library tables and functions,
// the chunks' constants, each page's strings and tables); the general allocator pays for each.
// The arena carves small blocks from chunks in sequence, keeps freed ones on a free list per
// size, and hands its chunks back to the thread when the state closes, so the next state on the
// thread reuses them.
// Blocks larger than the largest size class come from the general allocator.

#include <array>
#include <cstddef>
#include <vector>

namespace hx::scripting {

class PageArena {
 public:
  PageArena() = default;
  PageArena(const PageArena&) = delete;
  PageArena& operator=(const PageArena&) = delete;
  ~PageArena();

  // As Lua's allocator function asks: nullptr when memory is short; `oldSize` is the block's size.
  void* Reallocate(void* block, std::size_t oldSize, std::size_t newSize);
  void Free(void* block, std::size_t size);

 private:
  static constexpr std::size_t kGrain = 16;  // Lua's blocks need the largest alignment
  static constexpr std::size_t kLargestSmall = 1024;

  struct FreeBlock {
    FreeBlock* next;
  };

  static std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }
  void* AllocateSmall(std::size_t sizeClass);
  void FreeSmall(void* block, std::size_t sizeClass);

  std::array<FreeBlock*, kLargestSmall / kGrain + 1> free_{};
  std::vector<std::byte*> chunks_;  // every chunk this page took, the last one being carved
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
};

}  // namespace hx::scripting
