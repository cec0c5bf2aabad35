/*
 * Converts a tagged value between numbers, text, dates, booleans and objects. The To methods
 * switch on the stored type, and an object is first replaced by its default member's value, then
 * converted in turn. Dates are whole day serials, turned into year, month and day by calendar
 * arithmetic around a fixed epoch. Text is parsed by strict readers that return false on bad form,
 * which the callers turn into TypeMismatch, while numbers out of range raise Overflow.
 */
#include "hx/variant.h"
#include "hx/text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "hx/error.h"
#include "hx/object.h"

namespace hx {
namespace {

// Days from 1 March of year 0 in the proleptic Gregorian calendar (after H. Hinnant).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last,
  // where it shifts no later month.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down first: year -1 gives -400 /
  // 400, era -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // (153 * months since March + 2) / 5 gives the days before the month: 0 for March, 31 for April,
  // 275 for December. 30 December is therefore day 304, counted from 0.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. Subtracting 719468 puts day zero at 1 January 1970, so 30
  // December 1899 comes out as -25569.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// The inverse of DaysFromCivil; both must keep the same offset and March-based year.
constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day count before dividing by 365, so the last day of a leap
  // year does not spill into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year that DaysFromCivil took them from.
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Automation dates count from 30 December 1899.
constexpr std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table directly.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string DateToText(Date date) {
  return std::to_string(date.Month()) + "/" + std::to_string(date.Day()) + "/" +
         std::to_string(date.Year());
}

// Reads "M/d/yyyy", the neutral form DateToText writes.
bool TextToDate(std::string_view text, Date& date) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t digits = 0;
  for (char c : Trim(text)) {
    // Five digits at most per part keep the int from overflowing; a sixth falls through to the
    // failure branch.
    if (IsDigit(c) && digits < 5) {
      parts[count] = parts[count] * 10 + (c - '0');
      ++digits;
    } else if (c == '/' && digits > 0 && count < 2) {
      ++count;
      digits = 0;
    } else {
      return false;
    }
  }
  // Both slashes and a digit after the last one are required. On failure the caller's date is left
  // untouched.
  if (count != 2 || digits == 0 || !Date::IsValid(parts[2], parts[0], parts[1])) return false;
  date = Date::FromYmd(parts[2], parts[0], parts[1]);
  return true;
}

}  // namespace

bool Date::IsValid(int year, int month, int day) {
  // The month range is tested before DaysIn is called, which relies on it.
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysIn(year, month);
}

Date Date::FromYmd(int year, int month, int day) {
  if (!IsValid(year, month, day)) throw AutomationError(ErrorCode::InvalidDate);
  // Rebases onto the automation epoch: 31 December 1899 becomes serial 1 and 29 December becomes
  // -1.
  return Date{static_cast<std::int32_t>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch)};
}

int Date::Year() const {
  return CivilFromDays(serial + kEpoch).year;
}
int Date::Month() const {
  return CivilFromDays(serial + kEpoch).month;
}
int Date::Day() const {
  return CivilFromDays(serial + kEpoch).day;
}

int Date::WeekdayFromSunday() const {
  // 30 December 1899 was a Saturday.
  const int fromSaturday = static_cast<int>(((serial % 7) + 7) % 7);
  // Maps to 1 for Sunday through 7 for Saturday: serial 0 gives 6 % 7 + 1 = 7, serial 1 gives 7 %
  // 7 + 1 = 1.
  return (fromSaturday + 6) % 7 + 1;
}

std::string NumberToText(double value) {
  if (value == 0) return "0";  // also -0
  // Whole numbers of up to 15 digits are the common case and print exactly.
  if (std::abs(value) < 1e15 && value == std::trunc(value)) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  char buffer[40];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. From 1e15 up
  // the exponent form appears, as in 1E+15.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

bool TextToNumber(std::string_view text, double& value) {
  text = Trim(text);
  // A bare &H or &O has no digits; it skips this branch and fails below for want of a mantissa.
  if (text.size() > 2 && text[0] == '&' &&
      (text[1] == 'H' || text[1] == 'h' || text[1] == 'O' || text[1] == 'o')) {
    const int base = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
    std::uint64_t n = 0;
    for (char c : text.substr(2)) {
      int digit = IsDigit(c)               ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : 99;
      // The 99 given to other characters fails this test for both bases, as does an 8 in octal.
      if (digit >= base) return false;
      n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      // Tested after each digit, so the 64-bit total cannot wrap however long the text is.
      if (n > 0xFFFFFFFFu) return false;
    }
    // The 32 bits are read as signed: &HFFFFFFFF is -1 and &H7FFFFFFF is 2147483647.
    value = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
    return true;
  }
  // [+-] digits [. digits] [E [+-] digits], with at least one digit before the exponent.
  std::string plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  std::size_t mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    plain += text[i++];
    while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  // D marks an exponent as E does but strtod does not know it, so E is written instead: 1.5D2
  // reads as 150.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    plain += 'E';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Leftover characters reject the text as a whole: "12 3" is no number, not 12.
  if (i != text.size()) return false;
  errno = 0;
  const double parsed = std::strtod(plain.c_str(), nullptr);
  // ERANGE is also set on underflow; such a result is not infinite and passes as a tiny value or
  // zero.
  if (errno == ERANGE && std::isinf(parsed)) throw AutomationError(ErrorCode::Overflow);
  value = parsed;
  return true;
}

std::int32_t RoundToInt32(double value) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  const double rounded = std::nearbyint(value);
  // The negated test also catches NaN, which fails both comparisons. Ties go to even before it:
  // 2.5 gives 2 and 3.5 gives 4.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw AutomationError(ErrorCode::Overflow);
  }
  return static_cast<std::int32_t>(rounded);
}

