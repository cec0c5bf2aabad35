#pragma once

// The ordered collection behind every collection class: entries under unique text keys
// (compared ignoring letter case, in any alphabet: hx/frame/keys.h), read by 1-based position or by
// key. Keep this interface narrow; the storage behind it may change.
//
// The sequence is a treap ordered by position (each slot knows its subtree's size, so position
// to slot and slot to position take O(log n) expected), with the least Level of every subtree
// for the tree's "first later entry not deeper than" search. The key index is an open-addressing
// table of slots that keeps each key's folded hash: a key is compared only against slots of the
// same hash. A collection of a few entries has no index: a walk finds its keys. An element type
// that keeps the key it was stored under (IndexedKey, found by argument-dependent lookup) is
// compared by that key; for any other the entry keeps a copy.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "hx/frame/keys.h"
#include "hx/frame/pool.h"
#include "hx/object.h"

namespace hx::frame {

enum class Placement { End, Before, After };

// What an Item argument names, read from its resolved value: a text names a key; any number a
// 1-based position, also one beyond 32 bits, which is just out of range. ArgumentNotOptional
// when the argument is missing, OutOfRange for a position outside 1..count.
struct ItemArgument {
  const std::string* key = nullptr;  // in the value read
  std::size_t position = 0;          // 0-based, when no key
};
inline ItemArgument ReadItemArgument(const Variant& value, std::size_t count) {
  if (value.IsMissing()) throw AutomationError(ErrorCode::ArgumentNotOptional);
  if (value.IsText()) return {value.Get<std::string>(), 0};
  const double position = std::nearbyint(value.ToDouble());
  if (!(position >= 1 && position <= static_cast<double>(count))) {
    throw AutomationError(ErrorCode::OutOfRange);
  }
  return {nullptr, static_cast<std::size_t>(position) - 1};
}

// A treap priority mixed from a node's address (nodes never move): any well-mixed value keeps a
// treap balanced in expectation.
inline std::uint64_t TreapPriority(const void* node) {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// A whole number as the text std::to_string gives it, without an allocation: the key of the
// collections that store each element under its Index.
class NumberKey {
 public:
  explicit NumberKey(std::int32_t number)
      : size_(static_cast<std::uint8_t>(
            std::to_chars(digits_, digits_ + sizeof digits_, number).ptr - digits_)) {}
  operator std::string_view() const { return {digits_, size_}; }  // NOLINT: reads as the text

 private:
  char digits_[11];
  std::uint8_t size_;
};

// An element that answers, for as long as it is in a collection, the key it was added under.
template <class T>
concept KeepsIndexedKey = requires(const T& element) {
  { IndexedKey(element) } -> std::convertible_to<std::string_view>;
};

template <class T>
class KeyedCollection {
 public:
  using Element = std::shared_ptr<T>;

  // One entry; its position follows from where it sits in the treap. Handed to callers only as
  // an identity to ask the position of.
  struct NoKey {};
  struct Slot {
    Element element;
    // As stored by AddEntry; a later change of the element's own key is not seen.
    [[no_unique_address]] std::conditional_t<KeepsIndexedKey<T>, NoKey, std::string> key;
    Slot* left = nullptr;
    Slot* right = nullptr;
    Slot* up = nullptr;
    std::uint32_t hash = 0;  // the low half of the key's hash: enough to tell keys apart mostly
    std::uint32_t size : 31 = 1;
    std::uint32_t pooled : 1 = 0;
    std::int32_t level = 0;
    std::int32_t minLevel = 0;
  };

  KeyedCollection() = default;
  KeyedCollection(KeyedCollection&& other) noexcept
      : slots_(std::move(other.slots_)),
        root_(std::exchange(other.root_, nullptr)),
        index_(std::move(other.index_)),
        caseSensitive_(other.caseSensitive_) {
    other.index_.clear();
    // The order array stays behind: it is laid out again on the first walk.
    inOrderValid_ = !root_;
    other.inOrder_.clear();
    other.inOrderValid_ = true;
  }
  KeyedCollection& operator=(KeyedCollection&&) = delete;
  ~KeyedCollection() { Clear(root_); }

  std::int32_t Count() const { return static_cast<std::int32_t>(SizeOf(root_)); }

  // A number names a 1-based position, a text a key; an object stands for its default value.
  const Element& Item(const Variant& indexKey) const { return SlotOf(indexKey)->element; }

  // Takes the entry out and hands back its element.
  Element Remove(const Variant& indexKey) { return RemoveEntry(EntryOf(indexKey)); }

  // The entry Item would read, for callers that keep their own index beside the collection.
  const Slot* EntryOf(const Variant& indexKey) const { return SlotOf(indexKey); }

  Element RemoveEntry(const Slot* entry) {
    auto* slot = const_cast<Slot*>(entry);
    Element element = std::move(slot->element);
    Unindex(slot);
    Unlink(slot);
    FreeSlot(slot);
    inOrderValid_ = false;
    return element;
  }

  // Stores the element under the key at the end, or directly before or after the entry with
  // the neighbour key. DuplicateKey (checked first) or NotFound leave the collection unchanged.
  // level feeds FirstAfterAtMost. Returns the new entry.
  // An element that keeps its indexed key must answer `key` from IndexedKey.
  const Slot* AddEntry(Element element, std::string_view key, Placement placement = Placement::End,
                       std::string_view neighbour = {}, std::int32_t level = 0) {
    const std::size_t hash = HashOf(key);
    if (FindSlot(key, hash)) throw AutomationError(ErrorCode::DuplicateKey, std::string(key));
    std::size_t at = SizeOf(root_);
    if (placement != Placement::End) {
      at = PositionOfKey(neighbour) + (placement == Placement::After ? 1 : 0);
    }
    ReserveIndex();
    Slot* added = NewSlot();
    try {
      if constexpr (!KeepsIndexedKey<T>) added->key = key;
    } catch (...) {
      FreeSlot(added);
      throw;
    }
    added->element = std::move(element);
    added->hash = static_cast<std::uint32_t>(hash);
    added->level = added->minLevel = level;
    LinkAt(added, at);
    Index(added);
    inOrderValid_ = false;
    return added;
  }

  // Whether keys compare byte for byte instead of ignoring letter case.
  bool CaseSensitive() const { return caseSensitive_; }
  // Switches how keys compare, keeping every entry. Switching to ignoring letter case fails
  // with DuplicateKey, leaving the collection as it was, when two keys would then agree.
  void CaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    std::vector<Slot*> slots;
    for (Slot* at = root_ ? const_cast<Slot*>(Leftmost(root_)) : nullptr; at; at = Next(at)) {
      slots.push_back(at);
    }
    if (!value) {
      KeyedCollection<int> folded;
      for (Slot* slot : slots) {
        const std::string_view key = KeyOf(*slot);
        if (folded.Find(key)) throw AutomationError(ErrorCode::DuplicateKey, std::string(key));
        folded.AddEntry(nullptr, key);
      }
    }
    caseSensitive_ = value;
    for (Slot* slot : slots) slot->hash = static_cast<std::uint32_t>(HashOf(KeyOf(*slot)));
    std::fill(index_.begin(), index_.end(), nullptr);
    for (Slot* slot : slots) Index(slot);
  }

  // The element under a key (ignoring letter case unless CaseSensitive), or nullptr.
  const T* Find(std::string_view key) const {
    const Slot* slot = FindSlot(key, HashOf(key));
    return slot ? slot->element.get() : nullptr;
  }

  // The element at a 0-based position, for renderers that walk the collection in order.
  const Element& At(std::size_t position) const { return SlotAt(position)->element; }

  // The 0-based position of an entry still in the collection.
  std::size_t PositionOf(const Slot* slot) const {
    std::size_t position = SizeOf(slot->left);
    for (; slot->up; slot = slot->up) {
      if (slot == slot->up->right) position += SizeOf(slot->up->left) + 1;
    }
    return position;
  }

  // The element of the first entry after the 0-based position whose level is at most `level`,
  // or nullptr when there is none.
  const Element* FirstAfterAtMost(std::size_t position, std::int32_t level) const {
    const Slot* found = FirstAtMost(root_, position + 1, level);
    return found ? &found->element : nullptr;
  }

  // The enumerator behind NewEnum: a snapshot of the elements in position order.
  std::shared_ptr<Enumerator> NewEnum() const {
    std::vector<Variant> elements;
    elements.reserve(SizeOf(root_));
    for (const auto& element : *this) elements.emplace_back(element);
    return std::make_shared<Enumerator>(std::move(elements));
  }

  // Range-for over the elements in position order. The order is kept as a plain array from
  // the first walk after a change to the next change, so repeated walks (the request-state
  // pass, then the render) read memory in sequence; a walk costs O(n) either way.
  class Iterator {
   public:
    explicit Iterator(const Slot* const* at) : at_(at) {}
    const Element& operator*() const { return (*at_)->element; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const Slot* const* at_;
  };
  Iterator begin() const { return Iterator(InOrder().data()); }
  // Lays the order out as an array, as begin does, for a walk by position.
  void PrepareWalk() const { InOrder(); }
  Iterator end() const { return Iterator(InOrder().data() + inOrder_.size()); }

 private:
  static std::size_t SizeOf(const Slot* slot) { return slot ? slot->size : 0; }

  // A collection's first entries get an allocation each: most collections stay that small (a
  // list item's sub-items), and a pool (even an empty one) would cost them more. Later ones come
  // from the pool.
  static constexpr std::size_t kUnpooledEntries = 8;

  Slot* NewSlot() {
    if (SizeOf(root_) < kUnpooledEntries) return new Slot();
    if (!slots_) slots_ = std::make_unique<Pool<Slot>>();
    Slot* slot = slots_->New();
    slot->pooled = 1;
    return slot;
  }

  void FreeSlot(Slot* slot) noexcept {
    if (slot->pooled) return slots_->Delete(slot);
    delete slot;
  }

  void Clear(Slot* slot) noexcept {
    // Iterative, so a long collection is freed without deep recursion.
    while (slot) {
      if (slot->left) {
        Slot* left = slot->left;
        slot->left = left->right;
        left->right = slot;
        slot = left;
      } else {
        Slot* right = slot->right;
        FreeSlot(slot);
        slot = right;
      }
    }
  }

  const std::vector<const Slot*>& InOrder() const {
    if (inOrderValid_) return inOrder_;
    inOrder_.clear();
    inOrder_.reserve(SizeOf(root_));
    // In-order by parent links: each edge is passed twice.
    const Slot* at = root_ ? Leftmost(root_) : nullptr;
    while (at) {
      inOrder_.push_back(at);
      if (at->right) {
        at = Leftmost(at->right);
      } else {
        while (at->up && at == at->up->right) at = at->up;
        at = at->up;
      }
    }
    inOrderValid_ = true;
    return inOrder_;
  }

  static const Slot* Leftmost(const Slot* slot) {
    while (slot->left) slot = slot->left;
    return slot;
  }

  static void Update(Slot* slot) {
    slot->size = 1;
    slot->minLevel = slot->level;
    for (const Slot* child : {slot->left, slot->right}) {
      if (!child) continue;
      slot->size += child->size;
      if (child->minLevel < slot->minLevel) slot->minLevel = child->minLevel;
    }
  }

  static std::uint64_t Priority(const Slot* slot) { return TreapPriority(slot); }

  // Replaces `from` by `to` in from's parent (or at the root).
  void Replace(Slot* from, Slot* to) {
    Slot* up = from->up;
    if (!up) {
      root_ = to;
    } else if (up->left == from) {
      up->left = to;
    } else {
      up->right = to;
    }
    if (to) to->up = up;
  }

  // Lifts a slot above its parent, keeping the in-order sequence.
  void RotateUp(Slot* slot) {
    Slot* up = slot->up;
    Replace(up, slot);
    if (up->left == slot) {
      up->left = slot->right;
      if (up->left) up->left->up = up;
      slot->right = up;
    } else {
      up->right = slot->left;
      if (up->right) up->right->up = up;
      slot->left = up;
    }
    up->up = slot;
    Update(up);
    Update(slot);
  }

  void LinkAt(Slot* slot, std::size_t position) {
    if (!root_) {
      root_ = slot;
      return;
    }
    // Down to the leaf place of the position, counting the new entry into every subtree passed.
    Slot* at = root_;
    for (;;) {
      ++at->size;
      if (slot->level < at->minLevel) at->minLevel = slot->level;
      const std::size_t left = SizeOf(at->left);
      if (position <= left) {
        if (!at->left) {
          at->left = slot;
          break;
        }
        at = at->left;
      } else {
        position -= left + 1;
        if (!at->right) {
          at->right = slot;
          break;
        }
        at = at->right;
      }
    }
    slot->up = at;
    while (slot->up && Priority(slot->up) < Priority(slot)) RotateUp(slot);
  }

  void Unlink(Slot* slot) {
    // Down to a leaf, then cut off.
    while (slot->left || slot->right) {
      Slot* child = !slot->right                                   ? slot->left
                    : !slot->left                                  ? slot->right
                    : Priority(slot->left) > Priority(slot->right) ? slot->left
                                                                   : slot->right;
      RotateUp(child);
    }
    Slot* up = slot->up;
    Replace(slot, nullptr);
    for (; up; up = up->up) Update(up);
  }

  const Slot* SlotAt(std::size_t position) const {
    if (inOrderValid_) return inOrder_[position];
    const Slot* at = root_;
    for (;;) {
      const std::size_t left = SizeOf(at->left);
      if (position == left) return at;
      if (position < left) {
        at = at->left;
      } else {
        position -= left + 1;
        at = at->right;
      }
    }
  }

  // The first slot of the subtree at 0-based subtree position `from` or later whose level is at
  // most `level`. The least level of each subtree lets whole subtrees be passed over.
  static const Slot* FirstAtMost(const Slot* at, std::size_t from, std::int32_t level) {
    if (!at || at->minLevel > level || from >= at->size) return nullptr;
    const std::size_t left = SizeOf(at->left);
    if (from < left) {
      if (const Slot* found = FirstAtMost(at->left, from, level)) return found;
    }
    if (from <= left && at->level <= level) return at;
    return FirstAtMost(at->right, from > left + 1 ? from - left - 1 : 0, level);
  }

  Slot* SlotOf(const Variant& indexKey) const {
    const Variant value = indexKey.Resolved();
    const ItemArgument named = ReadItemArgument(value, static_cast<std::size_t>(Count()));
    if (!named.key) return const_cast<Slot*>(SlotAt(named.position));
    Slot* slot = FindSlot(*named.key, HashOf(*named.key));
    if (!slot) throw AutomationError(ErrorCode::NotFound, *named.key);
    return slot;
  }

  std::size_t PositionOfKey(std::string_view key) const {
    const Slot* slot = FindSlot(key, HashOf(key));
    if (!slot) throw AutomationError(ErrorCode::NotFound, std::string(key));
    return PositionOf(slot);
  }

  // A key's hash and key equality as the collection compares keys.
  std::size_t HashOf(std::string_view key) const {
    return caseSensitive_ ? std::hash<std::string_view>()(key) : KeyHash(key);
  }
  bool Same(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? a == b : KeysEqual(a, b);
  }

  // The key index: linear probing over a power-of-two table at most half full; removal shifts
  // the following run back, so no tombstones build up.
  std::size_t Mask() const { return index_.size() - 1; }

  Slot* FindSlot(std::string_view key, std::size_t hash) const {
    if (index_.empty()) {
      for (Slot* at = root_ ? const_cast<Slot*>(Leftmost(root_)) : nullptr; at; at = Next(at)) {
        if (at->hash == static_cast<std::uint32_t>(hash) && Same(KeyOf(*at), key)) return at;
      }
      return nullptr;
    }
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      Slot* slot = index_[at];
      if (!slot) return nullptr;
      if (slot->hash == static_cast<std::uint32_t>(hash) && Same(KeyOf(*slot), key)) {
        return slot;
      }
    }
  }

  // Something that reads as the key a slot was stored under.
  static decltype(auto) KeyOf(const Slot& slot) {
    if constexpr (KeepsIndexedKey<T>) {
      return IndexedKey(*slot.element);
    } else {
      return std::string_view(slot.key);
    }
  }

  // The slot after one in position order.
  static Slot* Next(Slot* at) {
    if (at->right) {
      at = at->right;
      while (at->left) at = at->left;
      return at;
    }
    while (at->up && at == at->up->right) at = at->up;
    return at->up;
  }

  // Most collections (a list item's sub-items) stay this small; they are searched by a walk and
  // need no index. The index, once made, stays.
  static constexpr std::size_t kUnindexedEntries = 8;

  void ReserveIndex() {
    const std::size_t count = SizeOf(root_) + 1;
    if (index_.empty() && count <= kUnindexedEntries) return;
    if (count * 2 <= index_.size()) return;
    std::vector<Slot*> old(std::max<std::size_t>(index_.size() * 2, 4 * kUnindexedEntries),
                           nullptr);
    old.swap(index_);
    if (old.empty()) {
      for (Slot* at = root_ ? const_cast<Slot*>(Leftmost(root_)) : nullptr; at; at = Next(at)) {
        Index(at);
      }
    }
    for (Slot* slot : old) {
      if (slot) Index(slot);
    }
  }

  void Index(Slot* slot) {
    if (index_.empty()) return;
    std::size_t at = slot->hash & Mask();
    while (index_[at]) at = (at + 1) & Mask();
    index_[at] = slot;
  }

  void Unindex(const Slot* slot) {
    if (index_.empty()) return;
    std::size_t hole = slot->hash & Mask();
    while (index_[hole] != slot) hole = (hole + 1) & Mask();
    index_[hole] = nullptr;
    for (std::size_t at = (hole + 1) & Mask(); index_[at]; at = (at + 1) & Mask()) {
      const std::size_t home = index_[at]->hash & Mask();
      // Moves back when its home lies cyclically outside (hole, at].
      if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
        index_[hole] = index_[at];
        index_[at] = nullptr;
        hole = at;
      }
    }
  }

  std::unique_ptr<Pool<Slot>> slots_;  // declared first, so that it goes after its entries
  Slot* root_ = nullptr;
  std::vector<Slot*> index_;
  mutable std::vector<const Slot*> inOrder_;
  mutable bool inOrderValid_ = true;
  bool caseSensitive_ = false;
};

}  // namespace hx::frame
