/*
 * Checks how a Variant converts to text, whole numbers, booleans and dates, and how the errors for
 * refused conversions are reported. Most tests walk a table that pairs a value with the result or
 * error code expected, so a new rule usually needs just another row. The tables put values on both
 * sides of a limit, such as the 32-bit range or the first and last valid date. The tests share no
 * state and can run in any order.
 */
#include "hx/variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hx/error.h"

namespace {

using hx::Variant;

struct TextCase {
  Variant value;
  const char* text;
};

TEST(VariantToText, FollowsTheAutomationRules) {
  // Doubles are written with at most 15 significant digits: 0.1 + 0.2 is slightly above 0.3 in
  // binary and comes out as "0.3". 123456789012345 has 15 digits and is written in full, while
  // 1E15 would need 16 and takes the exponent form. Negative zero loses its sign. The lowest int
  // is spelled as a subtraction because 2147483648 does not fit in an int.
  const TextCase cases[] = {
      {Variant(), ""},
      {Variant(12), "12"},
      {Variant(-2147483647 - 1), "-2147483648"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(1E20), "1E+20"},
      {Variant(1E15), "1E+15"},
      {Variant(123456789012345.0), "123456789012345"},
      {Variant(2.5), "2.5"},
      {Variant(-0.0), "0"},
      {Variant(1.0 / 3.0), "0.333333333333333"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant("text"), "text"},
      {Variant(hx::Date::FromYmd(1999, 12, 31)), "12/31/1999"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToText(), c.text);
}

TEST(VariantToText, RefusesValuesWithoutText) {
  EXPECT_THROW(Variant::Missing().ToText(), hx::AutomationError);
  try {
    (void)Variant::Null().ToText();
    FAIL();
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::InvalidUseOfNull);
  }
}

// Every whole-number type converts without a cast: an Int where the value fits in 32 bits, a
// Double beyond (exact up to 2^53, the nearest double past it).
struct WholeNumberCase {
  const char* type;
  Variant value;
  hx::VarType held;
  double number;
  const char* text;
};

TEST(VariantFromWholeNumber, IsAnIntWhereItFitsElseADouble) {
  using hx::VarType;
  // The rows sit on the edges of the 32-bit range: -2147483648 is still an Int, -2147483649 a
  // Double. 2^53 + 1 lies halfway between two doubles and goes to the even one, 9007199254740992;
  // the largest uint64_t rounds up to 2^64. Character types give their code, so 'A' is 65 and not
  // the text "A".
  const WholeNumberCase cases[] = {
      {"int8_t", Variant(std::int8_t{-128}), VarType::Int, -128, "-128"},
      {"uint8_t", Variant(std::uint8_t{255}), VarType::Int, 255, "255"},
      {"int16_t", Variant(std::int16_t{-32768}), VarType::Int, -32768, "-32768"},
      {"uint16_t", Variant(std::uint16_t{65535}), VarType::Int, 65535, "65535"},
      {"uint32_t fits", Variant(std::uint32_t{2147483647}), VarType::Int, 2147483647, "2147483647"},
      {"uint32_t beyond", Variant(std::uint32_t{4294967295}), VarType::Double, 4294967295.0,
       "4294967295"},
      {"int64_t lowest Int", Variant(std::int64_t{-2147483648LL}), VarType::Int, -2147483648.0,
       "-2147483648"},
      {"int64_t below", Variant(std::int64_t{-2147483649LL}), VarType::Double, -2147483649.0,
       "-2147483649"},
      {"int64_t 2^53 + 1", Variant(std::int64_t{9007199254740993LL}), VarType::Double,
       9007199254740992.0, "9.00719925474099E+15"},
      {"uint64_t max", Variant(std::uint64_t{18446744073709551615ULL}), VarType::Double,
       18446744073709551616.0, "1.84467440737096E+19"},
      {"size_t", Variant(std::size_t{2147483648U}), VarType::Double, 2147483648.0, "2147483648"},
      {"long", Variant(-7L), VarType::Int, -7, "-7"},
      {"unsigned long", Variant(0UL), VarType::Int, 0, "0"},
      {"long long", Variant(1099511627776LL), VarType::Double, 1099511627776.0, "1099511627776"},
      {"uintmax_t", Variant(std::uintmax_t{4096}), VarType::Int, 4096, "4096"},
      {"char", Variant('A'), VarType::Int, 65, "65"},
      {"char8_t", Variant(u8'a'), VarType::Int, 97, "97"},
      {"char16_t", Variant(u'\u00e9'), VarType::Int, 233, "233"},
      {"char32_t", Variant(U'\U0001F600'), VarType::Int, 128512, "128512"},
      {"wchar_t", Variant(L'z'), VarType::Int, 122, "122"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.value.Type(), c.held);
    EXPECT_EQ(c.value.ToDouble(), c.number);
    EXPECT_EQ(c.value.ToText(), c.text);
  }
}

struct IntCase {
  Variant value;
  std::int32_t expected;
};

TEST(VariantToInt32, RoundsHalfToEven) {
  // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Text is read as a
  // number first and then rounded the same way, so "3.5" gives 4. Hexadecimal text is taken as a
  // 32-bit pattern, which makes "&HFFFFFFFF" -1. True is -1, and an empty Variant is 0.
  const IntCase cases[] = {
      {Variant(0.5), 0},
      {Variant(1.5), 2},
      {Variant(2.5), 2},
      {Variant(-2.5), -2},
      {Variant(2.6), 3},
      {Variant("3.5"), 4},
      {Variant(" 12 "), 12},
      {Variant("&HFF"), 255},
      {Variant(true), -1},
      {Variant(false), 0},
      {Variant(), 0},
      {Variant("-1e2"), -100},
      {Variant("+7"), 7},
      {Variant(".5"), 0},
      {Variant("&HFFFFFFFF"), -1},
      {Variant(2147483647.4), 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToInt32(), c.expected) << c.value.ToText();
}

TEST(VariantToInt32, ReportsOverflowAndMismatch) {
  // Rounding comes before the range check: 2147483647.5 is a tie that goes to 2147483648 and
  // overflows, where 2147483647.4 above still fits. "1E300" is a well-formed number, hence
  // Overflow and not TypeMismatch. Text must be a number as a whole, so "12abc" and "1e" are
  // refused, and so is "", unlike an empty Variant.
  const struct {
    Variant value;
    hx::ErrorCode error;
  } cases[] = {
      {Variant(2147483647.5), hx::ErrorCode::Overflow},
      {Variant(-2147483649.0), hx::ErrorCode::Overflow},
      {Variant("1E300"), hx::ErrorCode::Overflow},
      {Variant(std::nan("")), hx::ErrorCode::Overflow},
      {Variant("12abc"), hx::ErrorCode::TypeMismatch},
      {Variant(""), hx::ErrorCode::TypeMismatch},
      {Variant("1e"), hx::ErrorCode::TypeMismatch},
      {Variant("&HG"), hx::ErrorCode::TypeMismatch},
      {Variant::Missing(), hx::ErrorCode::TypeMismatch},
      {Variant::Null(), hx::ErrorCode::InvalidUseOfNull},
      {Variant(hx::ObjectRef()), hx::ErrorCode::ObjectNotSet},
  };
  for (const auto& c : cases) {
    try {
      (void)c.value.ToInt32();
      // Records the failure and lets the remaining rows run, where FAIL would leave the test. The
      // value is not printed, since ToText itself throws for Missing and Null.
      ADD_FAILURE() << "no error";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), c.error);
    }
  }
}

