#pragma once

// Objects of one type kept in chunks that grow as the pool does, so that a collection's many
// small objects cost no allocation (and no allocator header) each. A place given back is the next
// one handed out; objects never move. The pool destroys what is still in it when it goes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace hx::frame {

template <class T>
class Pool {
 public:
  Pool() = default;
  Pool(Pool&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        byAddress_(std::move(other.byAddress_)),
        used_(std::exchange(other.used_, 0)),
        free_(std::exchange(other.free_, nullptr)) {
    other.chunks_.clear();
    other.byAddress_.clear();
  }
  Pool& operator=(Pool&&) = delete;
  ~Pool() {
    for (Chunk& chunk : chunks_) {
      const std::size_t used = &chunk == &chunks_.back() ? used_ : chunk.count;
      for (std::size_t i = 0; i < used; ++i) {
        if (chunk.IsLive(i)) std::destroy_at(chunk.At(i));
      }
    }
  }

  // A new object; on failure (of the allocation or the constructor) the pool is as it was.
  template <class... Args>
  T* New(Args&&... args) {
    Unit* unit = free_;
    Unit* nextFree = nullptr;
    if (unit) {
      nextFree = NextFree(unit);  // read before the object is built over it
    } else {
      if (chunks_.empty() || used_ == chunks_.back().count) Grow();
      unit = &chunks_.back().units[used_];
    }
    T* object = new (unit->bytes) T(std::forward<Args>(args)...);
    if (unit == free_) {
      free_ = nextFree;
    } else {
      ++used_;
    }
    SetLive(unit, true);
    return object;
  }

  void Delete(T* object) noexcept {
    std::destroy_at(object);
    auto* unit = reinterpret_cast<Unit*>(object);
    SetLive(unit, false);
    *reinterpret_cast<Unit**>(unit->bytes) = free_;
    free_ = unit;
  }

 private:
  struct Unit {
    alignas(std::max(alignof(T),
                     alignof(Unit*))) std::byte bytes[std::max(sizeof(T), sizeof(Unit*))];
  };
  struct Chunk {
    std::unique_ptr<Unit[]> units;
    std::unique_ptr<std::uint64_t[]> live;  // a bit per unit
    std::size_t count;
    T* At(std::size_t i) { return std::launder(reinterpret_cast<T*>(units[i].bytes)); }
    bool IsLive(std::size_t i) const { return (live[i / 64] >> (i % 64)) & 1; }
  };

  static constexpr std::size_t kFirstChunk = 4;
  static constexpr std::size_t kLargestChunk = 4096;

  static Unit* NextFree(Unit* unit) { return *reinterpret_cast<Unit**>(unit->bytes); }

  void Grow() {
    const std::size_t count =
        chunks_.empty() ? kFirstChunk : std::min(chunks_.back().count * 2, kLargestChunk);
    Chunk chunk{std::make_unique_for_overwrite<Unit[]>(count),
                std::make_unique<std::uint64_t[]>((count + 63) / 64), count};
    chunks_.reserve(chunks_.size() + 1);
    byAddress_.reserve(chunks_.size() + 1);
    const Unit* first = chunk.units.get();
    const auto at = std::upper_bound(
        byAddress_.begin(), byAddress_.end(), first,
        [&](const Unit* unit, std::size_t index) { return unit < chunks_[index].units.get(); });
    byAddress_.insert(at, chunks_.size());
    chunks_.push_back(std::move(chunk));
    used_ = 0;
  }

  // The chunk a unit lies in, by a binary search over the chunks' addresses.
  void SetLive(Unit* unit, bool live) {
    const auto after = std::upper_bound(
        byAddress_.begin(), byAddress_.end(), unit,
        [&](const Unit* u, std::size_t index) { return u < chunks_[index].units.get(); });
    Chunk& chunk = chunks_[*std::prev(after)];
    const auto i = static_cast<std::size_t>(unit - chunk.units.get());
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    chunk.live[i / 64] = live ? chunk.live[i / 64] | bit : chunk.live[i / 64] & ~bit;
  }

  std::vector<Chunk> chunks_;
  std::vector<std::size_t> byAddress_;  // indices of chunks_, in address order
  std::size_t used_ = 0;                // units handed out of the last chunk
  Unit* free_ = nullptr;
};

}  // namespace hx::frame
