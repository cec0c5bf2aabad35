#pragma once

// The ordered collection behind every collection class: entries under unique text keys
// (compared ignoring letter case, in any alphabet: hx/frame/keys.h), read by 1-based position or by
// key. Keep this interface narrow; the storage behind it may change.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hx/frame/keys.h"
#include "hx/object.h"

namespace hx::frame {

enum class Placement { End, Before, After };

template <class T>
class KeyedCollection {
 public:
  using Element = std::shared_ptr<T>;

 private:
  struct Entry {
    std::string key;
    Element element;
  };

 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

  // A number names a 1-based position, a text a key; an object stands for its default value.
  const Element& Item(const Variant& indexKey) const {
    return entries_[PositionOf(indexKey)].element;
  }

  void Remove(const Variant& indexKey) {
    const std::size_t position = PositionOf(indexKey);
    byKey_.erase(entries_[position].key);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  }

  // Stores the element under the key at the end, or directly before or after the entry with
  // the neighbour key. DuplicateKey or NotFound leave the collection unchanged.
  void AddEntry(Element element, std::string key, Placement placement = Placement::End,
                std::string_view neighbour = {}) {
    // Into the key map first, so the key is hashed once; taken out again if the neighbour is
    // missing. A neighbour with the new key itself is then found in the map but not in the
    // sequence: not found, as it should be.
    const auto [slot, added] = byKey_.try_emplace(key, element);
    if (!added) throw AutomationError(ErrorCode::DuplicateKey, key);
    std::size_t at = entries_.size();
    if (placement != Placement::End) {
      try {
        at = PositionOfKey(neighbour) + (placement == Placement::After ? 1 : 0);
      } catch (...) {
        byKey_.erase(slot);
        throw;
      }
    }
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at),
                    Entry{std::move(key), std::move(element)});
  }

  // The element under a key (ignoring letter case), or nullptr.
  const T* Find(std::string_view key) const {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : found->second.get();
  }

  // The element at a 0-based position, for renderers that walk the collection in order.
  const Element& At(std::size_t position) const { return entries_[position].element; }

  // The enumerator behind NewEnum: a snapshot of the elements in position order.
  std::shared_ptr<Enumerator> NewEnum() const {
    std::vector<Variant> elements;
    elements.reserve(entries_.size());
    for (const auto& entry : entries_) elements.emplace_back(entry.element);
    return std::make_shared<Enumerator>(std::move(elements));
  }

  // Range-for over the elements in position order.
  class Iterator {
   public:
    explicit Iterator(typename std::vector<Entry>::const_iterator at) : at_(at) {}
    const Element& operator*() const { return at_->element; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    typename std::vector<Entry>::const_iterator at_;
  };
  Iterator begin() const { return Iterator(entries_.begin()); }
  Iterator end() const { return Iterator(entries_.end()); }

 private:
  std::size_t PositionOf(const Variant& indexKey) const {
    const Variant value = indexKey.Resolved();
    if (value.IsMissing()) throw AutomationError(ErrorCode::ArgumentNotOptional);
    if (value.IsText()) return PositionOfKey(*value.Get<std::string>());
    // Any number is a position, also one beyond 32 bits: it is just out of range.
    const double position = std::nearbyint(value.ToDouble());
    if (!(position >= 1 && position <= Count())) throw AutomationError(ErrorCode::OutOfRange);
    return static_cast<std::size_t>(position) - 1;
  }

  std::size_t PositionOfKey(std::string_view key) const {
    // The key map finds the element; its position is then found by pointer, from the back,
    // where neighbours of new entries usually stand.
    const auto found = byKey_.find(key);
    if (found != byKey_.end()) {
      for (std::size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].element == found->second && KeysEqual(entries_[i].key, key)) {
          return i;
        }
      }
    }
    throw AutomationError(ErrorCode::NotFound, std::string(key));
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, Element, KeyHasher, KeyEquality> byKey_;
};

// A collection class as scripts see it, apart from its own Add: Item (by position or key),
// Count, Remove and NewEnum over a keyed collection, and range-for for C++ callers.
template <class Element>
class CollectionObject : public Object {
 public:
  // A number is a 1-based position, a text a key ("3" is a key, 3 a position).
  std::shared_ptr<Element> Item(const Variant& indexKey) const { return entries_.Item(indexKey); }
  std::int32_t Count() const { return entries_.Count(); }
  // Later elements move forward; nothing is renumbered.
  void Remove(const Variant& indexKey) { entries_.Remove(indexKey); }
  std::shared_ptr<Enumerator> NewEnum() const { return entries_.NewEnum(); }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 protected:
  KeyedCollection<Element> entries_;
};

}  // namespace hx::frame
