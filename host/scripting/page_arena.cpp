#include "page_arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HX_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_ARENA_POISONS 1
#endif
#endif
#ifdef HX_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace hx::scripting {
namespace {

constexpr std::size_t kChunkSize = std::size_t{64} << 10;
// Chunks a thread keeps between pages: enough for the demo's pages several times over.
constexpr std::size_t kSpareChunks = 64;

// A block the page does not hold is out of bounds for the sanitizer, as a freed one would be.
void Poison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef HX_ARENA_POISONS
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
}

void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef HX_ARENA_POISONS
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

// Set once the thread's spare chunks are gone (at thread exit): an arena that ends after them (a
// thread's own state) frees its chunks itself.
thread_local bool spareGone = false;

struct SpareChunks {
  std::vector<std::byte*> chunks;
  ~SpareChunks() {
    for (std::byte* chunk : chunks) std::free(chunk);
    spareGone = true;
  }
};

thread_local SpareChunks spare;

}  // namespace

PageArena::~PageArena() {
  for (std::byte* chunk : chunks_) {
    if (!spareGone && spare.chunks.size() < kSpareChunks &&
        spare.chunks.capacity() > spare.chunks.size()) {
      Poison(chunk, kChunkSize);
      spare.chunks.push_back(chunk);
    } else {
      Unpoison(chunk, kChunkSize);
      std::free(chunk);
    }
  }
}

void* PageArena::AllocateSmall(std::size_t sizeClass) {
  if (FreeBlock* block = free_[sizeClass]) {
    Unpoison(block, sizeClass * kGrain);
    free_[sizeClass] = block->next;
    return block;
  }
  const std::size_t size = sizeClass * kGrain;
  if (static_cast<std::size_t>(end_ - next_) < size) {
    // What is left of the chunk stays unused: it is smaller than this block.
    try {
      if (spare.chunks.capacity() < kSpareChunks) spare.chunks.reserve(kSpareChunks);
      chunks_.reserve(chunks_.size() + 1);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    std::byte* chunk = nullptr;
    if (!spare.chunks.empty()) {
      chunk = spare.chunks.back();
      spare.chunks.pop_back();
    } else {
      chunk = static_cast<std::byte*>(std::malloc(kChunkSize));
      if (!chunk) return nullptr;
      Poison(chunk, kChunkSize);
    }
    chunks_.push_back(chunk);
    next_ = chunk;
    end_ = chunk + kChunkSize;
  }
  void* block = next_;
  next_ += size;
  Unpoison(block, size);
  return block;
}

void PageArena::FreeSmall(void* block, std::size_t sizeClass) {
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_[sizeClass];
  free_[sizeClass] = freed;
  Poison(block, sizeClass * kGrain);
}

void PageArena::Free(void* block, std::size_t size) {
  if (!block) return;
  if (size > kLargestSmall) {
    std::free(block);
  } else {
    FreeSmall(block, ClassOf(size));
  }
}

void* PageArena::Reallocate(void* block, std::size_t oldSize, std::size_t newSize) {
  if (!block) {
    return newSize > kLargestSmall ? std::malloc(newSize) : AllocateSmall(ClassOf(newSize));
  }
  if (oldSize > kLargestSmall && newSize > kLargestSmall) return std::realloc(block, newSize);
  if (oldSize <= kLargestSmall && newSize <= kLargestSmall &&
      ClassOf(oldSize) == ClassOf(newSize)) {
    return block;
  }
  void* moved = newSize > kLargestSmall ? std::malloc(newSize) : AllocateSmall(ClassOf(newSize));
  if (!moved) return nullptr;
  std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
  Free(block, oldSize);
  return moved;
}

}  // namespace hx::scripting
