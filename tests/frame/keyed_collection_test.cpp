// The keyed collection on its own: lookups by position and by key, removal, enumeration order,
// placement next to a neighbour, and failures that leave the collection as it was.

#include "hx/frame/keyed_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using hx::ErrorCode;
using hx::Variant;
using hx::frame::KeyedCollection;
using hx::frame::Placement;

// An element that knows its name, so a test can tell which one it got.
class Element : public hx::Object {
 public:
  explicit Element(std::string name) : name(std::move(name)) {}
  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info{"Element", "_Element", "{}", "{}", {}};
    return info;
  }
  std::string name;
};

using Collection = KeyedCollection<Element>;

void Add(Collection& c, std::string key, Placement placement = Placement::End,
         std::string neighbour = {}) {
  c.AddEntry(std::make_shared<Element>("e" + key), key, placement, neighbour);
}

Collection Keyed(const std::vector<std::string>& keys) {
  Collection c;
  for (const auto& key : keys) Add(c, key);
  return c;
}

// The element names in range-for order and in NewEnum order, which must agree.
std::vector<std::string> Names(const Collection& c) {
  std::vector<std::string> names;
  for (const auto& element : c) names.push_back(element->name);
  std::vector<std::string> enumerated;
  const auto enumerator = c.NewEnum();
  while (auto next = enumerator->Next()) {
    enumerated.push_back(std::dynamic_pointer_cast<Element>(next->ToObject())->name);
  }
  EXPECT_EQ(names, enumerated);
  return names;
}

ErrorCode FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& error) {
    return error.Code();
  }
  ADD_FAILURE() << "no error";
  return ErrorCode::InvalidArgument;
}

TEST(KeyedCollection, EmptyCollectionHasNothingToFind) {
  Collection c;
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(FailureOf([&] { c.Item(1); }), ErrorCode::OutOfRange);
  EXPECT_EQ(FailureOf([&] { c.Item("1"); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { c.Remove(1); }), ErrorCode::OutOfRange);
  EXPECT_EQ(c.Find("1"), nullptr);
  EXPECT_TRUE(Names(c).empty());
}

TEST(KeyedCollection, NumberIsPositionAndTextIsKey) {
  Collection c = Keyed({"3", "1", "2"});
  EXPECT_EQ(c.Item(1)->name, "e3");
  EXPECT_EQ(c.Item("1")->name, "e1");
  EXPECT_EQ(c.Item(3)->name, "e2");
  EXPECT_EQ(c.Item("3")->name, "e3");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"e3", "e1", "e2"}));
}

TEST(KeyedCollection, PositionsOutsideOneToCountAreOutOfRange) {
  Collection c = Keyed({"a", "b"});
  struct Case {
    Variant position;
    const char* expected;  // nullptr: out of range
  };
  const Case cases[] = {
      {Variant(0), nullptr},    {Variant(3), nullptr},     {Variant(-1), nullptr},
      {Variant(2), "eb"},       {Variant(1.5), "eb"},  // halves go to the even neighbour
      {Variant(2.5), "eb"},     {Variant(0.5), nullptr},   {Variant(true), nullptr},  // -1
      {Variant(""), nullptr},                               // a text, so a key that no entry has
      {Variant(1e10), nullptr}, {Variant(-1e10), nullptr},  // beyond 32 bits: still positions
      {Variant("3"), nullptr},                              // a key, not a position
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.position.ToText());
    if (test.expected) {
      EXPECT_EQ(c.Item(test.position)->name, test.expected);
    } else {
      const ErrorCode code = FailureOf([&] { c.Item(test.position); });
      EXPECT_EQ(code, test.position.IsText() ? ErrorCode::NotFound : ErrorCode::OutOfRange);
    }
  }
}

TEST(KeyedCollection, KeysIgnoreLetterCase) {
  Collection c = Keyed({"Alpha"});
  EXPECT_EQ(c.Item("ALPHA")->name, "eAlpha");
  EXPECT_EQ(c.Find("alpha")->name, "eAlpha");
  EXPECT_EQ(FailureOf([&] { Add(c, "aLPHA"); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(c.Count(), 1);
  c.Remove("alpha");
  EXPECT_EQ(c.Count(), 0);
}

TEST(KeyedCollection, RemovalMovesLaterEntriesForwardWithoutRekeying) {
  Collection c = Keyed({"1", "2", "3"});
  c.Remove(2);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(2)->name, "e3");
  EXPECT_EQ(c.Item("3"), c.Item(2));
  EXPECT_EQ(FailureOf([&] { c.Item("2"); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { c.Remove("9"); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { c.Remove(3); }), ErrorCode::OutOfRange);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"e1", "e3"}));
  // The removed key is free again; the others are still taken.
  Add(c, "2");
  EXPECT_EQ(FailureOf([&] { Add(c, "3"); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"e1", "e3", "e2"}));
}

TEST(KeyedCollection, RemovedElementOutlivesItsEntry) {
  Collection c = Keyed({"a"});
  const std::shared_ptr<Element> kept = c.Item("a");
  c.Remove("a");
  EXPECT_EQ(kept->name, "ea");
  EXPECT_EQ(kept.use_count(), 1);
}

TEST(KeyedCollection, PlacesEntriesBeforeOrAfterANeighbour) {
  Collection c = Keyed({"a", "c"});
  Add(c, "b", Placement::Before, "C");
  Add(c, "d", Placement::After, "c");
  Add(c, "z", Placement::Before, "a");
  Add(c, "y", Placement::After, "d");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"ez", "ea", "eb", "ec", "ed", "ey"}));
  EXPECT_EQ(c.Item(3)->name, "eb");
}

