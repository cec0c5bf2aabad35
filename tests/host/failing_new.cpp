/*
 * Sends the operator new forms defined here through one malloc-backed allocator, paired with
 * deletes that call free. Two thread-local triggers, a run of failures and a single numbered one,
 * can make it throw before malloc is reached. Callers arm a trigger, then allocate.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

thread_local int failingAllocations = 0;
// Allocations still to pass before the armed one fails; 0 when none is armed.
thread_local std::size_t untilFailure = 0;
thread_local bool armedFailed = false;

void* Allocate(std::size_t size) {
  if (failingAllocations > 0) {
    // Throwing here leaves untilFailure as it was, so these failures don't advance the numbered
    // count.
    --failingAllocations;
    throw std::bad_alloc();
  }
  // With n = 3, two calls leave 2 and 1, and the third reaches 0 and throws. Testing for 0 first
  // keeps the unsigned count from wrapping.
  if (untilFailure > 0 && --untilFailure == 0) {
    armedFailed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would pass for exhaustion.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

namespace hxtest {

void FailNextAllocations(int count) {
  failingAllocations = count;
}

void FailAllocationNumber(std::size_t n) {
  untilFailure = n;
  armedFailed = false;
}

bool ArmedAllocationFailed() {
  untilFailure = 0;
  return std::exchange(armedFailed, false);
}

}  // namespace hxtest

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
