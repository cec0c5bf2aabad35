#pragma once

// The demo site's pages, written against the public page interface (hx/page.h).

#include <string>
#include <string_view>

#include "hx/page.h"

namespace hx::host::demo {

void IndexPage(Page& page);
void TreeViewPage(Page& page);
void ListViewPage(Page& page);
void MonthViewPage(Page& page);
void DayPage(Page& page);
void FoldersPage(Page& page);

// Registers every demo page under the prefix: "" serves them where the Lua site has its twins
// ("/treeview"), "/cpp" beside them ("/cpp/treeview").
void RegisterDemoPages(hx::PageRegistry& registry, std::string_view prefix);

}  // namespace hx::host::demo
