#pragma once

// Which values a page set may reach a style attribute as a custom property: a CSS colour or a
// length. Nothing that passes can end the declaration, open another function or name an
// address, so the value cannot restyle more than the one property or fetch anything.

#include <algorithm>
#include <iterator>
#include <string_view>

namespace hx::frame {
namespace css_detail {

inline char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsLower(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                   [](char a, char b) { return Lower(a) == b; });
}

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool IsHexDigit(char c) {
  return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

// The length of the unsigned decimal number that starts `text` ("12", "1.5", ".5"), 0 if none.
inline std::size_t NumberLength(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsDigit(text[at])) ++at;
  bool digits = at > 0;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == fraction) return 0;
    digits = true;
  }
  return digits ? at : 0;
}

// A number with one of `units` after it (the empty unit allowed when listed); a leading minus
// only where `signedNumber` says so.
template <std::size_t N>
bool IsNumberWithUnit(std::string_view text, const std::string_view (&units)[N],
                      bool signedNumber) {
  if (signedNumber && !text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  const std::size_t number = NumberLength(text);
  if (number == 0) return false;
  const std::string_view unit = text.substr(number);
  return std::any_of(std::begin(units), std::end(units),
                     [&](std::string_view u) { return EqualsLower(unit, u); });
}

// The CSS colour keywords: the named colours, transparent and currentcolor.
inline constexpr std::string_view kColourNames[] = {"aliceblue",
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
                                                    "yellowgreen"};

// #rgb or #rrggbb.
inline bool IsHexColour(std::string_view text) {
  if (text.size() != 4 && text.size() != 7) return false;
  return text.front() == '#' && std::all_of(text.begin() + 1, text.end(), IsHexDigit);
}

// rgb(), rgba(), hsl() or hsla() of three or four numbers, separated by commas or blanks (the
// alpha after a slash in the blank form); hues may carry an angle unit.
inline bool IsColourFunction(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos || text.back() != ')') return false;
  const std::string_view name = text.substr(0, open);
  if (!EqualsLower(name, "rgb") && !EqualsLower(name, "rgba") && !EqualsLower(name, "hsl") &&
      !EqualsLower(name, "hsla")) {
    return false;
  }
  static constexpr std::string_view kUnits[] = {"", "%", "deg", "rad", "grad", "turn"};
  std::string_view arguments = text.substr(open + 1, text.size() - open - 2);
  int count = 0;
  while (!arguments.empty()) {
    const std::size_t end = arguments.find_first_of(" ,/");
    const std::string_view argument = arguments.substr(0, end);
    if (!argument.empty()) {
      if (!IsNumberWithUnit(argument, kUnits, true)) return false;
      ++count;
    }
    if (end == std::string_view::npos) break;
    arguments.remove_prefix(end + 1);
  }
  return count == 3 || count == 4;
}

}  // namespace css_detail

// A CSS colour: a colour keyword, #rgb or #rrggbb, or rgb(), rgba(), hsl() or hsla() of numbers.
inline bool IsCssColour(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == '#') return css_detail::IsHexColour(text);
  if (text.back() == ')') return css_detail::IsColourFunction(text);
  return std::any_of(std::begin(css_detail::kColourNames), std::end(css_detail::kColourNames),
                     [&](std::string_view name) { return css_detail::EqualsLower(text, name); });
}

// A length of px, em, rem or %, not negative; 0 may stand alone.
inline bool IsCssLength(std::string_view text) {
  static constexpr std::string_view kUnits[] = {"px", "em", "rem", "%"};
  if (text == "0") return true;
  return css_detail::IsNumberWithUnit(text, kUnits, false);
}

}  // namespace hx::frame
