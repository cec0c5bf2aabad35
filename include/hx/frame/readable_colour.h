#pragma once

// Text colours that stay readable: the accessible markup writes the colour a control would use
// by default, or, when that is too faint on the background it stands on, the nearest colour that
// meets the 4.5:1 contrast of normal text. Compiled privately into each control library.

#include <string>
#include <string_view>

namespace hx::frame {

// The contrast ratio of two colours (1 to 21). Colours are "#RRGGBB", "RRGGBB", "#RGB" or one of
// the sixteen HTML colour names, in any letter case; anything else counts as white, the
// browser's background.
double ContrastRatio(std::string_view a, std::string_view b);

// `preferred` as it is when it meets 4.5:1 against `background`; else `preferred` mixed toward
// black (on a light background) or white (on a dark one) just far enough, as "#RRGGBB".
std::string ReadableColour(std::string_view preferred, std::string_view background);

}  // namespace hx::frame
