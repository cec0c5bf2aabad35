#pragma once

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
using ObjectRef = std::shared_ptr<Object>;

// A calendar date as automation dates count it: whole days since 30 December 1899.
struct HX_API Date {
  std::int32_t serial = 0;

  // Throws InvalidDate outside 1 January 100 .. 31 December 9999 or for a day the month lacks.
  static Date FromYmd(int year, int month, int day);
  static bool IsValid(int year, int month, int day);

  int Year() const;
  int Month() const;
  int Day() const;
  // 1 = Sunday .. 7 = Saturday.
  int WeekdayFromSunday() const;

  friend bool operator==(Date, Date) = default;
};

enum class VarType : std::uint8_t { Empty, Missing, Null, Int, Double, Bool, Text, Date, Object };

// An automation value. Conversions follow the classic automation rules: numbers become text
// with up to 15 significant digits, booleans "True"/"False" (and -1/0 as numbers), numeric text
// reads as a number, an object converts through its default member, fractions round half to
// even, a value that cannot convert raises TypeMismatch and a whole number beyond 32 bits
// raises Overflow.
class HX_API Variant {
 public:
  Variant() = default;
  // A copy that fails (no memory for a text) throws and changes nothing: the value is copied
  // into a local first and then moved, which cannot fail. std::variant's own copy is not used,
  // since libstdc++ 12 runs into undefined behaviour when copying an alternative throws.
  Variant(const Variant& other) : value_(CopyOf(other.value_)) {}
  Variant(Variant&&) noexcept = default;
  Variant& operator=(const Variant& other) {
    Variant copy(other);
    value_.swap(copy.value_);
    return *this;
  }
  Variant& operator=(Variant&&) noexcept = default;
  ~Variant() = default;

  Variant(std::int32_t value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(bool value) : value_(value) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(std::string_view value) : value_(std::string(value)) {}
  Variant(const char* value) : value_(std::string(value)) {}
  Variant(Date value) : value_(value) {}
  // An object reference; a null pointer is the reference to no object.
  Variant(ObjectRef value) : value_(std::move(value)) {}
  template <class T>
  requires std::is_base_of_v<Object, T> Variant(std::shared_ptr<T> value)
      : value_(ObjectRef(std::move(value))) {}

  // An omitted optional argument.
  static Variant Missing();
  static Variant Null();

  VarType Type() const;
  bool IsEmpty() const { return Type() == VarType::Empty; }
  bool IsMissing() const { return Type() == VarType::Missing; }
  bool IsNull() const { return Type() == VarType::Null; }
  bool IsObject() const { return Type() == VarType::Object; }
  bool IsText() const { return Type() == VarType::Text; }
  // Int, Double, Bool or Date: a value that a caller passed as a number.
  bool IsNumber() const;

  std::string ToText() const;
  std::int32_t ToInt32() const;
  double ToDouble() const;
  bool ToBool() const;
  Date ToDate() const;
  // The object reference held (possibly none); TypeMismatch for anything else.
  ObjectRef ToObject() const;

  // The value itself, for objects their default member's value (a plain value stays as it is).
  Variant Resolved() const;

  // The stored alternative, for callers that switch on the type.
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

// Text of a number as automation writes it: up to 15 significant digits, "1E+20" beyond.
HX_API std::string NumberToText(double value);
// Reads numeric text: blanks around, sign, digits, fraction, exponent, or &H / &O prefixes.
// Returns false when the text is not a number.
HX_API bool TextToNumber(std::string_view text, double& value);
// Rounds half to even and checks the 32-bit range (Overflow).
HX_API std::int32_t RoundToInt32(double value);

}  // namespace hx
