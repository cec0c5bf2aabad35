#pragma once

/// \file
/// How the controls' collections compare keys by default: as UTF-8 texts without regard to
/// letter case, by Unicode simple case folding (one code point to one code point, so "ß" and
/// "SS" differ while "Σ", "σ" and "ς" agree). A byte outside a well-formed sequence stands for
/// itself. A page that builds its own index of a tree's keys matches them the same way.

#include <string>
#include <string_view>

#include "hx/api.h"

namespace hx {

/// The key in its folded form: FoldKey(a) == FoldKey(b) exactly when KeysEqual(a, b), so the
/// folded text can key a page's own map. Stray bytes are kept as they are.
HX_API std::string FoldKey(std::string_view key);

/// Whether two keys name the same entry of a collection that ignores letter case.
HX_API bool KeysEqual(std::string_view a, std::string_view b);

}  // namespace hx
