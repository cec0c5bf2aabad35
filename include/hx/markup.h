#pragma once

/// \file
/// The markup a control writes: hxClassic (the default, the classic markup byte for byte) or
/// hxModern (HTML5 with the shipped theme).

#include <cstdint>

namespace hx {

/// The markup a control writes. Any whole number is a value of it (a page may set any); only
/// hxModern writes the modern markup.
enum hxASPMarkup : std::int32_t {
  hxClassic = 0,  ///< The classic markup, byte for byte as before; the default.
  hxModern = 1    ///< Valid HTML5 with no presentational attributes, for the shipped theme.
};

}  // namespace hx
