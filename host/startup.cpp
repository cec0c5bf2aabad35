/*
 * Resolves each row of a fixed library table to a file and loads it, and separately switches the
 * process to another account. LoadControlLibraries takes the linked MonthView file where there is
 * one and otherwise asks FindIn; a row left without a path becomes a report line, not an error.
 */
#include "startup.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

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

// The folder's own copy wins over the build tree's: for TreeView, folder/libhxtree.so is tried
// before folder/TreeView/libhxtree.so. An empty path means neither is a regular file; a failed
// check counts as absent instead of throwing.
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
      // Compares the files themselves, not their spelling, so another path to the linked file adds
      // no note.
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
    // A file that is there but cannot load stops the start: its error names it and why.
    loader.Load(path);
    report.push_back(std::string(library.file) + ": " + path.string());
  }
  return report;
}

void RunAs(const std::string& user) {
  const auto fail = [&user](const char* step, int error) {
    return std::runtime_error("cannot run as " + user + ": " + step + " failed (" +
                              std::strerror(error) + ")");
  };
  // A null result means either no such account or a failed lookup; only errno tells them apart, so
  // it must start at zero.
  errno = 0;
  const passwd* account = ::getpwnam(user.c_str());
  if (!account) {
    if (errno != 0) throw fail("looking up the account", errno);
    throw std::runtime_error("cannot run as " + user + ": no such account");
  }
  // Copied out first, since the record is static storage that a later account lookup may
  // overwrite.
  const uid_t uid = account->pw_uid;
  const gid_t gid = account->pw_gid;
  // The user must change last: without root, the group calls would be refused.
  if (::initgroups(user.c_str(), gid) != 0) throw fail("initgroups", errno);
  if (::setgid(gid) != 0) throw fail("setgid", errno);
  if (::setuid(uid) != 0) throw fail("setuid", errno);
  // Skipped for uid 0, where both calls would succeed anyway.
  if (uid != 0 && (::setuid(0) == 0 || ::seteuid(0) == 0)) {
    throw std::runtime_error("cannot run as " + user + ": root could be regained");
  }
}

}  // namespace hx::host
