/*
 * Keeps an item's sub-items in a four-slot array and moves them into a keyed collection when a
 * fifth arrives. From then on many_ is set and every call goes to it, even if removals bring the
 * count back to four or fewer; count_ and the array matter only while many_ is null. Keys are not
 * stored in place: each element gives its own through IndexedKey, so a lookup by key scans the
 * array.
 */
#include "sub_item_entries.h"

#include <string>
#include <utility>
#include <vector>

#include "list_internal.h"

namespace hx::list {

SubItemEntries::~SubItemEntries() = default;

std::int32_t SubItemEntries::Count() const {
  return many_ ? many_->Count() : static_cast<std::int32_t>(count_);
}

const SubItemEntries::Element& SubItemEntries::Item(const Variant& indexKey) const {
  if (many_) return many_->Item(indexKey);
  return inPlace_[PositionOf(indexKey)];
}

SubItemEntries::Element SubItemEntries::Remove(const Variant& indexKey) {
  if (many_) return many_->Remove(indexKey);
  std::size_t at = PositionOf(indexKey);
  Element removed = std::move(inPlace_[at]);
  // Closes the gap so positions stay dense: removing position 1 of 4 moves 2 and 3 down, and the
  // move leaves the vacated last slot null.
  for (; at + 1 < count_; ++at) inPlace_[at] = std::move(inPlace_[at + 1]);
  --count_;
  return removed;
}

void SubItemEntries::AddEntry(Element element, std::string_view key) {
  if (!many_) {
    for (std::size_t at = 0; at < count_; ++at) {
      if (frame::KeysEqual(IndexedKey(*inPlace_[at]), key)) {
        throw AutomationError(ErrorCode::DuplicateKey, std::string(key));
      }
    }
    if (count_ < kInPlace) {
      inPlace_[count_++] = std::move(element);
      return;
    }
    // Full: the entries move into a keyed collection, which only then takes them over.
    auto keyed = std::make_unique<frame::KeyedCollection<ASPListSubItem>>();
    // Copies the pointers instead of moving them, so if an AddEntry throws, the array and count_
    // still hold everything.
    for (std::size_t at = 0; at < count_; ++at) {
      keyed->AddEntry(inPlace_[at], IndexedKey(*inPlace_[at]));
    }
    many_ = std::move(keyed);
    for (Element& moved : inPlace_) moved.reset();
    count_ = 0;
  }
  many_->AddEntry(std::move(element), key);
}

const SubItemEntries::Element& SubItemEntries::At(std::size_t position) const {
  return many_ ? many_->At(position) : inPlace_[position];
}

std::shared_ptr<Enumerator> SubItemEntries::NewEnum() const {
  if (many_) return many_->NewEnum();
  std::vector<Variant> elements(inPlace_, inPlace_ + count_);
  return std::make_shared<Enumerator>(std::move(elements));
}

void SubItemEntries::PrepareWalk() const {
  if (many_) many_->begin();
}

std::size_t SubItemEntries::PositionOf(const Variant& indexKey) const {
  const Variant value = indexKey.Resolved();
  const frame::ItemArgument named = frame::ReadItemArgument(value, count_);
  if (!named.key) return named.position;
  for (std::size_t at = 0; at < count_; ++at) {
    if (frame::KeysEqual(IndexedKey(*inPlace_[at]), *named.key)) return at;
  }
  throw AutomationError(ErrorCode::NotFound, *named.key);
}

}  // namespace hx::list
