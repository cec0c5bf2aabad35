#include "hx/keys.h"

#include "hx/frame/keys.h"

namespace hx {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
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

}  // namespace

std::string FoldKey(std::string_view key) {
  std::string folded;
  folded.reserve(key.size());
  for (frame::FoldedKeyReader units(key); !units.AtEnd();) {
    const char32_t unit = units.Next();
    // A stray byte goes out as itself: it cannot join the bytes around it into a sequence,
    // since a folded code point never starts with a continuation byte.
    if (unit >= frame::kStrayByte) {
      folded += static_cast<char>(unit - frame::kStrayByte);
    } else {
      AppendUtf8(folded, unit);
    }
  }
  return folded;
}

bool KeysEqual(std::string_view a, std::string_view b) {
  return frame::KeysEqual(a, b);
}

}  // namespace hx