TEST(VariantToBool, ReadsWordsAndNumbers) {
  // The words are matched without regard to letter case; other text has to be a number, and any
  // number but zero is true.
  EXPECT_TRUE(Variant("true").ToBool());
  EXPECT_FALSE(Variant("False").ToBool());
  EXPECT_TRUE(Variant("-1").ToBool());
  EXPECT_FALSE(Variant(0.0).ToBool());
  EXPECT_TRUE(Variant(3).ToBool());
  EXPECT_THROW((void)Variant("yes").ToBool(), hx::AutomationError);
}

TEST(Date, CountsDaysLikeAutomationDates) {
  // Day 0 of the serial count; later dates are the number of days since then.
  EXPECT_EQ(hx::Date::FromYmd(1899, 12, 30).serial, 0);
  EXPECT_EQ(hx::Date::FromYmd(2000, 1, 1).serial, 36526);
  const hx::Date d = hx::Date::FromYmd(2004, 2, 29);
  EXPECT_EQ(d.Year(), 2004);
  EXPECT_EQ(d.Month(), 2);
  EXPECT_EQ(d.Day(), 29);
  // Sunday counts as 1, so a Monday is 2.
  EXPECT_EQ(hx::Date::FromYmd(2027, 2, 1).WeekdayFromSunday(), 2);  // a Monday
  EXPECT_EQ(hx::Date::FromYmd(100, 1, 1).Year(), 100);
  // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 below does.
  // Valid years run from 100 to 9999.
  EXPECT_FALSE(hx::Date::IsValid(1900, 2, 29));
  EXPECT_FALSE(hx::Date::IsValid(10000, 1, 1));
  EXPECT_FALSE(hx::Date::IsValid(99, 12, 31));
  EXPECT_THROW(hx::Date::FromYmd(1999, 2, 29), hx::AutomationError);
  EXPECT_EQ(Variant("2/29/2000").ToDate(), hx::Date::FromYmd(2000, 2, 29));
  EXPECT_THROW((void)Variant("2/30/2000").ToDate(), hx::AutomationError);
  // 287 is 256 + 31, so a day cut down to eight bits before the check would pass for the 31st.
  EXPECT_THROW((void)Variant("1/287/2000").ToDate(), hx::AutomationError);
}

