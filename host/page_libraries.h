#pragma once

// Pages written in C++ in libraries of their own (hxhost --pages LIB.so, hx/page.h), served by
// the site beside its Lua pages.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hx/loader.h"
#include "site.h"

namespace hx::host {

// Whether a page library may register the path: "/" and then segments of letters, digits and
// "-._~", none of them empty, "." or "..": a path a client sends as it stands.
bool IsPagePath(std::string_view path);

// Loads each library with the loader's checks and adds its pages to the site. A library that
// cannot load, or registers a path that is not a page path, that the site already serves (a
// Lua script of its folder, another library's page) or twice, throws std::runtime_error naming
// the library and the path. Returns one line per library: what it registered.
std::vector<std::string> LoadPageLibraries(hx::Loader& loader, Site& site,
                                           const std::vector<std::filesystem::path>& libraries);

}  // namespace hx::host
