/*
 * Keeps one TreeTexts for all renders, built on first use and replaced whole.
 */
#include "hx/tree_texts.h"

#include <utility>

namespace hx {
namespace {

TreeTexts& Current() {
  static TreeTexts texts;
  return texts;
}

}  // namespace

void SetTreeTexts(TreeTexts texts) {
  Current() = std::move(texts);
}

const TreeTexts& CurrentTreeTexts() {
  return Current();
}

}  // namespace hx
