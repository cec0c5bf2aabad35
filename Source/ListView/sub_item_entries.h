#pragma once

// An item's sub-items: most items have a few (one per further Report column), kept in place
// in their collection without entries or an index of their own; a longer collection moves into
// a keyed collection for good. Either way the sub-items are read by 1-based position or by the
// decimal text of their Index, as every list collection is. Not installed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "hx/frame/keyed_collection.h"

namespace hx {
class ASPListSubItem;
}

namespace hx::list {

class SubItemEntries {
 public:
  using Element = std::shared_ptr<ASPListSubItem>;

  SubItemEntries() = default;
  SubItemEntries(const SubItemEntries&) = delete;
  SubItemEntries& operator=(const SubItemEntries&) = delete;
  ~SubItemEntries();

  std::int32_t Count() const;
  // A number names a 1-based position, a text a key; an object stands for its default value.
  const Element& Item(const Variant& indexKey) const;
  // Takes the entry out and hands back its element.
  Element Remove(const Variant& indexKey);
  // Stores the element, which answers `key` from IndexedKey, at the end. DuplicateKey (checked
  // first) leaves the collection unchanged.
  void AddEntry(Element element, std::string_view key);
  // The element at a 0-based position.
  const Element& At(std::size_t position) const;
  // A snapshot of the elements in position order, for For Each.
  std::shared_ptr<Enumerator> NewEnum() const;
  // Lays a keyed collection's order out as an array, so a walk by position reads it in sequence.
  void PrepareWalk() const;

 private:
  static constexpr std::size_t kInPlace = 4;

  // The 0-based position Item names, while the entries are in place.
  std::size_t PositionOf(const Variant& indexKey) const;

  std::uint32_t count_ = 0;  // of the entries in place
  Element inPlace_[kInPlace];
  std::unique_ptr<frame::KeyedCollection<ASPListSubItem>> many_;
};

}  // namespace hx::list
