#include "hx/loader.h"

#include <dlfcn.h>

#include <string>

#include "hx/text.h"

namespace hx {

void Loader::Load(const std::filesystem::path& library) {
  // RTLD_LOCAL: the libraries share nothing but the public vocabulary types.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw AutomationError(ErrorCode::CannotLoadLibrary, dlerror());
  void* symbol = dlsym(handle, HX_CLASS_TABLE_SYMBOL);
  if (!symbol) {
    throw AutomationError(ErrorCode::CannotLoadLibrary,
                          library.string() + " has no " HX_CLASS_TABLE_SYMBOL " entry point");
  }
  const auto table = reinterpret_cast<ClassTable (*)()>(symbol)();
  classes_.insert(classes_.end(), table.entries, table.entries + table.count);
}

ObjectRef Loader::Create(std::string_view programmaticId) const {
  for (const auto& entry : classes_) {
    if (EqualsIgnoringCase(entry.programmaticId, programmaticId)) return entry.create();
  }
  throw AutomationError(ErrorCode::CannotCreateObject,
                        "no loaded library registers '" + std::string(programmaticId) + "'");
}

}  // namespace hx
