#pragma once

// The definitions of CollectionBase's members, for the library of a collection class, which
// instantiates them once beside the class. Collection::State keeps the elements in `entries`
// (Item, Count, Remove, At, NewEnum, PrepareWalk); a State with a Remove of its own does the
// removing instead, for collections that keep more than the entries.

#include <cstddef>

#include "hx/collection_base.h"

namespace hx {

template <class Collection, class Element>
std::shared_ptr<Element> CollectionBase<Collection, Element>::Item(const Variant& indexKey) const {
  return Collection::State::Of(static_cast<const Collection&>(*this)).entries.Item(indexKey);
}
template <class Collection, class Element>
std::int32_t CollectionBase<Collection, Element>::Count() const {
  return Collection::State::Of(static_cast<const Collection&>(*this)).entries.Count();
}
template <class Collection, class Element>
void CollectionBase<Collection, Element>::Remove(const Variant& indexKey) {
  auto& state = Collection::State::Of(static_cast<Collection&>(*this));
  if constexpr (requires { state.Remove(indexKey); }) {
    state.Remove(indexKey);
  } else {
    state.entries.Remove(indexKey);
  }
}
template <class Collection, class Element>
std::shared_ptr<Enumerator> CollectionBase<Collection, Element>::NewEnum() const {
  return Collection::State::Of(static_cast<const Collection&>(*this)).entries.NewEnum();
}
template <class Collection, class Element>
auto CollectionBase<Collection, Element>::begin() const -> Iterator {
  const auto& self = static_cast<const Collection&>(*this);
  // Lays the order out as an array first, so each step reads the next element in sequence.
  Collection::State::Of(self).entries.PrepareWalk();
  return Iterator(self, 0);
}
template <class Collection, class Element>
auto CollectionBase<Collection, Element>::end() const -> Iterator {
  return Iterator(static_cast<const Collection&>(*this), Count());
}
template <class Collection, class Element>
const std::shared_ptr<Element>& CollectionBase<Collection, Element>::At(
    std::int32_t position) const {
  return Collection::State::Of(static_cast<const Collection&>(*this))
      .entries.At(static_cast<std::size_t>(position));
}

}  // namespace hx
