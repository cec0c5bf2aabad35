#pragma once

// The comparison's fragment pages in C++: each control of a demo page alone, the very bytes the
// Lua fragment site (tools/compare/site) writes for /monthview, /treeview and /listview.

#include <string_view>

#include "hx/page.h"

namespace hx::host::fragments {

void MonthViewFragment(Page& page);
void TreeViewFragment(Page& page);
void ListViewFragment(Page& page);

// Registers the three pages under the prefix ("/cpp" serves "/cpp/monthview").
void RegisterFragmentPages(hx::PageRegistry& registry, std::string_view prefix);

}  // namespace hx::host::fragments
