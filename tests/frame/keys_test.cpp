// Key comparison on its own: the fold of single code points, the units a byte string reads as
// (well-formed and ill-formed UTF-8), and equality and hash agreeing on them.

#include "hx/frame/keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hx::frame::FoldCodePoint;
using hx::frame::FoldedKeyReader;
using hx::frame::KeyHash;
using hx::frame::KeysEqual;
using hx::frame::kStrayByte;

// U+03A3 and U+03C2 both fold to U+03C3. The build itself stops if KeysEqual says otherwise or can
// no longer be evaluated by the compiler.
static_assert(KeysEqual("\u03A3", "\u03C2"), "Σ and ς are one key, also at compile time");

// Drains a reader into one element per unit. AtEnd is asked before each Next, so an empty key
// gives an empty vector.
std::vector<char32_t> Units(std::string_view key) {
  std::vector<char32_t> units;
  for (FoldedKeyReader reader(key); !reader.AtEnd();) units.push_back(reader.Next());
  return units;
}

// Encodes without checking its input: surrogates and values above 0x10FFFF would come out as
// ill-formed bytes, so callers must pass scalar values only.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00C4: 0xC4 >> 6 is 3, giving C3, and the low six bits are 4, giving 84.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+212A gives E2 84 AA: the top four bits are 2, the middle six 4, the low six 0x2A.
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(KeyFold, SingleCodePoints) {
  // Besides the folds, the rows pin what must stay: letters already folded, and the unit of a
  // stray byte C4, which must not fold as the letter U+00C4 does.
  const struct {
    char32_t from, to;
  } cases[] = {
      {U'A', U'a'},         {U'z', U'z'},
      {U'@', U'@'},         {0xC4, 0xE4},
      {0xE4, 0xE4},                              // Ä ä
      {0x3A3, 0x3C3},       {0x3C2, 0x3C3},      // Σ ς to σ
      {0x1C4, 0x1C6},       {0x1C5, 0x1C6},      // Ǆ ǅ to ǆ
      {0x17F, U's'},        {0xB5, 0x3BC},       // ſ, micro sign
      {0x3D1, 0x3B8},       {0x212A, U'k'},      // ϑ, Kelvin sign
      {0x1E9E, 0xDF},       {0xDF, 0xDF},        // ẞ to ß (status S); ß stays
      {0x130, 0x130},       {0x131, 0x131},      // İ and ı fold only by the Turkic rule
      {0x410, 0x430},       {0x10400, 0x10428},  // Cyrillic А, Deseret
      {0x1E921, 0x1E943},   {0x1E943, 0x1E943},  // Adlam, the last block with folds
      {0x10FFFF, 0x10FFFF}, {kStrayByte + 0xC4, kStrayByte + 0xC4},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(FoldCodePoint(test.from)),
              static_cast<std::uint32_t>(test.to))
        << std::hex << static_cast<std::uint32_t>(test.from);
  }
}

