#include "hx/variant.h"
#include "hx/text.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "hx/error.h"
#include "hx/object.h"

namespace hx {
namespace {

namespace chrono = std::chrono;

// Automation dates count the days from 30 December 1899.
constexpr chrono::sys_days kEpoch = chrono::year{1899} / 12 / 30;

// The days of the Gregorian calendar repeat every 400 years.
constexpr std::int64_t kDaysPer400Years = 146097;

struct Civil {
  int year;
  int month;
  int day;
};

// Any serial names its day, also beyond the years chrono::year holds (a Date may carry any
// serial): whole 400-year cycles are counted apart and added back to the year, so that chrono
// sees a day within 400 years of the epoch.
Civil CivilFromSerial(std::int32_t serial) {
  // Division truncates toward zero, so the remainder keeps the serial's sign. Serial 146098 is one
  // cycle and one day: 31 December 1899 moved on to 2299. Serial -146098 is 29 December 1899 moved
  // back to 1499.
  const std::int64_t cycles = serial / kDaysPer400Years;
  const chrono::year_month_day ymd{kEpoch + chrono::days{serial - cycles * kDaysPer400Years}};
  return {static_cast<int>(ymd.year()) + static_cast<int>(cycles) * 400,
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// The result is a view into the caller's text and lives no longer than that text.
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
    // At most five digits a part keeps the sum far from overflowing an int; a sixth digit makes
    // the text invalid.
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
  // "1/2/2024" leaves month 1, day 2 and year 2024 in parts. The date is written only when all of
  // them are valid, so on false the caller's value is untouched.
  if (count != 2 || digits == 0 || !Date::IsValid(parts[2], parts[0], parts[1])) return false;
  date = Date::FromYmd(parts[2], parts[0], parts[1]);
  return true;
}

}  // namespace

bool Date::IsValid(int year, int month, int day) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // Compared as int: chrono::day keeps only the low byte of what it is given.
  const chrono::year_month_day_last last = chrono::year{year} / month / chrono::last;
  // The last day depends on the year: 29 February passes for 2024 and fails for 2023.
  return day <= static_cast<int>(static_cast<unsigned>(last.day()));
}

Date Date::FromYmd(int year, int month, int day) {
  if (!IsValid(year, month, day)) throw AutomationError(ErrorCode::InvalidDate);
  const chrono::sys_days days = chrono::year{year} / month / day;
  // 1 January 1900 gives serial 2, and dates before the epoch give negative serials.
  return Date{static_cast<std::int32_t>((days - kEpoch).count())};
}

int Date::Year() const {
  return CivilFromSerial(serial).year;
}
int Date::Month() const {
  return CivilFromSerial(serial).month;
}
int Date::Day() const {
  return CivilFromSerial(serial).day;
}

int Date::WeekdayFromSunday() const {
  // c_encoding counts from Sunday as 0, so the result runs from 1 for Sunday to 7 for Saturday.
  // Serial 0, a Saturday, gives 7.
  return static_cast<int>(chrono::weekday{kEpoch + chrono::days{serial}}.c_encoding()) + 1;
}

std::string NumberToText(double value) {
  if (value == 0) return "0";  // also -0
  // Whole numbers of up to 15 digits are the common case and print exactly.
  if (std::abs(value) < 1e15 && value == std::trunc(value)) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  char buffer[40];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. From 1e15 on,
  // whole numbers come here too, and 1e15 prints as 1E+15.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

// Returns false for text that is no number and leaves value alone, but throws Overflow for a
// decimal number too large for a double.
bool TextToNumber(std::string_view text, double& value) {
  text = Trim(text);
  if (text.size() > 2 && text[0] == '&' &&
      (text[1] == 'H' || text[1] == 'h' || text[1] == 'O' || text[1] == 'o')) {
    const int base = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
    std::uint64_t n = 0;
    for (char c : text.substr(2)) {
      int digit = IsDigit(c)               ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : 99;
      // The 99 given to other characters exceeds both bases, so this one test refuses letters
      // outside the base as well as an 8 in octal.
      if (digit >= base) return false;
      n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      // Checking after each digit keeps n within 32 bits, so the next multiplication cannot
      // overflow 64.
      if (n > 0xFFFFFFFFu) return false;
    }
    // The 32 bits are read as a signed number: &H10 is 16, but &HFFFFFFFF is -1.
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
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // strtod does not know D as an exponent mark, so "1D3" is passed on as "1E3".
    plain += 'E';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // The whole text must fit the pattern, so "12abc" fails here. Forms that strtod alone would
  // accept, such as "inf" or "0x10", never reach it.
  if (i != text.size()) return false;
  errno = 0;
  const double parsed = std::strtod(plain.c_str(), nullptr);
  // ERANGE is also set for numbers too small to represent; those keep the tiny or zero result, and
  // only infinity is an overflow.
  if (errno == ERANGE && std::isinf(parsed)) throw AutomationError(ErrorCode::Overflow);
  value = parsed;
  return true;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is checked after
// rounding, so 2147483647.5 overflows.
std::int32_t RoundToInt32(double value) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  const double rounded = std::nearbyint(value);
  // Written as a negated range so that NaN, which fails every comparison, throws too.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw AutomationError(ErrorCode::Overflow);
  }
  return static_cast<std::int32_t>(rounded);
}

Variant Variant::Missing() {
  Variant v;
  v.value_ = MissingTag{};
  return v;
}

Variant Variant::Null() {
  Variant v;
  v.value_ = NullTag{};
  return v;
}

VarType Variant::Type() const {
  // VarType's values must follow the order of the alternatives in value_; a new type has to take
  // the same position in both.
  return static_cast<VarType>(value_.index());
}

bool Variant::IsNumber() const {
  const VarType t = Type();
  return t == VarType::Int || t == VarType::Double || t == VarType::Bool || t == VarType::Date;
}

// Anything but an object comes back unchanged. If the default member is itself an object, the
// calling conversion resolves it in turn.
Variant Variant::Resolved() const {
  if (!IsObject()) return *this;
  const ObjectRef& object = std::get<ObjectRef>(value_);
  if (!object) throw AutomationError(ErrorCode::ObjectNotSet);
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
      // True counts as -1, so ToInt32 gives -1 for it as well.
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::Date:
      return std::get<Date>(value_).serial;
    case VarType::Text: {
      double number = 0;
      // The words "True" and "False" are not numbers and end in TypeMismatch here; ToBool handles
      // them itself.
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
  // An Int is returned directly, without the detour through double and rounding.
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
  // Other text must be numeric: "0" is false, "2" is true and "yes" throws TypeMismatch. Empty is
  // false.
  return ToDouble() != 0;
}

Date Variant::ToDate() const {
  switch (Type()) {
    case VarType::Date:
      // A held Date is returned without a range check, unlike a number, which must fall in the
      // years 100 to 9999.
      return std::get<Date>(value_);
    case VarType::Text: {
      Date date;
      if (TextToDate(std::get<std::string>(value_), date)) return date;
      break;
    }
    case VarType::Int:
    case VarType::Double: {
      // The whole part counts the days and the fraction is the time of day, also below zero.
      const double serial = std::trunc(ToDouble());
      // -1.25 is cut to -1, which is 29 December 1899. A serial beyond 32 bits throws Overflow
      // before the calendar check.
      const Date date{RoundToInt32(serial)};
      if (Date::IsValid(date.Year(), date.Month(), date.Day())) return date;
      throw AutomationError(ErrorCode::InvalidDate);
    }
    case VarType::Object:
      return Resolved().ToDate();
    case VarType::Null:
      throw AutomationError(ErrorCode::InvalidUseOfNull);
    // Empty, Bool and Missing do not convert to a date, even though the first two have a numeric
    // value.
    default:
      break;
  }
  throw AutomationError(ErrorCode::TypeMismatch);
}

// The reference is returned as held, possibly null, and no default member is fetched. Here Null is
// a TypeMismatch like any other value that is not an object.
ObjectRef Variant::ToObject() const {
  if (const auto* object = Get<ObjectRef>()) return *object;
  throw AutomationError(ErrorCode::TypeMismatch);
}

}  // namespace hx
