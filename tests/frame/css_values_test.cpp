// Which page values may stand in a style attribute as a custom property: colours and lengths
// pass, and anything that could end the declaration, call a function or name an address fails.

#include <gtest/gtest.h>

#include "hx/frame/css_values.h"

namespace {

using hx::frame::IsCssColour;
using hx::frame::IsCssLength;

// The whole value has to match, with nothing trimmed: "red" passes, while "redd" and "red " do
// not. Three or six hex digits pass and five or seven fail. A colour function takes three or four
// plain arguments, so two, five or a nested var() are refused.
TEST(CssValues, Colours) {
  const struct {
    const char* value;
    bool colour;
  } cases[] = {
      {"red", true},
      {"RebeccaPurple", true},
      {"transparent", true},
      {"#c00", true},
      {"#CC0000", true},
      {"rgb(204, 0, 0)", true},
      {"rgba(204,0,0,0.5)", true},
      {"rgb(80% 0% 0% / 50%)", true},
      {"hsl(0deg 100% 40%)", true},
      {"HSLA(0, 100%, 40%, .5)", true},
      {"", false},
      {"#12345", false},
      {"#1234567", false},
      {"#ggg", false},
      {"redd", false},
      {"red ", false},
      {"red; background:url(x)", false},
      {"red;x:expression(alert(1))", false},
      {"expression(alert(1))", false},
      {"url(x)", false},
      {"rgb(1,2)", false},
      {"rgb(1,2,3,4,5)", false},
      {"rgb(1,2,3", false},
      {"rgb(1,2,3));background:url(x", false},
      {"rgb(1,2,var(--x))", false},
      {"rgb(1,2,3) !important", false},
      {"\"><script>alert(1)</script>", false},
      {"10px", false},
  };
  // The value is printed with a failure, as the line number is the same for every row.
  for (const auto& c : cases) EXPECT_EQ(IsCssColour(c.value), c.colour) << c.value;
}

// A unit is required except on zero: "0" passes and "12" does not. Digits may be left out before
// the point but not after it, so ".5rem" passes and "1.px" fails. Signs, exponents and inner
// blanks are refused.
TEST(CssValues, Lengths) {
  const struct {
    const char* value;
    bool length;
  } cases[] = {
      {"0", true},
      {"12px", true},
      {"1.5em", true},
      {".5rem", true},
      {"100%", true},
      {"12PX", true},
      {"", false},
      {"12", false},
      {"-3px", false},
      {"10vh", false},
      {"1e3px", false},
      {"12 px", false},
      {"12px;color:red", false},
      {"calc(1px + 2px)", false},
      {"expression(1)", false},
      {"1.px", false},
      {"px", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCssLength(c.value), c.length) << c.value;
}

}  // namespace
