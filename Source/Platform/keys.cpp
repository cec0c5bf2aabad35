/*
 * Folds and compares keys by forwarding to the frame helpers, which alone decide the folding.
 */
#include "hx/keys.h"

#include "hx/frame/keys.h"

namespace hx {

std::string FoldKey(std::string_view key) {
  std::string folded;
  folded.reserve(key.size());
  frame::AppendFoldedKey(folded, key);
  return folded;
}

bool KeysEqual(std::string_view a, std::string_view b) {
  return frame::KeysEqual(a, b);
}

}  // namespace hx
