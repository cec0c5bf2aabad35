#pragma once

// Range-for over a collection class's elements in position order, for C++ callers. The
// collection's layout stays inside its library: the iterator asks the collection for the
// element at each position.

#include <cstdint>
#include <memory>

namespace hx {

/// Walks a collection's elements in position order; the collection must not change meanwhile.
template <class Collection, class Element>
class CollectionIterator {
 public:
  /// The iterator at a 0-based position of the collection.
  CollectionIterator(const Collection& collection, std::int32_t position)
      : collection_(&collection), position_(position) {}

  /// The element at the iterator's position.
  const std::shared_ptr<Element>& operator*() const { return collection_->At(position_); }
  /// Steps to the next position.
  CollectionIterator& operator++() {
    ++position_;
    return *this;
  }
  /// Equal at the same position of the same collection.
  bool operator==(const CollectionIterator&) const = default;

 private:
  const Collection* collection_;
  std::int32_t position_;
};

}  // namespace hx
