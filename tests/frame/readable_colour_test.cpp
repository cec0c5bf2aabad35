// Readable text colours: the preferred colour stays when it reads, else the nearest colour
// toward black or white that meets 4.5:1, checked on the colour as written.

#include <gtest/gtest.h>

#include "hx/frame/readable_colour.h"

namespace {

using hx::frame::ContrastRatio;
using hx::frame::ReadableColour;

TEST(ReadableColour, ContrastOfKnownPairs) {
  EXPECT_NEAR(ContrastRatio("#000000", "#FFFFFF"), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio("#FFFFFF", "#FFFFFF"), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio("C0C0C0", "white"), 1.82, 0.01);  // the classic ghosted grey
  EXPECT_NEAR(ContrastRatio("#767676", "#fff"), 4.54, 0.01);
  // The sixteen names in any case, and anything unknown counts as white.
  EXPECT_NEAR(ContrastRatio("Navy", "WHITE"), ContrastRatio("#000080", "#FFFFFF"), 1e-9);
  EXPECT_NEAR(ContrastRatio("#12", "transparent"), 1.0, 1e-9);
}

TEST(ReadableColour, KeepsWhatReadsAndMovesTheRestJustFarEnough) {
  const struct {
    const char* preferred;
    const char* background;
    const char* expected;
  } cases[] = {
      {"#000000", "#FFFFFF", "#000000"},  // reads: unchanged, as written
      {"C0C0C0", "#202020", "C0C0C0"},    // reads on a dark background too
      {"#C0C0C0", "#FFFFFF", "#767676"},  // darker on white
      {"#C0C0C0", "#EAF3FB", "#6E6E6E"},  // a tinted light background needs a little more
      {"#C0C0C0", "#505050", "#C2C2C2"},  // lighter on a dark grey
      {"#9DB4CC", "#EAF3FB", "#62707F"},  // a colour keeps its hue while it darkens
      {"#808080", "#777777", "#060606"},  // a middle grey reads only near black
  };
  for (const auto& c : cases) {
    const std::string colour = ReadableColour(c.preferred, c.background);
    EXPECT_EQ(colour, c.expected) << c.preferred << " on " << c.background;
    EXPECT_GE(ContrastRatio(colour, c.background), 4.5) << colour << " on " << c.background;
  }
}

}  // namespace
