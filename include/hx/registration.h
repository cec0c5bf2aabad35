#pragma once

// How a control library makes its creatable classes known. Each library exports one C entry
// point, HX_CLASS_TABLE_SYMBOL, that hands out the list of its classes; the loader
// (hx/loader.h) reads it and creates objects by programmatic identifier.

#include <cstddef>

#include "hx/object.h"

namespace hx {

struct ClassEntry {
  const char* programmaticId;  // HXLIST.ASPListView
  const char* classId;
  const char* interfaceId;
  const char* typeLibrary;  // HXLIST
  const char* helpString;   // Halvex ListView Component
  ObjectRef (*create)();
};

struct ClassTable {
  const ClassEntry* entries;
  std::size_t count;
};

}  // namespace hx

#define HX_CLASS_TABLE_SYMBOL "hx_class_table"

// Defines the library's entry point over a static array of ClassEntry.
#define HX_DEFINE_CLASS_TABLE(entriesArray)                                              \
  extern "C" HX_API hx::ClassTable hx_class_table() {                                    \
    return hx::ClassTable{entriesArray, sizeof(entriesArray) / sizeof(entriesArray[0])}; \
  }
