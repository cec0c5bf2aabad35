// Nodes.Add against a plain transcription of its algorithm, step by step, over many random
// trees: random add orders, letter cases of Relative (in several alphabets), removals and keys
// changed after Add. The run counts the cases where a faster Add could drift from the literal
// one and requires each to happen: a neighbour whose Key was changed (not found, or found
// elsewhere), a key that is both taken and has no neighbour, parents counting rejected nodes,
// LastAdded left by a failed insert.
//
// HX_DIFFERENTIAL_OPERATIONS sets the number of operations (default 24,000); the long run is a
// release build: see docs/performance.md.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hx/frame/keys.h"
#include "hx/text.h"
#include "tree_internal.h"

namespace {

using hx::ErrorCode;
using hx::Variant;

// The algorithm as written, over plain data: nodes are numbers into `all`, which keeps every
// node ever created (a rejected child may still be its parent's Child).
struct Reference {
  struct Node {
    std::string parentKey;
    std::int32_t relationship = 0;
    std::string key;
    std::string text;
    std::int32_t children = 0;
    std::int32_t level = 0;
    std::int32_t index = 0;
    int root = -1;
    int parent = -1;
    int child = -1;
  };
  struct Entry {
    std::string key;
    int node;
  };
  enum class Place { End, Before, After };

  // How often each case that could drift happened.
  struct Cases {
    int changedNeighbourNotFound = 0;   // the neighbour's Key changed: no entry has it
    int changedNeighbourElsewhere = 0;  // ... or another entry has it: a place beside that one
    int duplicateAndNoNeighbour = 0;    // both failures at once: the key check comes first
    int rejectedButCounted = 0;         // a child refused after its parent counted it
    int lastAddedAfterFailure = 0;      // a failed insert left LastAdded on a searched node
  };

  std::vector<Node> all;
  std::vector<Entry> entries;
  int lastAdded = -1;
  Cases cases;

  int Lookup(const std::string& key) const {
    for (const Entry& e : entries) {
      if (hx::frame::KeysEqual(e.key, key)) return e.node;
    }
    return -1;
  }

  // The neighbour is named by the node's current Key (not the key its entry was stored under).
  std::optional<ErrorCode> AddEntry(int node, Place place, int neighbourNode = -1) {
    const std::string& key = all[node].key;
    const std::string neighbour = neighbourNode < 0 ? std::string() : all[neighbourNode].key;
    std::size_t found = 0;
    while (found < entries.size() && !hx::frame::KeysEqual(entries[found].key, neighbour)) {
      ++found;
    }
    const bool taken = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
      return hx::frame::KeysEqual(e.key, key);
    });
    if (place != Place::End) {
      if (taken && found == entries.size()) ++cases.duplicateAndNoNeighbour;
      if (!taken && !hx::frame::KeysEqual(StoredKey(neighbourNode), neighbour)) {
        ++(found == entries.size() ? cases.changedNeighbourNotFound
                                   : cases.changedNeighbourElsewhere);
      }
    }
    if (taken) return ErrorCode::DuplicateKey;
    std::size_t at = entries.size();
    if (place != Place::End) {
      if (found == entries.size()) return ErrorCode::NotFound;
      at = found + (place == Place::After ? 1 : 0);
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{key, node});
    return std::nullopt;
  }

  // The key a node's entry was stored under, or its Key when it is not in the collection.
  std::string StoredKey(int node) const {
    for (const Entry& e : entries) {
      if (e.node == node) return e.key;
    }
    return all[node].key;
  }

  // Arguments left out are nullopt.
  std::optional<ErrorCode> Add(const std::optional<std::string>& relative,
                               const std::optional<std::int32_t>& relationship,
                               const std::optional<std::string>& key, const std::string& text) {
    const auto count = static_cast<std::int32_t>(entries.size());
    // 1. A new node.
    const int n = static_cast<int>(all.size());
    all.emplace_back();
    // 2. The arguments, those left out skipped.
    if (relative) all[n].parentKey = *relative;
    if (relationship) all[n].relationship = *relationship;
    if (key) all[n].key = *key;
    all[n].text = text;
    // 3. An empty (or omitted) key is generated.
    if (!key || key->empty()) all[n].key = std::to_string(count + 1);
    // 4.
    all[n].index = count + 1;
    // 5.
    if (count >= 1) all[n].root = entries[0].node;
    // 6. A root goes at the end.
    if (all[n].parentKey.empty()) {
      if (auto failed = AddEntry(n, Place::End)) return failed;
      lastAdded = n;
      return std::nullopt;
    }
    // 7. Link under the parent.
    const int parent = Lookup(all[n].parentKey);
    if (parent < 0) return ErrorCode::NotFound;
    all[parent].children += 1;
    all[n].level = all[parent].level + 1;
    all[n].parent = parent;
    if (all[parent].children == 1) all[parent].child = n;
    // 8. The insertion place; any Relationship counts as tvwChild.
    const std::string& parentKey = all[n].parentKey;
    const int lastBefore = lastAdded;
    std::optional<ErrorCode> failed;
    if (all[lastAdded].parentKey == parentKey) {  // 8.1
      failed = AddEntry(n, Place::After, lastAdded);
    } else if (all[lastAdded].key == parentKey) {  // 8.2
      failed = AddEntry(n, Place::After, lastAdded);
    } else {
      int i = 0;  // 8.3
      for (int position = count; position >= 1; --position) {
        lastAdded = entries[position - 1].node;
        if (all[lastAdded].parentKey == parentKey) {
          i = position;
          break;
        }
      }
      if (i == 0) lastAdded = parent;
      if (all[lastAdded].children == 0) {  // 8.4
        failed = AddEntry(n, Place::After, lastAdded);
      } else if (i == 0) {  // 8.5
        failed = AddEntry(n, Place::After, lastAdded);
      } else {  // 8.6
        bool placed = false;
        for (int position = i + 1; position <= count; ++position) {
          lastAdded = entries[position - 1].node;
          if (all[lastAdded].level <= all[n].level) {
            failed = AddEntry(n, Place::Before, lastAdded);
            placed = true;
            break;
          }
        }
        if (!placed) failed = AddEntry(n, Place::After, entries[count - 1].node);
      }
    }
    if (failed) {
      ++cases.rejectedButCounted;
      if (lastAdded != lastBefore) ++cases.lastAddedAfterFailure;
      return failed;
    }
    // 9.
    lastAdded = n;
    return std::nullopt;
  }
};