TEST(KeyFold, ByteStringsReadAsUnits) {
  // A byte outside a well-formed sequence is expected as S plus its value, one unit per byte, so a
  // lone C4 stays distinct from U+00C4.
  constexpr char32_t S = kStrayByte;
  const struct {
    const char* name;
    // A std::string, since a row may hold a NUL; the row that does passes its length, or the text
    // would end at the NUL.
    std::string bytes;
    std::vector<char32_t> units;
  } cases[] = {
      {"empty", "", {}},
      {"embedded NUL", std::string("\0A", 2), {0, U'a'}},
      {"two-byte", "\xC3\x84", {0xE4}},
      {"Kelvin sign", "\xE2\x84\xAA", {U'k'}},
      {"four-byte", "\xF0\x90\x90\x80", {0x10428}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", {0xD7FF}},
      {"U+FFFF", "\xEF\xBF\xBF", {0xFFFF}},
      {"truncated two-byte at the end", "a\xC3", {U'a', S + 0xC3}},
      {"truncated three-byte at the end", "\xE2\x82", {S + 0xE2, S + 0x82}},
      {"truncated four-byte at the end", "\xF0\x9F\x98", {S + 0xF0, S + 0x9F, S + 0x98}},
      {"truncated before a letter", "\xE2\x82Z", {S + 0xE2, S + 0x82, U'z'}},
      {"lead before a sequence", "\xC3\xC3\x84", {S + 0xC3, 0xE4}},
      {"lone continuation bytes", "\x80\xBF", {S + 0x80, S + 0xBF}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {S + 0xF4, S + 0x90, S + 0x80, S + 0x80}},
      {"no such lead", "\xF5\x80\xFF", {S + 0xF5, S + 0x80, S + 0xFF}},
      {"overlong NUL", "\xC0\x80", {S + 0xC0, S + 0x80}},
      {"overlong A", "\xC1\x81", {S + 0xC1, S + 0x81}},
      {"overlong three-byte", "\xE0\x9F\xBF", {S + 0xE0, S + 0x9F, S + 0xBF}},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", {S + 0xF0, S + 0x8F, S + 0xBF, S + 0xBF}},
      {"surrogate", "\xED\xA0\x80", {S + 0xED, S + 0xA0, S + 0x80}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Units(test.bytes), test.units) << test.name;
  }
}

// Every scalar value, encoded, reads back as its fold: the decoder takes no well-formed
// sequence for an ill-formed one.
TEST(KeyFold, EveryCodePointReadsBackFolded) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Utf8 would turn U+D800 into ED A0 80, which reads as three stray units rather than one code
    // point.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::vector<char32_t> units = Units(Utf8(c));
    ASSERT_EQ(units, std::vector<char32_t>{FoldCodePoint(c)})
        << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(KeyFold, EqualityAndHashAgreeOnUnits) {
  // Near misses sit beside true pairs: C3 84 equals C3 A4 but not the lone byte C4, and E1 BA 9E
  // equals C3 9F but neither equals "ss".
  const std::vector<std::string> keys = {
      "",
      "a",
      "A",
      "\xC3\xA4",
      "\xC3\x84",
      "\xC4",
      "\xE4",
      "\xC3",
      "\xC3\xC3\x84",
      "\xCE\xA3",
      "\xCF\x83",
      "\xCF\x82",
      "k",
      "\xE2\x84\xAA",
      "\xC3\x9F",
      "ss",
      "SS",
      "\xE1\xBA\x9E",
      "\xC1\x81",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "Ab\x80",
      "aB\x80",
      "ab",
      "ab\x80\x80",
  };
  // Each pair is met in both orders, and each key against itself.
  for (const auto& a : keys) {
    for (const auto& b : keys) {
      // The expectation comes from the reader itself, so this checks agreement only; the byte
      // table above checks that the units are right.
      const bool same = Units(a) == Units(b);
      EXPECT_EQ(KeysEqual(a, b), same) << '"' << a << "\" \"" << b << '"';
      // Only equal keys must share a hash; unequal ones may collide.
      if (same) {
        EXPECT_EQ(KeyHash(a), KeyHash(b)) << '"' << a << "\" \"" << b << '"';
      }
    }
  }
  // Keys that differ only past their common prefix or in length.
  EXPECT_FALSE(KeysEqual("ab", "abc"));
  // The shorter key comes second here, which catches a comparison that stops at the end of either
  // one.
  EXPECT_FALSE(KeysEqual("abc", "ab"));
  // A hash that merely summed the units would give both the same value.
  EXPECT_NE(KeyHash("ab"), KeyHash("ba"));
}

// The checked-in table against the data it was made from, where the machine has that data
// (Debian package unicode-data) in the same version.
TEST(KeyFold, TableMatchesCaseFoldingData) {
  std::ifstream data("/usr/share/unicode/CaseFolding.txt");
  if (!data) GTEST_SKIP() << "no /usr/share/unicode/CaseFolding.txt";
  std::string first;
  std::getline(data, first);
  const std::string expected =
      std::string("# CaseFolding-") + hx::frame::key_fold::kUnicodeVersion + ".txt";
  // Searching backwards from position 0 can match only there, so this is a prefix test.
  if (first.rfind(expected, 0) != 0) GTEST_SKIP() << "other Unicode version: " << first;

  std::map<char32_t, char32_t> folds;
  for (std::string line; std::getline(data, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, status, mapping;
    std::getline(fields, code, ';');
    // Skipping the blank after the semicolon matters: " C" would match no status below.
    std::getline(fields >> std::ws, status, ';');
    std::getline(fields >> std::ws, mapping, ';');
    // C and S rows map one code point to one. F rows map to several and T rows are the Turkic
    // ones, so both are left out.
    if (status == "C" || status == "S") {
      folds[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
          static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
    }
  }
  // Stops here if the rows were not parsed, before the comparison relies on the map.
  ASSERT_GT(folds.size(), 1000u);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto found = folds.find(c);
    // A code point without a row must fold to itself, so surplus folds in the table fail as well
    // as missing ones.
    const char32_t fold = found == folds.end() ? c : found->second;
    ASSERT_EQ(static_cast<std::uint32_t>(FoldCodePoint(c)), static_cast<std::uint32_t>(fold))
        << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
