#include "startup.h"

#include <system_error>

#include "hx/error.h"

namespace hx::host {
namespace {

struct LibraryFile {
  const char* file;
  const char* buildFolder;  // its folder in the build tree, under Source/
};

constexpr LibraryFile kLibraries[] = {
    {"libhxlist.so", "ListView"},
    {"libhxtree.so", "TreeView"},
    {"libhxmont.so", "MonthView"},
};

std::filesystem::path FindIn(const std::filesystem::path& folder, const LibraryFile& library) {
  std::error_code ignored;
  for (const auto& candidate :
       {folder / library.file, folder / library.buildFolder / library.file}) {
    if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
  }
  return {};
}

}  // namespace

std::vector<std::string> LoadControlLibraries(hx::Loader& loader,
                                              const std::filesystem::path& folder) {
  std::vector<std::string> report;
  const auto linkedMonthView = LinkedMonthViewLibrary();
  for (const auto& library : kLibraries) {
    std::filesystem::path path;
    if (std::string_view(library.file) == "libhxmont.so" && linkedMonthView) {
      path = *linkedMonthView;
      const auto other = folder.empty() ? std::filesystem::path() : FindIn(folder, library);
      std::error_code ignored;
      if (!other.empty() && !std::filesystem::equivalent(other, path, ignored)) {
        report.push_back("note: " + other.string() + " ignored: the date setting lives in " +
                         path.string() + ", which this program is linked with");
      }
    } else if (!folder.empty()) {
      path = FindIn(folder, library);
    }
    if (path.empty()) {
      report.push_back(std::string(library.file) + ": not found, its pages answer 'not built'");
      continue;
    }
    try {
      loader.Load(path);
      report.push_back(std::string(library.file) + ": " + path.string());
    } catch (const hx::AutomationError& error) {
      report.push_back(std::string(library.file) + ": " + error.what());
    }
  }
  return report;
}

}  // namespace hx::host
