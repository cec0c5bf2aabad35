#include "list_internal.h"

namespace hx::list {

std::int32_t WholeNumberArgument(const Variant& argument) {
  if (argument.IsMissing()) return 0;
  // Null and the reference to no object have no number; the automation layer refuses both as
  // it refuses non-numeric text.
  if (argument.IsNull() || (argument.IsObject() && !argument.ToObject())) {
    throw AutomationError(ErrorCode::TypeMismatch);
  }
  return argument.ToInt32();
}

std::optional<std::string> TextArgument(const Variant& argument) {
  if (argument.IsMissing()) return std::nullopt;
  try {
    return argument.ToText();
  } catch (const AutomationError&) {
    return std::nullopt;
  }
}

}  // namespace hx::list
