// The demo pages as a page library: `hxhost --pages libhxdemopages.so` serves them under /cpp/,
// beside their Lua twins.

#include "demo_pages.h"

HX_PAGE_LIBRARY(registry) {
  hx::host::demo::RegisterDemoPages(registry, "/cpp");
}