Variant Variant::Missing() {
  Variant v;
  // Differs from Empty, which converts to "" and 0; a missing value makes the conversions throw
  // TypeMismatch.
  v.value_ = MissingTag{};
  return v;
}

Variant Variant::Null() {
  Variant v;
  v.value_ = NullTag{};
  return v;
}

VarType Variant::Type() const {
  // VarType's enumerators must stay in the same order as the alternatives of value_.
  return static_cast<VarType>(value_.index());
}

bool Variant::IsNumber() const {
  const VarType t = Type();
  return t == VarType::Int || t == VarType::Double || t == VarType::Bool || t == VarType::Date;
}

Variant Variant::Resolved() const {
  if (!IsObject()) return *this;
  const ObjectRef& object = std::get<ObjectRef>(value_);
  if (!object) throw AutomationError(ErrorCode::ObjectNotSet);
  // Goes one step only. If the default value is itself an object, the calling conversion resolves
  // it again.
  return InvokeDefault(*object);
}

std::string Variant::ToText() const {
  switch (Type()) {
    case VarType::Empty:
      return {};
    case VarType::Int:
      return std::to_string(std::get<std::int32_t>(value_));
    case VarType::Double:
      return NumberToText(std::get<double>(value_));
    case VarType::Bool:
      return std::get<bool>(value_) ? "True" : "False";
    case VarType::Text:
      return std::get<std::string>(value_);
    case VarType::Date:
      return DateToText(std::get<Date>(value_));
    case VarType::Object:
      return Resolved().ToText();
    case VarType::Null:
      throw AutomationError(ErrorCode::InvalidUseOfNull);
    case VarType::Missing:
      break;
  }
  throw AutomationError(ErrorCode::TypeMismatch);
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::Empty:
      return 0;
    case VarType::Int:
      return std::get<std::int32_t>(value_);
    case VarType::Double:
      return std::get<double>(value_);
    case VarType::Bool:
      // True counts as -1, so converting it to a number and back still gives true.
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::Date:
      return std::get<Date>(value_).serial;
    case VarType::Text: {
      double number = 0;
      // A number too large for a double leaves TextToNumber as Overflow and does not reach the
      // TypeMismatch below.
      if (TextToNumber(std::get<std::string>(value_), number)) return number;
      break;
    }
    case VarType::Object:
      return Resolved().ToDouble();
    case VarType::Null:
      throw AutomationError(ErrorCode::InvalidUseOfNull);
    case VarType::Missing:
      break;
  }
  throw AutomationError(ErrorCode::TypeMismatch);
}

std::int32_t Variant::ToInt32() const {
  // Text and fractions go through double and are rounded, so "2.5" gives 2.
  if (const auto* n = Get<std::int32_t>()) return *n;
  return RoundToInt32(ToDouble());
}

bool Variant::ToBool() const {
  // An object's default member may hold "True" or "False", which only this conversion reads.
  if (IsObject()) return Resolved().ToBool();
  if (const auto* text = Get<std::string>()) {
    const std::string_view trimmed = Trim(*text);
    if (EqualsIgnoringCase(trimmed, "True")) return true;
    if (EqualsIgnoringCase(trimmed, "False")) return false;
  }
  if (const auto* flag = Get<bool>()) return *flag;
  // Other text must read as a number: "0" is false, "12" is true, "yes" throws TypeMismatch. Empty
  // gives 0 and so false.
  return ToDouble() != 0;
}

Date Variant::ToDate() const {
  switch (Type()) {
    case VarType::Date:
      return std::get<Date>(value_);
    case VarType::Text: {
      Date date;
      // Only the M/d/yyyy form is read, so text holding a bare serial number is a TypeMismatch.
      if (TextToDate(std::get<std::string>(value_), date)) return date;
      break;
    }
    case VarType::Int:
    case VarType::Double: {
      // The whole part counts the days and the fraction is the time of day, also below zero.
      const double serial = std::trunc(ToDouble());
      // -1.5 is cut to -1, which is 29 December 1899; rounding would have given -2.
      const Date date{RoundToInt32(serial)};
      // Converting back to year, month and day is how a serial outside years 100 to 9999 is found.
      if (Date::IsValid(date.Year(), date.Month(), date.Day())) return date;
      throw AutomationError(ErrorCode::InvalidDate);
    }
    case VarType::Object:
      return Resolved().ToDate();
    case VarType::Null:
      throw AutomationError(ErrorCode::InvalidUseOfNull);
    // Empty, Bool and Missing end up here and have no date form.
    default:
      break;
  }
  throw AutomationError(ErrorCode::TypeMismatch);
}

ObjectRef Variant::ToObject() const {
  // The reference may be null; callers test it before use, as Invoke and Resolved do.
  if (const auto* object = Get<ObjectRef>()) return *object;
  throw AutomationError(ErrorCode::TypeMismatch);
}

}  // namespace hx
