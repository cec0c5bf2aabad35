#pragma once

/// \file
/// How a control library makes its creatable classes known. Each library exports one C entry
/// point, HX_CLASS_TABLE_SYMBOL, that hands out the list of its classes; the loader
/// (hx/loader.h) reads it and creates objects by programmatic identifier.

#include <cstddef>

#include "hx/object.h"

namespace hx {

/// One creatable class of a library: its names, identifiers and factory.
struct ClassEntry {
  const char* programmaticId;  ///< what a script creates it by: HXLIST.ASPListView
  const char* classId;         ///< as the class's ClassInfo gives it
  const char* interfaceId;     ///< as the class's ClassInfo gives it
  const char* typeLibrary;     ///< the library's type-library name: HXLIST
  const char* helpString;      ///< for people: Halvex ListView Component
  ObjectRef (*create)();       ///< a new object of the class
};

/// What a library's entry point hands out: its ClassEntry array, valid while it stays loaded.
struct ClassTable {
  const ClassEntry* entries;  ///< the first entry
  std::size_t count;          ///< entries in the array
};

}  // namespace hx

/// The name of the entry point the loader looks up in a library.
#define HX_CLASS_TABLE_SYMBOL "hx_class_table"

/// Defines the library's entry point over a static array of ClassEntry.
#define HX_DEFINE_CLASS_TABLE(entriesArray)                                              \
  extern "C" HX_API hx::ClassTable hx_class_table() {                                    \
    return hx::ClassTable{entriesArray, sizeof(entriesArray) / sizeof(entriesArray[0])}; \
  }
