#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hx/api.h"

namespace hx {

// Every failure the project raises; numbers and descriptions stand in one table (error.cpp).
enum class ErrorCode : std::int32_t {
  InvalidArgument,
  Overflow,
  OutOfRange,
  DivisionByZero,
  TypeMismatch,
  InvalidDate,
  ObjectNotSet,
  InvalidUseOfNull,
  UnknownMember,
  ArgumentNotOptional,
  WrongArgumentCount,
  CannotCreateObject,
  CannotLoadLibrary,
  DuplicateKey,
  NotFound,
};

// The error number a script sees for a code.
HX_API std::int32_t ErrorNumber(ErrorCode code);
// The standard description of a code.
HX_API std::string_view ErrorDescription(ErrorCode code);

// An automation error: what reaches the calling script when a member fails.
class HX_API AutomationError : public std::runtime_error {
 public:
  explicit AutomationError(ErrorCode code);
  // The standard description followed by a detail, for example the name that was not found.
  AutomationError(ErrorCode code, std::string_view detail);
  ~AutomationError() override;

  ErrorCode Code() const { return code_; }
  std::int32_t Number() const { return ErrorNumber(code_); }
  std::string_view Description() const { return what(); }

 private:
  ErrorCode code_;
};

}  // namespace hx