// A number as a date: the whole part counts the days, the fraction is the time of day, also
// before 30 December 1899 (-1.25 is 29 December 1899, 6 a.m.).
TEST(Date, FromNumbersTakesTheWholeDaysTowardZero) {
  // The fraction is dropped before the range is checked, so -657434.5 is still 1 January 100, the
  // first valid day. Rounding down instead would turn -0.5 into 29 December and push that first
  // day out of range.
  const struct {
    Variant value;
    hx::Date date;
  } cases[] = {
      {Variant(2.5), hx::Date::FromYmd(1900, 1, 1)},
      {Variant(-1), hx::Date::FromYmd(1899, 12, 29)},
      {Variant(-1.25), hx::Date::FromYmd(1899, 12, 29)},
      {Variant(-0.5), hx::Date::FromYmd(1899, 12, 30)},
      {Variant(-657434.5), hx::Date::FromYmd(100, 1, 1)},
      {Variant(2958465.75), hx::Date::FromYmd(9999, 12, 31)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToDate(), c.date) << c.value.ToText();
  // One whole day before the first valid date and one after the last.
  EXPECT_THROW((void)Variant(-657435.0).ToDate(), hx::AutomationError);
  EXPECT_THROW((void)Variant(2958466.0).ToDate(), hx::AutomationError);
}

TEST(AutomationError, CarriesNumberAndDescription) {
  // The second argument is the detail that the description appends after a colon; the number comes
  // from the code alone.
  const hx::AutomationError error(hx::ErrorCode::NotFound, "A");
  EXPECT_EQ(error.Number(), 35601);
  EXPECT_EQ(error.Description(), "Element not found: A");
  EXPECT_EQ(hx::AutomationError(hx::ErrorCode::TypeMismatch).Number(), 13);
}

}  // namespace
