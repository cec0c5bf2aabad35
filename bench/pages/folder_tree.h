#pragma once

// The Folders page's hierarchy: exactly 1,000,000 folders, never stored. A folder is its path
// (the names from a root down, joined by "/"), and how many folders lie below it decides its
// children: a hash of the path picks how many there are, how the folders below are shared out
// among them and what they are called. site/folders.lua computes the same hierarchy.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace hx::host::demo {

class GeneratedFolders {
 public:
  static constexpr std::int64_t kFolders = 1'000'000;

  struct Folder {
    std::string name;
    std::string path;
    std::int64_t below = 0;  // how many folders lie below it
  };
  struct File {
    std::string name;
    std::int64_t sizeKb = 0;
    std::string modified;  // yyyy-mm-dd
  };

  // The folders under a path ("" for the roots), in order.
  std::vector<Folder> Children(const std::string& path) const;
  std::vector<File> Files(const std::string& path) const;
  // The date a folder was last changed, yyyy-mm-dd.
  static std::string Modified(const std::string& path);
  // The folder a path names, or none.
  const Folder* Find(const std::string& path) const;

  // For AddOpenBranches (lazy_tree.h): keys are paths, looked up ignoring letter case.
  std::vector<std::string> ChildrenOf(const std::string& path) const;
  bool HasChildren(const std::string& path) const;
  std::vector<std::string> PathTo(const std::string& text) const;

 private:
  std::int64_t Below(const std::string& path) const;

  // Every folder met so far in this request, by path.
  mutable std::unordered_map<std::string, Folder> known_;
};

}  // namespace hx::host::demo
