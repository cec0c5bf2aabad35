/*
 * Tests text against a short list of accepted forms by plain functions that keep no state and copy
 * nothing. IsCssColour tries a hex form, then a colour function, then the keyword table;
 * IsCssLength reads a number and compares what is left with a few units. Both rest on
 * NumberLength, which measures a numeric prefix and leaves the remainder to its caller. A value
 * passes when the whole of it fits a form, so blanks around it or text after it make it fail, as
 * does an empty value.
 */
#pragma once

// Which values a page set may reach a style attribute as a custom property: a CSS colour or a
// length, nothing that could end the declaration, open a function or reach an address.

#include <algorithm>
#include <array>
#include <string_view>

namespace hx::frame {
namespace css {

inline bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// ASCII letters alone change, whatever the locale; bytes of a multi-byte character pass through as
// they are.
inline char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Only `a` is lowered, so `b` must already be lower case: "PX" matches "px", but "px" does not
// match "PX". The sizes are compared first because std::equal reads as many characters of `b` as
// `a` has.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == y; });
}
inline bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The length of the number at the start of `text` ("12", "1.5", ".5", "-3"), 0 for none.
inline std::size_t NumberLength(std::string_view text, bool signedNumber) {
  std::size_t at = 0;
  if (signedNumber && at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  // Digits are counted from after the sign, so a sign alone gives 0.
  const std::size_t start = at;
  while (at < text.size() && IsAsciiDigit(text[at])) ++at;
  bool digits = at > start;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = ++at;
    while (at < text.size() && IsAsciiDigit(text[at])) ++at;
    // A point needs a digit after it: "12." gives 0, not 2, while ".5" gives 2. Exponents are not
    // read, so "1e3" gives 1 and the caller meets "e3".
    if (at == fraction) return 0;
    digits = true;
  }
  return digits ? at : 0;
}

// The CSS colour keywords, lower case, in order.
inline constexpr std::array<std::string_view, 150> kColourNames = {
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "currentcolor",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkgrey",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkslategrey",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dimgrey",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "grey",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightslategrey",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "rebeccapurple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "slategrey",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "transparent",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
};

// rgb(), rgba(), hsl() or hsla() of three or four numbers (each perhaps a percentage, the hue
// perhaps in degrees), separated by commas or blanks and a "/" before the alpha.
inline bool IsColourFunction(std::string_view value) {
  std::string_view body;
  for (std::string_view name : {"rgba(", "rgb(", "hsla(", "hsl("}) {
    if (StartsIgnoringCase(value, name)) {
      body = value.substr(name.size());
      break;
    }
  }
  // The body is empty when no name matched or nothing follows the bracket; testing that first
  // keeps back() off an empty view.
  if (body.empty() || body.back() != ')') return false;
  body.remove_suffix(1);
  int numbers = 0;
  // Each round takes separators, a number and an optional unit. "rgb(255, 0 0/50%)" yields 255, 0,
  // 0 and 50%, so four numbers.
  while (!body.empty()) {
    const std::size_t separators = body.find_first_not_of(" ,/");
    // Only separators are left, as in "rgb(1 2 3 )"; npos must not reach remove_prefix.
    if (separators == std::string_view::npos) break;
    body.remove_prefix(separators);
    const std::size_t length = NumberLength(body, true);
    if (length == 0) return false;
    body.remove_prefix(length);
    if (!body.empty() && body.front() == '%') {
      body.remove_prefix(1);
    } else if (StartsIgnoringCase(body, "deg")) {
      body.remove_prefix(3);
    }
    // A number must end at a separator or at the end of the body, which turns down "10px", "1-2"
    // and a nested call.
    if (!body.empty() && std::string_view(" ,/").find(body.front()) == std::string_view::npos) {
      return false;
    }
    ++numbers;
  }
  return numbers == 3 || numbers == 4;
}

}  // namespace css

// A CSS colour: a colour keyword, #rgb or #rrggbb, or rgb()/rgba()/hsl()/hsla() of numbers.
inline bool IsCssColour(std::string_view value) {
  if (!value.empty() && value.front() == '#') {
    const std::string_view digits = value.substr(1);
    // A value starting with "#" is decided here and never reaches the later forms; four or eight
    // digits fail.
    return (digits.size() == 3 || digits.size() == 6) &&
           std::all_of(digits.begin(), digits.end(), css::IsHexDigit);
  }
  if (css::IsColourFunction(value)) return true;
  // The table entries go second, as SameIgnoringCase needs its lower-case text there.
  return std::any_of(css::kColourNames.begin(), css::kColourNames.end(),
                     [&](std::string_view name) { return css::SameIgnoringCase(value, name); });
}

// A CSS length in px, em, rem or % (a bare 0 too), not negative.
inline bool IsCssLength(std::string_view value) {
  // Unsigned reading makes "-3px" and "+3px" fail at the first character.
  const std::size_t length = css::NumberLength(value, false);
  if (length == 0) return false;
  const std::string_view unit = value.substr(length);
  // Without a unit only zeros and a point may appear: "0" and "0.0" pass, "5" does not.
  if (unit.empty()) return value.find_first_not_of("0.") == std::string_view::npos;
  return unit == "%" || css::SameIgnoringCase(unit, "px") || css::SameIgnoringCase(unit, "em") ||
         css::SameIgnoringCase(unit, "rem");
}

}  // namespace hx::frame