std::string Label(const std::shared_ptr<hx::ASPNode>& node) {
  return node ? node->Text() : "(none)";
}
std::string Label(const Reference& ref, int node) {
  return node < 0 ? "(none)" : ref.all[node].text;
}

// Both sides hold the same nodes in the same order with the same fields and links.
void ExpectSame(const Reference& ref, const hx::ASPNodes& nodes, const std::string& where) {
  ASSERT_EQ(nodes.Count(), static_cast<std::int32_t>(ref.entries.size())) << where;
  for (std::size_t i = 0; i < ref.entries.size(); ++i) {
    const auto node = nodes.Item(static_cast<std::int32_t>(i + 1));
    const Reference::Node& r = ref.all[ref.entries[i].node];
    const hx::tree::NodeFields& f = hx::tree::Internal(*node);
    const std::string at = where + ", position " + std::to_string(i + 1);
    ASSERT_EQ(node->Text(), r.text) << at;
    EXPECT_EQ(node->Key(), r.key) << at;
    EXPECT_EQ(f.parentKey, r.parentKey) << at;
    EXPECT_EQ(f.relationship, r.relationship) << at;
    EXPECT_EQ(node->Index(), r.index) << at;
    EXPECT_EQ(node->Children(), r.children) << at;
    EXPECT_EQ(f.level, r.level) << at;
    EXPECT_EQ(Label(node->Root()), Label(ref, r.root)) << at;
    EXPECT_EQ(Label(node->Parent()), Label(ref, r.parent)) << at;
    EXPECT_EQ(Label(node->Child()), Label(ref, r.child)) << at;
    // Through an entry's key, as stored.
    EXPECT_EQ(nodes.Item(ref.entries[i].key), node) << at;
  }
  const hx::ASPNode* last = hx::tree::Internal(nodes).lastAdded;
  EXPECT_EQ(last ? last->Text() : "(none)", Label(ref, ref.lastAdded)) << where;
}

// Spellings of one letter that keys do not tell apart; the first is the one keys are made with.
const std::vector<std::vector<std::string>> kCaseVariants = {
    {"k", "K", "\u212A"},            // Kelvin sign
    {"\u00E4", "\u00C4"},            // ä Ä
    {"\u03C3", "\u03C2", "\u03A3"},  // σ ς Σ
    {"\u01C6", "\u01C5", "\u01C4"},  // ǆ ǅ Ǆ
    {"\u0436", "\u0416"},            // ж Ж
};

// The text with some of its letters in another case or spelling.
std::string RandomCase(const std::string& text, std::mt19937& random) {
  std::string varied;
  for (std::size_t at = 0; at < text.size();) {
    const std::vector<std::string>* family = nullptr;
    std::size_t length = 1;
    for (const auto& variants : kCaseVariants) {
      for (const auto& spelling : variants) {
        if (text.compare(at, spelling.size(), spelling) == 0) {
          family = &variants;
          length = spelling.size();
        }
      }
    }
    const bool vary = random() % 3 == 0;
    if (family) {
      varied += vary ? (*family)[random() % family->size()] : text.substr(at, length);
    } else {
      const char c = text[at];
      varied += vary ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : hx::FoldCase(c)) : c;
    }
    at += length;
  }
  return varied;
}

