/*
 * Turns error codes into numbers and texts through one constant table, and builds the exception
 * that carries them. ErrorNumber and ErrorDescription both read the row that Lookup finds. The
 * constructors that take a code, with or without a detail, compose the full text and delegate to
 * the last one, which gives the base class a copy and keeps the shared string.
 */
#include "hx/error.h"

#include <array>
#include <utility>

namespace hx {
namespace {

// Rows are found by code alone. Numbers may repeat, as 13 does for TypeMismatch and InvalidDate,
// so a number does not lead back to one code.
struct ErrorText {
  ErrorCode code;
  std::int32_t number;
  std::string_view description;
};

// All numbers and texts of the project's errors.
constexpr std::array kErrors{
    ErrorText{ErrorCode::InvalidArgument, 5, "Invalid procedure call or argument"},
    ErrorText{ErrorCode::Overflow, 6, "Overflow"},
    ErrorText{ErrorCode::OutOfRange, 9, "Subscript out of range"},
    ErrorText{ErrorCode::DivisionByZero, 11, "Division by zero"},
    ErrorText{ErrorCode::TypeMismatch, 13, "Type mismatch"},
    ErrorText{ErrorCode::InvalidDate, 13, "Invalid date"},
    ErrorText{ErrorCode::ObjectNotSet, 91, "Object variable not set"},
    ErrorText{ErrorCode::InvalidUseOfNull, 94, "Invalid use of Null"},
    ErrorText{ErrorCode::UnknownMember, 438, "Object doesn't support this property or method"},
    ErrorText{ErrorCode::ArgumentNotOptional, 449, "Argument not optional"},
    ErrorText{ErrorCode::WrongArgumentCount, 450,
              "Wrong number of arguments or invalid property assignment"},
    ErrorText{ErrorCode::CannotCreateObject, 429, "Cannot create object"},
    ErrorText{ErrorCode::CannotLoadLibrary, 48, "Error in loading library"},
    ErrorText{ErrorCode::DuplicateKey, 457,
              "This key is already associated with an element of this collection"},
    ErrorText{ErrorCode::NotFound, 35601, "Element not found"},
    ErrorText{ErrorCode::OutOfMemory, 7, "Out of memory"},
};

const ErrorText& Lookup(ErrorCode code) {
  for (const auto& entry : kErrors) {
    if (entry.code == code) return entry;
  }
  // A code without a row gets the first one, number 5, so the order of the table matters at its
  // top.
  return kErrors.front();
}

std::shared_ptr<const std::string> Shared(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

std::int32_t ErrorNumber(ErrorCode code) {
  return Lookup(code).number;
}
std::string_view ErrorDescription(ErrorCode code) {
  return Lookup(code).description;
}

AutomationError::AutomationError(ErrorCode code)
    : AutomationError(code, Shared(std::string(ErrorDescription(code)))) {}

// The detail follows the fixed text: Overflow with "x" reads "Overflow: x".
AutomationError::AutomationError(ErrorCode code, std::string_view detail)
    : AutomationError(code,
                      Shared(std::string(ErrorDescription(code)) + ": " + std::string(detail))) {}

// The base class is initialised before the members, so the text is read before the pointer is
// moved from. The pointer must not be null.
AutomationError::AutomationError(ErrorCode code, std::shared_ptr<const std::string> description)
    : std::runtime_error(*description), code_(code), description_(std::move(description)) {}

AutomationError::~AutomationError() = default;

}  // namespace hx
