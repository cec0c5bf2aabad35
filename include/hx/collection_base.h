#pragma once

/// \file
/// The members every collection class has besides its own Add and Describe: Item, Count, Remove
/// and NewEnum for late-bound callers, range-for for C++ callers. Each collection class derives
/// from CollectionBase; the members are defined (and instantiated once) inside its library,
/// where the collection's state is known.

#include <cstdint>
#include <memory>

#include "hx/api.h"
#include "hx/collection_iterator.h"
#include "hx/object.h"
#include "hx/variant.h"

namespace hx {

/// The shared members of Collection, whose elements are Elements.
template <class Collection, class Element>
class HX_API CollectionBase : public Object {
 public:
  /// Range-for over the elements in position order.
  using Iterator = CollectionIterator<Collection, Element>;

  /// A number is a 1-based position, a text a key, compared ignoring letter case ("3" is a key,
  /// 3 a position).
  std::shared_ptr<Element> Item(const Variant& indexKey) const;
  /// How many elements the collection holds.
  std::int32_t Count() const;
  /// Takes an element out (by position or key); later elements move forward, nothing is
  /// renumbered.
  void Remove(const Variant& indexKey);
  /// A snapshot of the elements in position order, for For Each.
  std::shared_ptr<Enumerator> NewEnum() const;

  /// The first element.
  Iterator begin() const;
  /// Past the last element.
  Iterator end() const;

 private:
  friend Iterator;

  // The element at a 0-based position.
  const std::shared_ptr<Element>& At(std::int32_t position) const;
};

}  // namespace hx
