#pragma once

// The demo's files and folders: a small made-up computer that the TreeView shows as a tree and
// the ListView shows folder by folder. Built once, never changed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hx::host::demo {

struct Entry {
  std::string key;   // unique; letters, digits and "-"
  std::string name;  // as shown
  std::string icon;  // base name of its images: folder, document, picture, ...
  std::string type;  // "File folder", "Text document", ...
  std::int32_t sizeKb = 0;
  std::string modified;  // yyyy-mm-dd hh:mm
  bool hidden = false;   // a hidden file: ghosted in the list
  bool recent = false;   // changed this week: bold
  std::vector<Entry> children;

  bool IsFolder() const { return icon == "folder" || icon == "drive" || icon == "computer"; }
};

// The computer: its drives, their folders and files.
const Entry& Computer();

// The folder (or drive) under a key, or nullptr.
const Entry* FindFolder(std::string_view key);

// The folder a list shows when none is asked for.
inline constexpr std::string_view kDefaultFolder = "d-projects-apollo";

// The chain of folders from the computer down to the key (empty when the key is unknown).
std::vector<const Entry*> PathTo(std::string_view key);

}  // namespace hx::host::demo
