// Node keys in any alphabet: pairs of keys through Add's parent lookup, Item, Remove and the
// duplicate-key failure, which all take the pair as one key or all as two.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "hx/keys.h"
#include "hx/treeview.h"

namespace {

using hx::ErrorCode;
using hx::Variant;

const Variant kMissing = Variant::Missing();

// The failure of a call, or none.
std::optional<ErrorCode> FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& e) {
    return e.Code();
  }
  return std::nullopt;
}

struct KeyPair {
  const char* name;
  std::string stored;  // the key a root node is added with
  std::string given;   // the key then given to Add, Item and Remove
  bool same;
};

const KeyPair kKeyPairs[] = {
    {"a umlaut", "\xC3\xA4", "\xC3\x84", true},                         // ä Ä
    {"e acute", "\xC3\xA9", "\xC3\x89", true},                          // é É
    {"capital and small sigma", "\xCE\xA3", "\xCF\x83", true},          // Σ σ
    {"small and final sigma", "\xCF\x83", "\xCF\x82", true},            // σ ς
    {"capital and final sigma", "\xCE\xA3", "\xCF\x82", true},          // Σ ς
    {"dz title case and small", "\xC7\x85", "\xC7\x86", true},          // ǅ ǆ
    {"dz capital and title case", "\xC7\x84", "\xC7\x85", true},        // Ǆ ǅ
    {"long s and s", "\xC5\xBF", "S", true},                            // ſ S
    {"micro sign and mu", "\xC2\xB5", "\xCE\x9C", true},                // µ Μ
    {"theta symbol and theta", "\xCF\x91", "\xCE\xB8", true},           // ϑ θ
    {"Kelvin sign and k", "\xE2\x84\xAA", "K", true},                   // U+212A K
    {"capital sharp s and sharp s", "\xE1\xBA\x9E", "\xC3\x9F", true},  // ẞ ß
    {"sharp s and SS", "\xC3\x9F", "SS", false},                        // full folding only
    {"sharp s and ss", "\xC3\x9F", "ss", false},
    {"dotted capital I and i", "\xC4\xB0", "i", false},  // Turkic folding only
    {"dotless i and I", "\xC4\xB1", "I", false},
    {"Cyrillic zhe", "\xD0\x96", "\xD0\xB6", true},              // Ж ж
    {"Cyrillic io", "\xD0\x81", "\xD1\x91", true},               // Ё ё
    {"Cyrillic and Latin look-alikes", "\xD0\x90", "a", false},  // А a
    {"Greek omega with tonos", "\xCE\x8F", "\xCF\x8E", true},    // Ώ ώ
    {"Greek word", "\xCE\x9B\xCF\x8C\xCE\x93\xCE\x9F\xCE\xA3",
     "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", true},                   // ΛΌΓΟΣ λόγος
    {"four-byte Deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // 𐐀 𐐨
    {"mixed ASCII", "Node-\xC3\x84-7", "nODE-\xC3\xA4-7", true},
    {"mixed ASCII, other digit", "Node-\xC3\x84-7", "node-\xC3\xA4-8", false},
    {"Strasse",
     "Stra\xC3\x9F"
     "e",
     "STRASSE", false},
    {"lone continuation byte", "\x80", "\x80", true},
    {"lone continuation and U+0080", "\x80", "\xC2\x80", false},
    {"lone lead and the letter of its code", "\xC4", "\xC3\x84", false},  // Ä
    {"Latin-1 byte and the letter", "\xE4", "\xC3\xA4", false},           // ä
    {"truncated sequence and the whole", "a\xC3", "A\xC3\xA4", false},
    {"truncated sequence in two cases", "a\xC3", "A\xC3", true},
    {"overlong A and A", "\xC1\x81", "A", false},
    {"overlong three-byte A and a", "\xE0\x81\x81", "a", false},
    {"overlong, itself", "\xC1\x81", "\xC1\x81", true},
    {"surrogate, itself", "\xED\xA0\x80", "\xED\xA0\x80", true},
    {"two surrogates", "\xED\xA0\x80", "\xED\xA0\x81", false},
    {"stray byte between letters", "X\xFF\xC3\x84", "x\xFF\xC3\xA4", true},
};

void PrintTo(const KeyPair& pair, std::ostream* out) {
  *out << pair.name;
}

class NodeKeyPairs : public ::testing::TestWithParam<KeyPair> {
 protected:
  void SetUp() override { root = nodes.Add(kMissing, kMissing, GetParam().stored, "root"); }
  hx::ASPNodes nodes;
  std::shared_ptr<hx::ASPNode> root;
};

TEST_P(NodeKeyPairs, ParentLookup) {
  const KeyPair& pair = GetParam();
  std::shared_ptr<hx::ASPNode> child;
  const auto failure = FailureOf([&] { child = nodes.Add(pair.given, hx::tvwChild, "c", "C"); });
  if (pair.same) {
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_EQ(child->Parent(), root);
    EXPECT_EQ(nodes.Item(2), child);
  } else {
    EXPECT_EQ(failure, ErrorCode::NotFound);
    EXPECT_EQ(nodes.Count(), 1);
  }
}

TEST_P(NodeKeyPairs, ItemAndRemove) {
  const KeyPair& pair = GetParam();
  if (pair.same) {
    EXPECT_EQ(nodes.Item(pair.given), root);
    nodes.Remove(pair.given);
    EXPECT_EQ(nodes.Count(), 0);
    EXPECT_EQ(FailureOf([&] { nodes.Item(pair.stored); }), ErrorCode::NotFound);
  } else {
    EXPECT_EQ(FailureOf([&] { nodes.Item(pair.given); }), ErrorCode::NotFound);
    EXPECT_EQ(FailureOf([&] { nodes.Remove(pair.given); }), ErrorCode::NotFound);
    EXPECT_EQ(nodes.Count(), 1);
  }
}

TEST_P(NodeKeyPairs, DuplicateKey) {
  const KeyPair& pair = GetParam();
  const auto failure = FailureOf([&] { nodes.Add(kMissing, kMissing, pair.given, "second"); });
  if (pair.same) {
    EXPECT_EQ(failure, ErrorCode::DuplicateKey);
    EXPECT_EQ(nodes.Count(), 1);
  } else {
    ASSERT_EQ(failure, std::nullopt);
    // Both stay reachable, each under its own key.
    EXPECT_EQ(nodes.Item(pair.stored), root);
    EXPECT_EQ(nodes.Item(pair.given)->Text(), "second");
  }
}

// The installed helpers agree with the collection, and the folded text keys a map as well.
TEST_P(NodeKeyPairs, PublicFold) {
  const KeyPair& pair = GetParam();
  EXPECT_EQ(hx::KeysEqual(pair.stored, pair.given), pair.same);
  EXPECT_EQ(hx::FoldKey(pair.stored) == hx::FoldKey(pair.given), pair.same);
  EXPECT_TRUE(hx::KeysEqual(hx::FoldKey(pair.stored), pair.stored));
}

// Compared byte for byte, only the very same bytes are one key.
TEST_P(NodeKeyPairs, CaseSensitiveKeys) {
  const KeyPair& pair = GetParam();
  hx::ASPNodes exact;
  exact.CaseSensitiveKeys(true);
  const auto first = exact.Add(kMissing, kMissing, pair.stored, "first");
  const bool same = pair.stored == pair.given;
  const auto failure = FailureOf([&] { exact.Add(kMissing, kMissing, pair.given, "second"); });
  EXPECT_EQ(failure, same ? std::optional(ErrorCode::DuplicateKey) : std::nullopt);
  EXPECT_EQ(exact.Item(pair.stored), first);
  if (!same) {
    EXPECT_EQ(exact.Item(pair.given)->Text(), "second");
  }
  // Back to ignoring letter case: refused while the two would be one key.
  EXPECT_EQ(FailureOf([&] { exact.CaseSensitiveKeys(false); }),
            pair.same && !same ? std::optional(ErrorCode::DuplicateKey) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Keys, NodeKeyPairs, ::testing::ValuesIn(kKeyPairs), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
});

}  // namespace
