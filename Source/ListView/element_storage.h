#pragma once

// How list elements are stored: the text store their texts live in, shared by every element of
// one items collection and counted by the elements themselves, and one allocation for an
// element, its reference counts and its State. Not installed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "hx/frame/text_store.h"

namespace hx::list {

// A counted reference to a text store: one pointer per element, where a shared_ptr takes two.
// Elements outlive their collection, and so does the store while any of them names it.
class SharedTextStore {
 public:
  SharedTextStore() = default;
  static SharedTextStore New() { return SharedTextStore(new Counted()); }
  SharedTextStore(const SharedTextStore& other) noexcept : counted_(other.counted_) {
    if (counted_) counted_->users.fetch_add(1, std::memory_order_relaxed);
  }
  SharedTextStore& operator=(const SharedTextStore& other) noexcept {
    SharedTextStore copy(other);
    std::swap(counted_, copy.counted_);
    return *this;
  }
  ~SharedTextStore() {
    if (counted_ && counted_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete counted_;
  }

  explicit operator bool() const { return counted_ != nullptr; }
  frame::TextStore& operator*() const { return counted_->store; }
  frame::TextStore* operator->() const { return &counted_->store; }

 private:
  struct Counted {
    frame::TextStore store;
    std::atomic<std::uint32_t> users{1};
  };
  explicit SharedTextStore(Counted* counted) : counted_(counted) {}

  Counted* counted_ = nullptr;
};

// Where allocate() left room for the State of the element allocate_shared builds next.
// Initial-exec: eight bytes of the static TLS that the C library keeps spare for loaded
// libraries, read without __tls_get_addr; a dynamic TLS block of a loaded library is one that
// LeakSanitizer's exit scan (GCC 12's runtime) can trip over.
[[gnu::tls_model("initial-exec")]] inline thread_local void* pendingState = nullptr;

// allocate_shared's allocator for a list element (whose constructor is private): the element,
// its reference counts and its State take one allocation. allocate() asks for room for the
// State after the counted element; construct(), which allocate_shared calls next, builds the
// element with its State there. The State's class-specific delete only ends its lifetime.
template <class T, class Element>
struct WithStateAllocator {
  using value_type = T;
  using State = typename Element::State;

  WithStateAllocator() = default;
  template <class U>
  WithStateAllocator(const WithStateAllocator<U, Element>&) noexcept {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    void* bytes = ::operator new(Size(n));
    pendingState = static_cast<std::byte*>(bytes) + StateAt(n);
    return static_cast<T*>(bytes);
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
  template <class U>
  void construct(U* at) {
    U::State::Construct(at, std::exchange(pendingState, nullptr));
  }
  template <class U>
  void destroy(U* at) noexcept {
    std::destroy_at(at);
  }
  friend bool operator==(const WithStateAllocator&, const WithStateAllocator&) { return true; }

 private:
  static constexpr std::size_t StateAt(std::size_t n) {
    return (sizeof(T) * n + alignof(State) - 1) / alignof(State) * alignof(State);
  }
  static constexpr std::size_t Size(std::size_t n) { return StateAt(n) + sizeof(State); }
};

template <class T>
std::shared_ptr<T> MakeElement() {
  return std::allocate_shared<T>(WithStateAllocator<T, T>());
}

}  // namespace hx::list
