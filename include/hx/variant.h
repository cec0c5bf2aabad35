#pragma once

/// \file
/// Automation values: Variant, Date and the number rules they convert by.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "hx/api.h"

namespace hx {

class Object;
/// A counted reference to an automation object; a null pointer is the reference to no object.
using ObjectRef = std::shared_ptr<Object>;

/// A calendar date as automation dates count it: whole days since 30 December 1899.
struct HX_API Date {
  /// Days since 30 December 1899 (day 0); earlier dates count below zero.
  std::int32_t serial = 0;

  /// Throws InvalidDate outside 1 January 100 .. 31 December 9999 or for a day the month lacks.
  static Date FromYmd(int year, int month, int day);
  /// Whether FromYmd accepts the date, for callers that would rather not catch.
  static bool IsValid(int year, int month, int day);

  /// The year of the proleptic Gregorian calendar.
  int Year() const;
  /// 1 = January .. 12 = December.
  int Month() const;
  /// The day of the month, from 1.
  int Day() const;
  /// 1 = Sunday .. 7 = Saturday.
  int WeekdayFromSunday() const;

  /// The same day.
  friend bool operator==(Date, Date) = default;
};

/// What a Variant holds, in the order of its alternatives.
enum class VarType : std::uint8_t {
  Empty,    ///< Never assigned: "" as text, 0 as a number.
  Missing,  ///< An optional argument left out.
  Null,     ///< No valid data; converting it raises InvalidUseOfNull.
  Int,      ///< A 32-bit whole number.
  Double,   ///< A floating-point number.
  Bool,     ///< True or False (-1 or 0 as numbers).
  Text,     ///< UTF-8 text.
  Date,     ///< A calendar Date.
  Object,   ///< An ObjectRef, possibly to no object.
};

/// An automation value. Conversions follow the classic automation rules: numbers become text
/// with up to 15 significant digits, booleans "True"/"False" (and -1/0 as numbers), numeric text
/// reads as a number, an object converts through its default member, fractions round half to
/// even, a value that cannot convert raises TypeMismatch and a whole number beyond 32 bits
/// raises Overflow.
class HX_API Variant {
 public:
  /// An Empty value.
  Variant() = default;
  /// A copy that fails (no memory for a text) throws and changes nothing.
  // The value is copied into a local first and then moved, which cannot fail. std::variant's own
  // copy is not used, since libstdc++ 12 runs into undefined behaviour when copying an
  // alternative throws.
  Variant(const Variant& other) : value_(CopyOf(other.value_)) {}
  /// Takes the value over; never throws.
  Variant(Variant&&) noexcept = default;
  /// Copies like the copy constructor: a failure leaves this value as it was.
  Variant& operator=(const Variant& other) {
    Variant copy(other);
    value_.swap(copy.value_);
    return *this;
  }
  /// Takes the value over; never throws.
  Variant& operator=(Variant&&) noexcept = default;
  ~Variant() = default;

  /// An Int.
  Variant(std::int32_t value) : value_(value) {}
  /// Any other whole number (long, std::size_t, std::uintmax_t, a character's code...): an Int
  /// where it fits in 32 bits, else a Double, as a page script's numbers go. A Double holds
  /// every whole number up to 2^53 exactly; beyond that it keeps the nearest one it can, so a
  /// value such as 2^53 + 1 loses its last digits.
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, std::int32_t>) Variant(T value)
      : value_(WholeNumber(value)) {}
  /// A Double.
  Variant(double value) : value_(value) {}
  /// A Bool.
  Variant(bool value) : value_(value) {}
  /// A Text.
  Variant(std::string value) : value_(std::move(value)) {}
  /// A Text, copied.
  Variant(std::string_view value) : value_(std::string(value)) {}
  /// A Text, copied; a literal becomes text, not a Bool.
  Variant(const char* value) : value_(std::string(value)) {}
  /// A Date.
  Variant(Date value) : value_(value) {}
  /// An object reference; a null pointer is the reference to no object.
  Variant(ObjectRef value) : value_(std::move(value)) {}
  /// An object reference from a pointer to any automation class.
  template <class T>
  requires std::is_base_of_v<Object, T> Variant(std::shared_ptr<T> value)
      : value_(ObjectRef(std::move(value))) {}

  /// An omitted optional argument.
  static Variant Missing();
  /// The Null value, which no conversion accepts.
  static Variant Null();

  /// Which alternative is held.
  VarType Type() const;
  /// Never assigned.
  bool IsEmpty() const { return Type() == VarType::Empty; }
  /// An omitted optional argument.
  bool IsMissing() const { return Type() == VarType::Missing; }
  /// The Null value.
  bool IsNull() const { return Type() == VarType::Null; }
  /// An object reference, possibly to no object.
  bool IsObject() const { return Type() == VarType::Object; }
  /// Text, whether or not it reads as a number.
  bool IsText() const { return Type() == VarType::Text; }
  /// Int, Double, Bool or Date: a value that a caller passed as a number.
  bool IsNumber() const;

  /// Numbers with up to 15 significant digits, "True"/"False", dates as M/d/yyyy.
  std::string ToText() const;
  /// Rounds half to even; Overflow beyond 32 bits.
  std::int32_t ToInt32() const;
  /// Numeric text reads as a number; true is -1, a date its serial.
  double ToDouble() const;
  /// "True" and "False" in any letter case, else any number but zero.
  bool ToBool() const;
  /// Text in the M/d/yyyy form, or a number's whole days; InvalidDate outside the date range.
  Date ToDate() const;
  /// The object reference held (possibly none); TypeMismatch for anything else.
  ObjectRef ToObject() const;

  /// The value itself, for objects their default member's value (a plain value stays as it is).
  Variant Resolved() const;

  /// The stored alternative, for callers that switch on the type.
  template <class T>
  const T* Get() const {
    return std::get_if<T>(&value_);
  }

 private:
  struct MissingTag {
    friend bool operator==(MissingTag, MissingTag) = default;
  };
  struct NullTag {
    friend bool operator==(NullTag, NullTag) = default;
  };
  using Storage = std::variant<std::monostate, MissingTag, NullTag, std::int32_t, double, bool,
                               std::string, Date, ObjectRef>;
  static_assert(std::is_nothrow_move_constructible_v<Storage> &&
                std::is_nothrow_move_assignable_v<Storage> && std::is_nothrow_swappable_v<Storage>);

  // std::in_range takes no character types: compare as the widest type of the same sign.
  template <std::integral T>
  static Storage WholeNumber(T value) {
    using Widest = std::conditional_t<std::is_signed_v<T>, std::intmax_t, std::uintmax_t>;
    const Widest wide = value;
    if (std::in_range<std::int32_t>(wide)) return Storage(static_cast<std::int32_t>(wide));
    return Storage(static_cast<double>(wide));
  }

  static Storage CopyOf(const Storage& value) {
    return std::visit(
        [](const auto& alternative) {
          auto copy = alternative;
          return Storage(std::in_place_type<decltype(copy)>, std::move(copy));
        },
        value);
  }

  Storage value_;
};

/// Text of a number as automation writes it: up to 15 significant digits, "1E+20" beyond.
HX_API std::string NumberToText(double value);
/// Reads numeric text: blanks around, sign, digits, fraction, exponent, or &H / &O prefixes.
/// Returns false when the text is not a number.
HX_API bool TextToNumber(std::string_view text, double& value);
/// Rounds half to even and checks the 32-bit range (Overflow).
HX_API std::int32_t RoundToInt32(double value);

}  // namespace hx
