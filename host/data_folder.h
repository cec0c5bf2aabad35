#pragma once

// The data folder a host's pages may read (--data DIR): folders listed and regular files read,
// never anything outside it. The folder is opened once, at start-up; every path is opened from
// its descriptor, one name at a time without following a link (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it), so neither a link nor a change to the tree while
// a page runs leads out of it. A hard link inside the folder does reach its target: it is the
// same file as any other name of it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::host {

class DataFolder {
 public:
  // The most entries one listing gives and the most bytes one read gives.
  static constexpr std::size_t kMostEntries = 10'000;
  static constexpr std::size_t kMostBytes = std::size_t{1} << 20;

  enum class Kind : std::uint8_t { File, Folder, Link, Other };

  // One name of a folder, as lstat sees it: a link's size is that of its target's name.
  struct Entry {
    std::string name;
    Kind kind = Kind::Other;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
  };

  // How a request ended: Done, or refused (the text says why), or stopped by a cap or the page's
  // own limit (the budget said no).
  enum class Outcome : std::uint8_t { Done, Refused, TooMany, TooLarge, OverBudget };

  // Asked before each entry or piece of text is kept, with its bytes: false stops the request
  // (the page is out of memory or time). What it allowed, the caller gives back when done.
  using Budget = std::function<bool(std::size_t bytes)>;

  // For tests: called after each folder on a path is opened (with the path so far) and after the
  // folder to list is opened, so a test can change the tree between two steps.
  using StepHook = std::function<void(std::string_view openedSoFar)>;

  // Opens the folder (following a link the operator gave); throws std::system_error when it
  // cannot be opened as a folder. Without openat2, or with `nameByName`, each path is walked
  // name by name.
  explicit DataFolder(const std::filesystem::path& folder, bool nameByName = false);
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // The folder at `path` ("" for the data folder itself): its entries in the order the file
  // system gives them, "." and ".." left out.
  Outcome List(std::string_view path, std::vector<Entry>& entries, std::string& why,
               const Budget& budget) const;
  // The text of the regular file at `path`.
  Outcome Read(std::string_view path, std::string& text, std::string& why,
               const Budget& budget) const;

  // Why a path is refused before anything is opened: empty when it is relative, `/`-separated
  // names none of which is empty, `.` or `..` or holds NUL, within PATH_MAX.
  static std::string PathProblem(std::string_view path);

  void SetStepHook(StepHook hook) { stepHook_ = std::move(hook); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  // The folder holding the path's last name, opened (O_PATH), and that name; -1 and why when a
  // step is refused. A path without a slash is in the data folder itself (a copy of its
  // descriptor).
  int OpenParent(std::string_view path, std::string_view& last, std::string& why) const;
  int OpenParentByNames(std::string_view folders, std::string& why) const;

  std::filesystem::path path_;
  int descriptor_ = -1;
  bool nameByName_ = false;
  StepHook stepHook_;
};

// "file", "folder", "link" or "other".
const char* KindName(DataFolder::Kind kind);

}  // namespace hx::host
