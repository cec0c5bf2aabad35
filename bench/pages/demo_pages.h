#pragma once

// The demo site's pages.

#include "page.h"
#include "site.h"

namespace hx::host::demo {

void IndexPage(Page& page, const Site& site);
void TreeViewPage(Page& page);
void ListViewPage(Page& page);
void MonthViewPage(Page& page);
void DayPage(Page& page);
void FoldersPage(Page& page);

}  // namespace hx::host::demo

namespace hx::host {

// Registers every demo page with the site.
void AddDemoPages(Site& site);

}  // namespace hx::host