TEST(KeyedCollection, FailedAddEntryLeavesCollectionUnchanged) {
  Collection c = Keyed({"a", "b"});
  EXPECT_EQ(FailureOf([&] { Add(c, "x", Placement::After, "missing"); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { Add(c, "x", Placement::Before, "missing"); }), ErrorCode::NotFound);
  // A new entry is no neighbour of itself.
  EXPECT_EQ(FailureOf([&] { Add(c, "x", Placement::After, "X"); }), ErrorCode::NotFound);
  // The key is checked before the neighbour.
  EXPECT_EQ(FailureOf([&] { Add(c, "B", Placement::After, "missing"); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Find("x"), nullptr);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"ea", "eb"}));
  // The refused key did not stay behind half-stored.
  Add(c, "x");
  EXPECT_EQ(c.Item("x"), c.Item(3));
}

TEST(KeyedCollection, EnumeratorIsASnapshot) {
  Collection c = Keyed({"a", "b"});
  const auto enumerator = c.NewEnum();
  c.Remove(1);
  Add(c, "c");
  std::vector<std::string> seen;
  while (auto next = enumerator->Next()) {
    seen.push_back(std::dynamic_pointer_cast<Element>(next->ToObject())->name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ea", "eb"}));
}

TEST(KeyedCollection, MissingArgumentIsRefused) {
  Collection c = Keyed({"a"});
  EXPECT_EQ(FailureOf([&] { c.Item(Variant::Missing()); }), ErrorCode::ArgumentNotOptional);
  EXPECT_EQ(FailureOf([&] { c.Remove(Variant::Missing()); }), ErrorCode::ArgumentNotOptional);
  EXPECT_EQ(c.Count(), 1);
}

// Many random inserts at every kind of place and removals against a plain vector: positions,
// keys (hash collisions in the key index included, through letter-case spellings), the position
// of an entry, and the first later entry not deeper than a level.
// A collection moved after a walk (which laid its order out) reads its own entries, pooled ones
// too, and leaves an empty one behind.
TEST(KeyedCollection, MovedAfterAWalk) {
  std::vector<std::string> keys;
  for (int i = 0; i < 30; ++i) keys.push_back("k" + std::to_string(i));
  Collection from = Keyed(keys);
  ASSERT_EQ(Names(from).size(), keys.size());
  Collection to(std::move(from));
  EXPECT_EQ(to.Count(), 30);
  EXPECT_EQ(to.At(29)->name, "ek29");
  EXPECT_EQ(to.Item(Variant("K7"))->name, "ek7");
  EXPECT_EQ(from.Count(), 0);  // NOLINT: the moved-from state is part of the contract
  EXPECT_TRUE(Names(from).empty());
  Add(from, "k0");
  EXPECT_EQ(from.Item(Variant(1))->name, "ek0");
}

TEST(KeyedCollection, MatchesAPlainSequenceUnderRandomChanges) {
  struct Model {
    std::string key;
    std::int32_t level;
  };
  std::mt19937 random(4711);
  for (int round = 0; round < 20; ++round) {
    Collection c;
    std::vector<Model> model;
    std::vector<const Collection::Slot*> slots;
    for (int step = 0; step < 600; ++step) {
      const std::string where = std::to_string(round) + "/" + std::to_string(step);
      if (model.empty() || random() % 3 != 0) {
        const std::string key = "k" + std::to_string(random() % 500);
        const bool taken = std::any_of(model.begin(), model.end(), [&](const Model& m) {
          return hx::frame::KeysEqual(m.key, key);
        });
        const auto placement = static_cast<Placement>(model.empty() ? 0 : random() % 3);
        const std::size_t neighbour = model.empty() ? 0 : random() % model.size();
        const auto level = static_cast<std::int32_t>(random() % 6);
        try {
          const auto* slot =
              c.AddEntry(std::make_shared<Element>(key), "K" + key.substr(1), placement,
                         model.empty() ? std::string() : model[neighbour].key, level);
          ASSERT_FALSE(taken) << where;
          const std::size_t at = placement == Placement::End      ? model.size()
                                 : placement == Placement::Before ? neighbour
                                                                  : neighbour + 1;
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), {key, level});
          slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), slot);
        } catch (const hx::AutomationError& error) {
          ASSERT_TRUE(taken) << where;
          ASSERT_EQ(error.Code(), ErrorCode::DuplicateKey) << where;
        }
      } else {
        const std::size_t at = random() % model.size();
        if (random() % 2) {
          c.Remove(static_cast<std::int32_t>(at + 1));
        } else {
          c.Remove(model[at].key);
        }
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(at));
      }
      ASSERT_EQ(c.Count(), static_cast<std::int32_t>(model.size())) << where;
      if (model.empty()) continue;
      const std::size_t probe = random() % model.size();
      EXPECT_EQ(c.Item(static_cast<std::int32_t>(probe + 1))->name, model[probe].key) << where;
      EXPECT_EQ(c.Item(model[probe].key)->name, model[probe].key) << where;
      EXPECT_EQ(c.PositionOf(slots[probe]), probe) << where;
      const auto level = static_cast<std::int32_t>(random() % 6);
      std::size_t expected = probe + 1;
      while (expected < model.size() && model[expected].level > level) ++expected;
      const auto* found = c.FirstAfterAtMost(probe, level);
      if (expected == model.size()) {
        EXPECT_EQ(found, nullptr) << where;
      } else {
        ASSERT_NE(found, nullptr) << where;
        EXPECT_EQ((*found)->name, model[expected].key) << where;
      }
    }
    std::vector<std::string> keys;
    for (const Model& m : model) keys.push_back(m.key);
    EXPECT_EQ(Names(c), keys);
  }
}

}  // namespace
