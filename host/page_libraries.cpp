/*
 * Loads C++ page libraries and puts their pages into the site. Each library gets a registry object
 * of its own, passed to the loader; a page offered to it is checked for its path, a clash and a
 * handler, then added at once. A refusal throws with the library's name and the reason.
 */
#include "page_libraries.h"

#include <stdexcept>

#include "hx/error.h"
#include "hx/page.h"

namespace hx::host {
namespace {

// "%" is not among them, so a path with escapes is refused.
bool IsSegmentCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The registry a library's entry point fills: its pages go into the site as it names them.
class SiteRegistry : public hx::PageRegistry {
 public:
  SiteRegistry(Site& site, const std::filesystem::path& library) : site_(site), library_(library) {}

  void Add(std::string_view path, hx::PageHandler handler) override {
    const std::string name(path);
    // The checks all come before the site is touched, so a refused page is never added.
    if (!IsPagePath(path)) Refuse("'" + name + "' is no page path (\"/name\", \"/folder/name\")");
    if (site_.HasPage(path)) {
      Refuse(name + " is a page of the site already (a Lua script or another C++ page)");
    }
    if (!handler) Refuse(name + " has no handler");
    site_.Add({name, name, {}, std::move(handler)});
    added_.push_back(name);
  }

  const std::vector<std::string>& Added() const { return added_; }

 private:
  [[noreturn]] void Refuse(const std::string& reason) const {
    throw std::runtime_error("page library " + library_.string() + ": " + reason);
  }

  Site& site_;
  const std::filesystem::path& library_;
  std::vector<std::string> added_;
};

}  // namespace

bool IsPagePath(std::string_view path) {
  if (path.size() > 200 || path.empty() || path.front() != '/') return false;
  // Segment by segment after the first "/"; only the last may be empty ("/reports/").
  std::string_view rest = path.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    // In "/a//b" the second segment is empty with more to come, so the path is refused;
    // "/reports/" ends in an empty last segment and passes, as does "/" alone.
    if ((segment.empty() && !last) || segment == "." || segment == "..") return false;
    for (const char c : segment) {
      if (!IsSegmentCharacter(c)) return false;
    }
    if (last) return true;
    rest.remove_prefix(slash + 1);
  }
}

std::vector<std::string> LoadPageLibraries(hx::Loader& loader, Site& site,
                                           const std::vector<std::filesystem::path>& libraries) {
  std::vector<std::string> lines;
  for (const auto& library : libraries) {
    // A fresh registry per library keeps Added to that library's pages alone.
    SiteRegistry registry(site, library);
    try {
      loader.LoadPages(library, registry);
    } catch (const hx::AutomationError& error) {
      // Callers are promised std::runtime_error, so the loader's error changes type and keeps its
      // text.
      throw std::runtime_error(error.what());
    }
    std::string paths;
    for (const auto& path : registry.Added()) paths += (paths.empty() ? "" : " ") + path;
    lines.push_back("pages from " + library.string() + ": " +
                    (paths.empty() ? std::string("none") : paths));
  }
  return lines;
}

}  // namespace hx::host
