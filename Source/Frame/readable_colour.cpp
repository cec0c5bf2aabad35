/*
 * Reads colour texts into channel values, measures the contrast ratio between two of them, and
 * shifts a text colour toward black or white until it reads on its background. Both public
 * functions parse their arguments first, and text that is no colour counts as white instead of
 * failing. The ratio comes from the luminances, which are weighted sums of linear channel values.
 * The search measures rounded mixes, so the colour it accepts is the one written out.
 */
#include "hx/frame/readable_colour.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

#include "hx/escape.h"

namespace hx::frame {
namespace {

struct Rgb {
  double r, g, b;  // 0 to 255
};

// The least ratio ReadableColour accepts. Ratios run from 1 for equal colours to 21 for black on
// white.
constexpr double kNormalText = 4.5;

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return std::nullopt;
}

std::optional<Rgb> ParseHex(std::string_view digits) {
  if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
  std::array<int, 6> d{};
  for (std::size_t k = 0; k < digits.size(); ++k) {
    const std::optional<int> digit = HexDigit(digits[k]);
    if (!digit) return std::nullopt;
    d[k] = *digit;
  }
  // A short digit stands for itself doubled: f gives 15 * 17 = 255, the same as ff.
  if (digits.size() == 3) {
    return Rgb{d[0] * 17.0, d[1] * 17.0, d[2] * 17.0};
  }
  return Rgb{d[0] * 16.0 + d[1], d[2] * 16.0 + d[3], d[4] * 16.0 + d[5]};
}

// Folds the case of a alone, so b must already be lower case, as the names in Parse are.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
  }
  return true;
}

Rgb Parse(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNames{{
      {"black", "000000"},
      {"silver", "c0c0c0"},
      {"gray", "808080"},
      {"white", "ffffff"},
      {"maroon", "800000"},
      {"red", "ff0000"},
      {"purple", "800080"},
      {"fuchsia", "ff00ff"},
      {"green", "008000"},
      {"lime", "00ff00"},
      {"olive", "808000"},
      {"yellow", "ffff00"},
      {"navy", "000080"},
      {"blue", "0000ff"},
      {"teal", "008080"},
      {"aqua", "00ffff"},
  }};
  const Rgb white{255, 255, 255};
  // After a '#' only hex digits count, so "#red" is white and not red.
  if (!text.empty() && text.front() == '#') return ParseHex(text.substr(1)).value_or(white);
  for (const auto& [name, hex] : kNames) {
    // The dereference relies on each table entry being six hex digits.
    if (SameLetters(text, name)) return *ParseHex(hex);
  }
  return ParseHex(text).value_or(white);
}

double LinearChannel(double value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Every colour read or mixed has whole channel values: their 256 linear values are computed
// once, since a readable colour's search takes dozens of them.
double Channel(double value) {
  static const std::array<double, 256> kLinear = [] {
    std::array<double, 256> linear{};
    for (std::size_t k = 0; k < linear.size(); ++k) {
      linear[k] = LinearChannel(static_cast<double>(k));
    }
    return linear;
  }();
  // The value becomes an array index, so a fractional or out-of-range one takes the formula
  // instead.
  if (value >= 0 && value <= 255 && value == std::floor(value)) {
    return kLinear[static_cast<std::size_t>(value)];
  }
  return LinearChannel(value);
}

double Luminance(const Rgb& c) {
  return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

double Contrast(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // Lighter over darker, so the order of the arguments does not matter. Black on white gives 1.05
  // / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb Mix(const Rgb& from, const Rgb& to, double t) {
  // Whole channel values, as the colour is written: the ratio is checked on what the page gets.
  return Rgb{std::round(from.r + (to.r - from.r) * t), std::round(from.g + (to.g - from.g) * t),
             std::round(from.b + (to.b - from.b) * t)};
}

std::string Hex(const Rgb& c) {
  std::string text = "#";
  for (const double channel : {c.r, c.g, c.b}) {
    detail::AppendHexEscape(text, "", static_cast<std::uint8_t>(channel));
  }
  return text;
}

}  // namespace

double ContrastRatio(std::string_view a, std::string_view b) {
  return Contrast(Parse(a), Parse(b));
}

std::string ReadableColour(std::string_view preferred, std::string_view background) {
  const Rgb text = Parse(preferred);
  const Rgb back = Parse(background);
  if (Contrast(text, back) >= kNormalText) return std::string(preferred);
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  // The two ratios multiply to 21 on any background, so the larger is at least 4.58 and the far
  // end of the search passes.
  const Rgb& toward = Contrast(black, back) >= Contrast(white, back) ? black : white;
  // The smallest step toward black or white that reads; the ratio grows with the step.
  double low = 0;
  double high = 1;
  // high holds only steps that passed, so the result reads. "#777777" on white has about 4.48; the
  // search stops at 5/1024 toward black, where 119 rounds to 118 and the ratio is about 4.54.
  for (int k = 0; k < 10; ++k) {  // 1/1024 of the way: finer than a channel step
    const double middle = (low + high) / 2;
    (Contrast(Mix(text, toward, middle), back) >= kNormalText ? high : low) = middle;
  }
  return Hex(Mix(text, toward, high));
}

}  // namespace hx::frame
