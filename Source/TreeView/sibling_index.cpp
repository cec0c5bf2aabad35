/*
 * Finds the last node added under a given Relative text by hashing the text to a group's root and
 * following right links from there. Insert and Erase reshape a group by rotations, which also
 * update the table when the root changes. Nodes are compared by their position in the collection,
 * so a node needs its entry set before Insert, and its parentKey must stay the same until Erase.
 */
#include <functional>

#include "tree_internal.h"

namespace hx::tree {
namespace {

std::uint64_t PriorityOf(const NodeFields& f) {
  return frame::TreapPriority(&f);
}

}  // namespace

// Masking works as a modulo because the table size is a power of two: 16 at first, then doubled.
std::size_t SiblingIndex::HomeOf(std::string_view parentKey) const {
  return std::hash<std::string_view>{}(parentKey)&Mask();
}

// Ends because Insert keeps at least half the places empty.
std::size_t SiblingIndex::PlaceOf(std::string_view parentKey) const {
  for (std::size_t at = HomeOf(parentKey);; at = (at + 1) & Mask()) {
    const NodeFields* root = roots_[at];
    if (!root || root->parentKey == parentKey) return at;
  }
}

NodeFields* SiblingIndex::LastOf(std::string_view parentKey) const {
  // Mask() of an empty table would be all ones, and the probe would read outside it.
  if (roots_.empty()) return nullptr;
  NodeFields* at = roots_[PlaceOf(parentKey)];
  if (!at) return nullptr;
  while (at->groupRight) at = at->groupRight;
  return at;
}

void SiblingIndex::Insert(NodeFields& f) {
  // Growing comes before any link changes, so a failed allocation leaves the index intact. With 16
  // places, the ninth group gives 18 > 16 and doubles the table.
  if ((groups_ + 1) * 2 > roots_.size()) Grow();
  const std::size_t place = PlaceOf(f.parentKey);
  f.groupLeft = f.groupRight = f.groupUp = nullptr;
  NodeFields* at = roots_[place];
  if (!at) {
    roots_[place] = &f;
    ++groups_;
    return;
  }
  // Down to the leaf place of the node's collection position, then up by priority.
  const std::size_t position = items_.PositionOf(f.entry);
  for (;;) {
    NodeFields*& next = position < items_.PositionOf(at->entry) ? at->groupLeft : at->groupRight;
    if (!next) {
      next = &f;
      f.groupUp = at;
      break;
    }
    at = next;
  }
  while (f.groupUp && PriorityOf(*f.groupUp) < PriorityOf(f)) RotateUp(f, place);
}

void SiblingIndex::Erase(NodeFields& f) {
  const std::size_t place = PlaceOf(f.parentKey);
  // Down to a leaf, then cut off.
  while (f.groupLeft || f.groupRight) {
    // Lifting the child of higher priority keeps the heap order among the nodes that stay.
    NodeFields* child = !f.groupRight                                          ? f.groupLeft
                        : !f.groupLeft                                         ? f.groupRight
                        : PriorityOf(*f.groupLeft) > PriorityOf(*f.groupRight) ? f.groupLeft
                                                                               : f.groupRight;
    RotateUp(*child, place);
  }
  NodeFields* up = f.groupUp;
  if (!up) {
    RemovePlace(place);
  } else if (up->groupLeft == &f) {
    up->groupLeft = nullptr;
  } else {
    up->groupRight = nullptr;
  }
  f.groupUp = nullptr;
}

// Lifts a node above its group parent, keeping the group's order.
void SiblingIndex::RotateUp(NodeFields& f, std::size_t place) {
  NodeFields* up = f.groupUp;
  NodeFields* above = up->groupUp;
  if (up->groupLeft == &f) {
    // The subtree between the two nodes in order changes sides.
    up->groupLeft = f.groupRight;
    if (up->groupLeft) up->groupLeft->groupUp = up;
    f.groupRight = up;
  } else {
    up->groupRight = f.groupLeft;
    if (up->groupRight) up->groupRight->groupUp = up;
    f.groupLeft = up;
  }
  up->groupUp = &f;
  f.groupUp = above;
  if (!above) {
    roots_[place] = &f;
  } else if (above->groupLeft == up) {
    above->groupLeft = &f;
  } else {
    above->groupRight = &f;
  }
}

void SiblingIndex::Grow() {
  std::vector<NodeFields*> roots(roots_.empty() ? 16 : roots_.size() * 2, nullptr);
  // After the swap the local vector holds the old table, and HomeOf already masks by the new size.
  roots.swap(roots_);
  for (NodeFields* root : roots) {
    if (!root) continue;
    std::size_t at = HomeOf(root->parentKey);
    while (roots_[at]) at = (at + 1) & Mask();
    roots_[at] = root;
  }
}

// Removal shifts the following run back, so no tombstones build up.
void SiblingIndex::RemovePlace(std::size_t hole) {
  roots_[hole] = nullptr;
  --groups_;
  for (std::size_t at = (hole + 1) & Mask(); roots_[at]; at = (at + 1) & Mask()) {
    // With 16 places, hole 15 and at 0, a root whose home is 15 has distance 1 >= 1 and moves; one
    // whose home is 0 has 0 and stays.
    const std::size_t home = HomeOf(roots_[at]->parentKey);
    // Moves back when its home lies cyclically outside (hole, at].
    if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
      roots_[hole] = roots_[at];
      roots_[at] = nullptr;
      hole = at;
    }
  }
}

}  // namespace hx::tree
