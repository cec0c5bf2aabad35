#pragma once

/// \file
/// Errors: the codes, their script-visible numbers and descriptions, and AutomationError.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hx/api.h"

namespace hx {

/// Every failure the project raises; numbers and descriptions stand in one table (error.cpp).
enum class ErrorCode : std::int32_t {
  InvalidArgument,      ///< a value the member cannot work with
  Overflow,             ///< a whole number beyond 32 bits
  OutOfRange,           ///< a position outside a collection, or a month outside 1 to 12
  DivisionByZero,       ///< a layout that divides by nothing
  TypeMismatch,         ///< a value that does not convert to what the member takes
  InvalidDate,          ///< a date outside 1 January 100 .. 31 December 9999
  ObjectNotSet,         ///< a reference to no object where an object is needed
  InvalidUseOfNull,     ///< Null where a value is needed
  UnknownMember,        ///< no member of that name and kind
  ArgumentNotOptional,  ///< a required argument left out
  WrongArgumentCount,   ///< more arguments than the member takes
  CannotCreateObject,   ///< a programmatic identifier no loaded library registers
  CannotLoadLibrary,    ///< a library file that cannot be opened or read
  DuplicateKey,         ///< a key the collection already holds
  NotFound,             ///< a key the collection does not hold
  OutOfMemory,          ///< more memory than the page may hold
};

/// The error number a script sees for a code.
HX_API std::int32_t ErrorNumber(ErrorCode code);
/// The standard description of a code.
HX_API std::string_view ErrorDescription(ErrorCode code);

/// An automation error: what reaches the calling script when a member fails.
class HX_API AutomationError : public std::runtime_error {
 public:
  /// The code with its standard description.
  explicit AutomationError(ErrorCode code);
  /// The standard description followed by a detail, for example the name that was not found.
  AutomationError(ErrorCode code, std::string_view detail);
  ~AutomationError() override;

  /// What failed, for C++ callers that handle one failure and pass on the rest.
  ErrorCode Code() const { return code_; }
  /// The number a script sees.
  std::int32_t Number() const { return ErrorNumber(code_); }
  /// The description with its detail. what() gives the same text as a C string, which ends at
  /// the first NUL a detail (a name from a script) may hold; this keeps every byte.
  std::string_view Description() const { return *description_; }

 private:
  AutomationError(ErrorCode code, std::shared_ptr<const std::string> description);

  ErrorCode code_;
  // Shared, so that copying the error cannot fail.
  std::shared_ptr<const std::string> description_;
};

}  // namespace hx
