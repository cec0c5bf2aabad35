#pragma once

/// \file
/// Creates objects by programmatic identifier from control library files.

#include <filesystem>
#include <string_view>
#include <vector>

#include "hx/registration.h"

namespace hx {

class PageRegistry;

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

  /// Opens a page library file (hx/page.h) with the same checks as a control library, refuses
  /// one built against another package version (CannotLoadLibrary names both), and lets its
  /// entry point register its pages with `registry`.
  void LoadPages(const std::filesystem::path& library, PageRegistry& registry);

  /// Creates the class registered under the identifier (ignoring letter case);
  /// CannotCreateObject names an identifier no loaded library registers.
  ObjectRef Create(std::string_view programmaticId) const;

  /// Every class of every loaded library, in load order.
  const std::vector<ClassEntry>& Classes() const { return classes_; }

 private:
  // The library loaded from a checked, sealed copy of the file; its handle, kept for good.
  static void* Open(const std::filesystem::path& library);

  std::vector<ClassEntry> classes_;
};

}  // namespace hx
