#pragma once

/// \file
/// Creates objects by programmatic identifier from control library files.

#include <filesystem>
#include <string_view>
#include <vector>

#include "hx/registration.h"

namespace hx {

/// Loads control libraries and creates their classes by programmatic identifier, as a page
/// script creates a control.
class Loader {
 public:
  Loader() = default;
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;
  /// Libraries stay loaded for the rest of the process: objects they made may outlive the loader.
  ~Loader() = default;

  /// Opens a library file and reads its class list; CannotLoadLibrary names the file and why.
  void Load(const std::filesystem::path& library);

  /// Creates the class registered under the identifier (ignoring letter case);
  /// CannotCreateObject names an identifier no loaded library registers.
  ObjectRef Create(std::string_view programmaticId) const;

  /// Every class of every loaded library, in load order.
  const std::vector<ClassEntry>& Classes() const { return classes_; }

 private:
  std::vector<ClassEntry> classes_;
};

}  // namespace hx
