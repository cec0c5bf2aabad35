#pragma once

// The demo pages added to a site in process, for the benchmarks and the tests that compare them
// with their Lua twins.

#include "site.h"

namespace hx::host {

// Registers every demo page with the site, at the Lua twins' paths.
void AddDemoPages(Site& site);

}  // namespace hx::host
