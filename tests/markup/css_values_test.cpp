// The CSS values a page's colour or width may be to reach a style attribute.

#include <gtest/gtest.h>

#include "hx/frame/css_values.h"

namespace {

// Checks which strings count as a CSS colour and which as a CSS length. Each row holds a value and
// both expected answers, and the loop puts the value to both functions, so a colour must also fail
// as a length and the reverse.
struct Case {
  const char* value;
  bool colour;
  bool length;
};

TEST(CssValues, ColoursAndLengths) {
  // Many rows sit just beside an accepted form: "#c00" passes but the five digits of "#12345" do
  // not, "0" needs no unit but "12" does, and ".5em" passes while "1.px" lacks a digit after its
  // dot.
  const Case cases[] = {
      {"red", true, false},
      {"RebeccaPurple", true, false},
      {"transparent", true, false},
      {"#c00", true, false},
      {"#CC0000", true, false},
      {"#12345", false, false},
      {"#1234567", false, false},
      {"#ggg", false, false},
      {"rgb(10, 20, 30)", true, false},
      {"rgba(10,20,30,0.5)", true, false},
      {"rgb(10 20 30 / 50%)", true, false},
      {"hsl(120deg 50% 25%)", true, false},
      {"HSL(120, 50%, 25%)", true, false},
      {"rgb(10, 20)", false, false},
      {"rgb(10, 20, 30", false, false},
      {"rgb(10, 20, 30); x: y", false, false},
      {"rgb(1, 2, url(x))", false, false},
      {"red; background:url(x)", false, false},
      {"expression(alert(1))", false, false},
      {"reddish", false, false},
      {"", false, false},
      {"350px", false, true},
      {"1.5em", false, true},
      {"2REM", false, true},
      {"50%", false, true},
      {"0", false, true},
      {".5em", false, true},
      {"10vh", false, false},
      {"-3px", false, false},
      {"12", false, false},
      {"px", false, false},
      {"1.px", false, false},
      {"10px;color:red", false, false},
      {"calc(1px + 2px)", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hx::frame::IsCssColour(c.value), c.colour) << c.value;
    EXPECT_EQ(hx::frame::IsCssLength(c.value), c.length) << c.value;
  }
}

}  // namespace