TEST(NodesAddDifferential, MatchesTheAlgorithmOnRandomTrees) {
  std::mt19937 random(20240611);
  const auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  int failures = 0;
  int added = 0;
  Reference::Cases cases;
  const char* configured = std::getenv("HX_DIFFERENTIAL_OPERATIONS");
  const long operations = configured ? std::atol(configured) : 24000;
  long done = 0;

  for (int round = 0; done < operations; ++round) {
    Reference ref;
    // Mostly short trees, where collisions are dense; now and then a long one, deep enough
    // for the collection's balancing to matter.
    const int steps = random() % 8 == 0 ? 400 : 60;
    hx::ASPNodes nodes;
    const unsigned keyPool = 8 + random() % 40;  // small pools make duplicates
    const auto randomKey = [&] {
      if (chance(10)) return std::to_string(1 + random() % 12);  // collides with generated ones
      // Some keys end in a non-ASCII letter, the same one for the same number.
      const unsigned number = random() % keyPool;
      const std::size_t letter = number % (kCaseVariants.size() + 1);
      const std::string ending = letter == 0 ? "" : kCaseVariants[letter - 1].front();
      return RandomCase("k" + std::to_string(number) + ending, random);
    };

    for (int step = 0; step < steps; ++step, ++done) {
      const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step);
      const auto count = static_cast<std::int32_t>(ref.entries.size());
      const unsigned op = random() % 100;

      if (op < 75 || count == 0) {
        std::optional<std::string> relative;
        if (count > 0 && chance(70)) {
          const Reference::Entry& e = ref.entries[random() % static_cast<unsigned>(count)];
          // The stored key, the node's current key, or a key nobody has; in any letter case.
          relative = chance(85)   ? RandomCase(e.key, random)
                     : chance(50) ? ref.all[e.node].key
                                  : std::string("nobody");
        } else if (chance(30)) {
          relative = "";
        }
        std::optional<std::int32_t> relationship;
        if (chance(80))
          relationship = hx::tvwChild;
        else if (chance(50))
          relationship = static_cast<std::int32_t>(random() % 8);
        std::optional<std::string> key;
        if (chance(85))
          key = randomKey();
        else if (chance(50))
          key = "";
        const std::string text = "n" + std::to_string(ref.all.size());

        const auto expected = ref.Add(relative, relationship, key, text);
        std::optional<ErrorCode> actual;
        try {
          nodes.Add(relative ? Variant(*relative) : Variant::Missing(),
                    relationship ? Variant(*relationship) : Variant::Missing(),
                    key ? Variant(*key) : Variant::Missing(), text);
        } catch (const hx::AutomationError& e) {
          actual = e.Code();
        }
        ASSERT_EQ(actual.has_value(), expected.has_value()) << where;
        if (expected) {
          EXPECT_EQ(*actual, *expected) << where;
          ++failures;
        } else {
          ++added;
        }
      } else if (op < 87) {
        const unsigned position = random() % static_cast<unsigned>(count);
        if (chance(50)) {
          nodes.Remove(static_cast<std::int32_t>(position + 1));
        } else {
          nodes.Remove(RandomCase(ref.entries[position].key, random));
        }
        ref.entries.erase(ref.entries.begin() + position);
      } else {
        const unsigned position = random() % static_cast<unsigned>(count);
        const std::string key = randomKey();
        nodes.Item(static_cast<std::int32_t>(position + 1))->Key(key);
        ref.all[ref.entries[position].node].key = key;
      }
      ExpectSame(ref, nodes, where);
      if (HasFatalFailure() || HasFailure()) return;
    }
    cases.changedNeighbourNotFound += ref.cases.changedNeighbourNotFound;
    cases.changedNeighbourElsewhere += ref.cases.changedNeighbourElsewhere;
    cases.duplicateAndNoNeighbour += ref.cases.duplicateAndNoNeighbour;
    cases.rejectedButCounted += ref.cases.rejectedButCounted;
    cases.lastAddedAfterFailure += ref.cases.lastAddedAfterFailure;
  }
  // Each case that could drift was met often enough to mean something.
  const long per1000 = operations / 1000;
  EXPECT_GT(cases.changedNeighbourNotFound, per1000) << "neighbour key changed, not found";
  EXPECT_GT(cases.changedNeighbourElsewhere, per1000) << "neighbour key changed, found elsewhere";
  EXPECT_GT(cases.duplicateAndNoNeighbour, per1000) << "duplicate key and no neighbour";
  EXPECT_GT(cases.rejectedButCounted, 10 * per1000) << "rejected children counted";
  EXPECT_GT(cases.lastAddedAfterFailure, per1000) << "LastAdded after a failed insert";
  // The random trees reach both outcomes often enough to mean something.
  EXPECT_GT(failures, 40 * per1000);
  EXPECT_GT(added, 200 * per1000);
  std::printf(
      "%ld operations: %d added, %d refused; neighbour changed %d not found, %d elsewhere; "
      "duplicate and no neighbour %d; rejected children %d; LastAdded after failure %d\n",
      done, added, failures, cases.changedNeighbourNotFound, cases.changedNeighbourElsewhere,
      cases.duplicateAndNoNeighbour, cases.rejectedButCounted, cases.lastAddedAfterFailure);
}

}  // namespace
