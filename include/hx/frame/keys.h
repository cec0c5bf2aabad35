#pragma once

// How collection keys compare: as UTF-8 texts without regard to letter case, by Unicode simple
// case folding (one code point to one code point, so "ß" and "SS" differ while "Σ", "σ" and "ς"
// agree). Any byte string is a key: a byte outside a well-formed sequence stands for itself and
// matches only the same byte. Comparing and hashing stream the folded units; nothing is copied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hx/frame/key_fold_table.h"

namespace hx::frame {

// The simple case folding of a code point (one above U+10FFFF is returned as it is).
constexpr char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= key_fold::kLimit) return c;
  constexpr char32_t kLowBits = (char32_t{1} << key_fold::kBlockShift) - 1;
  const std::size_t block = key_fold::kBlockOf[c >> key_fold::kBlockShift];
  const std::size_t index =
      key_fold::kDeltaIndex[(block << key_fold::kBlockShift) | (c & kLowBits)];
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + key_fold::kDelta[index]);
}

// A byte that belongs to no well-formed sequence reads as this plus the byte: above every code
// point, so "\xC4" alone never matches "Ä" or "ä".
inline constexpr char32_t kStrayByte = 0x110000;

// A key as the units that comparison sees, read left to right: folded code points of the
// well-formed sequences (shortest form, no surrogates, at most U+10FFFF), stray bytes otherwise.
class FoldedKeyReader {
 public:
  explicit constexpr FoldedKeyReader(std::string_view key)
      : at_(key.data()), end_(key.data() + key.size()) {}

  constexpr bool AtEnd() const { return at_ == end_; }

  // The next unit; only before AtEnd.
  constexpr char32_t Next() {
    const unsigned lead = Byte(0);
    if (lead < 0x80) {
      ++at_;
      return FoldCodePoint(lead);
    }
    // Two bytes (Latin, Greek, Cyrillic and more) on their own short road.
    if (lead >= 0xC2 && lead <= 0xDF && end_ - at_ >= 2 && (Byte(1) & 0xC0) == 0x80) {
      const char32_t code = ((lead & 0x1F) << 6) | (Byte(1) & 0x3F);
      at_ += 2;
      return FoldCodePoint(code);
    }
    // The length of the sequence and the range its second byte must lie in, which rules out
    // overlong forms, surrogates and code points above U+10FFFF.
    std::ptrdiff_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Stray();
    }
    if (end_ - at_ < length) return Stray();
    for (std::ptrdiff_t i = 1; i < length; ++i) {
      const unsigned next = Byte(i);
      if (next < low || next > high) return Stray();
      code = (code << 6) | (next & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    at_ += length;
    return FoldCodePoint(code);
  }

 private:
  constexpr unsigned Byte(std::ptrdiff_t i) const { return static_cast<unsigned char>(at_[i]); }

  // Only the lead byte is taken: the bytes after it are read afresh, as stray continuation
  // bytes or as the start of the next sequence.
  constexpr char32_t Stray() { return kStrayByte + static_cast<unsigned char>(*at_++); }

  const char* at_;
  const char* end_;
};

// Whether two keys name the same entry.
constexpr bool KeysEqual(std::string_view a, std::string_view b) {
  // Most lookups give the key as it was stored.
  if (a == b) return true;
  FoldedKeyReader x(a);
  FoldedKeyReader y(b);
  while (!x.AtEnd() && !y.AtEnd()) {
    if (x.Next() != y.Next()) return false;
  }
  return x.AtEnd() && y.AtEnd();
}

// Appends the key in its folded form: two keys fold to the same text exactly when KeysEqual
// holds. A stray byte goes out as itself: it cannot join the bytes around it into a sequence,
// since a folded code point never starts with a continuation byte.
inline void AppendFoldedKey(std::string& out, std::string_view key) {
  for (FoldedKeyReader units(key); !units.AtEnd();) {
    const char32_t c = units.Next();
    if (c >= kStrayByte) {
      out += static_cast<char>(c - kStrayByte);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// A hash over exactly the units that KeysEqual compares (64-bit FNV-1a, one unit per step).
constexpr std::size_t KeyHash(std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (FoldedKeyReader units(key); !units.AtEnd();) {
    hash = (hash ^ units.Next()) * 0x100000001b3;
  }
  return static_cast<std::size_t>(hash);
}

// For unordered containers keyed by text, looked up by any std::string_view. The hasher is
// not noexcept, so the containers keep each entry's hash with it: no key is hashed again on
// rehashing, and only entries with the same hash are compared.
struct KeyHasher {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return KeyHash(key); }
};
struct KeyEquality {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return KeysEqual(a, b); }
};

}  // namespace hx::frame
