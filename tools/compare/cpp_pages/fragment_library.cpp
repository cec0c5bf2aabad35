// The fragment pages as a page library: `hxhost --pages libhxfragmentpages.so` serves them
// under /cpp/, beside the Lua fragment site's pages.

#include "fragment_pages.h"

HX_PAGE_LIBRARY(registry) {
  hx::host::fragments::RegisterFragmentPages(registry, "/cpp");
}
