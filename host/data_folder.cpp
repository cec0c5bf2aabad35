/*
 * Lists folders and reads files beneath one folder, whose descriptor the constructor opens and the
 * destructor closes. List and Read check the text of the path, have OpenParent open the folder
 * holding the last name, then open that name themselves without following a link. OpenParent
 * resolves the folders in one openat2 call or, where that is unavailable or switched off, steps
 * through them one descriptor at a time. The openat2Missing flag is shared by all instances in the
 * process.
 */
#include "data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <utility>

namespace hx::host {
namespace {

// Set once a call finds the kernel without openat2: from then on every path is walked by names.
std::atomic<bool> openat2Missing{false};

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// What a failed open means to the page; the path is never part of it, so the page may show it.
std::string Reason(int error) {
  switch (error) {
    case ENOENT:
      return "no such file or folder";
    case ENOTDIR:
      return "a name on the way is no folder";
    case ELOOP:
      return "the path passes through a link (links are not followed)";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EXDEV:
      return "the path leads out of the data folder";
    case ENAMETOOLONG:
      return "a name is too long";
    default:
      return std::strerror(error);
  }
}

// Why opening `name` in `folder` failed: a link is named as one, whatever the errno says (an
// O_DIRECTORY open of a link gives ENOTDIR).
std::string ReasonAt(int folder, const std::string& name, int error) {
  // This call may overwrite errno, which is why the failed open's errno comes in as a parameter.
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode)) {
    return "it is a link (links are not followed)";
  }
  return Reason(error);
}

DataFolder::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return DataFolder::Kind::File;
  if (S_ISDIR(mode)) return DataFolder::Kind::Folder;
  if (S_ISLNK(mode)) return DataFolder::Kind::Link;
  return DataFolder::Kind::Other;
}

// Why a name that is no regular file cannot be read.
std::string NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISLNK(mode)) return "it is a link (links are not followed)";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is no regular file";
}

// openat2 beneath `folder` without any link; -1 with errno set (ENOSYS: no such call).
int OpenBeneath(int folder, const std::string& path, std::uint64_t flags) {
  // Zeroed because the kernel refuses bits and fields it does not know; the size passed below
  // tells it which layout of the structure this is.
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  // A step out of the folder fails with EXDEV and a link, even as the last name, with ELOOP;
  // Reason puts both into words.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
}

}  // namespace

const char* KindName(DataFolder::Kind kind) {
  switch (kind) {
    case DataFolder::Kind::File:
      return "file";
    case DataFolder::Kind::Folder:
      return "folder";
    case DataFolder::Kind::Link:
      return "link";
    default:
      return "other";
  }
}

DataFolder::DataFolder(const std::filesystem::path& folder, bool nameByName)
    : path_(folder), nameByName_(nameByName) {
  // O_PATH gives a handle that serves as a starting point for openat but cannot be read, so List
  // opens "." anew. Without O_NOFOLLOW the configured folder may itself be a link.
  descriptor_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "data folder " + folder.string() + " cannot be opened");
  }
}

DataFolder::~DataFolder() {
  ::close(descriptor_);
}

std::string DataFolder::PathProblem(std::string_view path) {
  if (path.size() > PATH_MAX) return "the path is too long";
  // The system calls take the path through c_str(), so a NUL would cut it short and open another
  // name than the one checked.
  if (path.find('\0') != std::string_view::npos) return "the path holds a NUL byte";
  if (!path.empty() && path.front() == '/') return "an absolute path; paths are relative";
  if (path.empty()) return {};
  // Runs on while start equals the size so that a slash at the end is seen: for "a/" the second
  // round starts at 2 and finds an empty name. For "a/b" start ends at 4 and the loop stops.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty()) return "an empty name (two slashes together, or one at the end)";
    if (name == "." || name == "..") return "the path names '.' or '..'";
    if (name.size() > NAME_MAX) return "a name is too long";
    start = end + 1;
  }
  return {};
}

int DataFolder::OpenParentByNames(std::string_view folders, std::string& why) const {
  // A copy, because Descriptor closes what it holds at each step and descriptor_ must stay open
  // for later calls. With no folders to walk, this copy is the result.
  Descriptor current(::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0));
  if (current.Get() < 0) {
    why = Reason(errno);
    return -1;
  }
  for (std::size_t start = 0; start < folders.size();) {
    const std::size_t end = std::min(folders.find('/', start), folders.size());
    const std::string name(folders.substr(start, end - start));
    // Opens one name relative to the folder already held, so renaming or replacing an earlier part
    // of the path does not affect the steps that follow. O_NOFOLLOW makes a link fail here instead
    // of leading elsewhere.
    const int next =
        ::openat(current.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      why = ReasonAt(current.Get(), name, errno);
      return -1;
    }
    // Only now may the previous folder be closed: the open above and ReasonAt both needed it.
    current.Reset(next);
    if (stepHook_) stepHook_(folders.substr(0, end));
    start = end + 1;
  }
  return current.Release();
}

int DataFolder::OpenParent(std::string_view path, std::string_view& last, std::string& why) const {
  // Splits at the last slash: "a/b/c.txt" gives the folders "a/b" and the last name "c.txt". The
  // last name is a view into path, so path must outlive it.
  const std::size_t slash = path.rfind('/');
  last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::string_view folders =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  if (folders.empty() || nameByName_ || openat2Missing.load(std::memory_order_relaxed)) {
    return OpenParentByNames(folders, why);
  }
  const int parent = OpenBeneath(descriptor_, std::string(folders), O_PATH | O_DIRECTORY);
  if (parent >= 0) {
    if (stepHook_) stepHook_(folders);
    return parent;
  }
  // A kernel without the call, or a sandbox that filters it (as ENOSYS, or EPERM, which openat2
  // itself never gives for these flags): the walk by names keeps the same promise.
  if (errno == ENOSYS || errno == E2BIG || errno == EPERM) {
    // Relaxed order is enough: the flag guards no other data, and a thread that has not seen it
    // yet merely tries the call once more.
    openat2Missing.store(true, std::memory_order_relaxed);
    return OpenParentByNames(folders, why);
  }
  why = Reason(errno);
  return -1;
}

// Clears entries at the start, but TooMany, OverBudget and a failure while reading leave those
// gathered so far in it. OverBudget sets no why.
DataFolder::Outcome DataFolder::List(std::string_view path, std::vector<Entry>& entries,
                                     std::string& why, const Budget& budget) const {
  entries.clear();
  why = PathProblem(path);
  if (!why.empty()) return Outcome::Refused;
  Descriptor folder;
  if (path.empty()) {
    folder.Reset(::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) why = Reason(errno);
  } else {
    std::string_view last;
    const Descriptor parent(OpenParent(path, last, why));
    if (parent.Get() < 0) return Outcome::Refused;
    const std::string name(last);
    folder.Reset(::openat(parent.Get(), name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (folder.Get() < 0) why = ReasonAt(parent.Get(), name, errno);
  }
  if (folder.Get() < 0) return Outcome::Refused;
  struct stat status {};
  if (::fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    why = "it is no folder";
    return Outcome::Refused;
  }
  if (stepHook_) stepHook_(path);

  // On success fdopendir takes over the descriptor; on failure folder still closes it.
  DIR* listing = ::fdopendir(folder.Get());
  if (!listing) {
    why = Reason(errno);
    return Outcome::Refused;
  }
  folder.Release();  // the listing owns it now
  Outcome outcome = Outcome::Done;
  // readdir returns null at the end as well as on an error, and only errno tells the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // Tested before adding, so a folder of exactly 10,000 entries still ends as Done and one more
    // makes it TooMany.
    if (entries.size() == kMostEntries) {
      why = "the folder has more than " + std::to_string(kMostEntries) + " entries";
      outcome = Outcome::TooMany;
      break;
    }
    if (!budget(sizeof(Entry) + name.size())) {
      outcome = Outcome::OverBudget;
      break;
    }
    struct stat entryStatus {};
    if (::fstatat(::dirfd(listing), entry->d_name, &entryStatus, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the folder was read
      // A name that is there but cannot be examined stays in the listing: mode 0 makes it
      // Kind::Other, with size and time 0.
      entryStatus = {};
    }
    entries.push_back({.name = std::string(name),
                       .kind = KindOf(entryStatus.st_mode),
                       .size = static_cast<std::int64_t>(entryStatus.st_size),
                       .modified = static_cast<std::int64_t>(entryStatus.st_mtim.tv_sec)});
    errno = 0;
  }
  if (outcome == Outcome::Done && errno != 0) {
    why = Reason(errno);
    outcome = Outcome::Refused;
  }
  ::closedir(listing);
  return outcome;
}

// Leaves text empty on every outcome but Done, so a caller cannot take part of a file for the
// whole.
DataFolder::Outcome DataFolder::Read(std::string_view path, std::string& text, std::string& why,
                                     const Budget& budget) const {
  text.clear();
  // PathProblem lets the empty path through for List, where it means the data folder itself, so
  // Read must refuse it.
  why = path.empty() ? "the path names no file" : PathProblem(path);
  if (!why.empty()) return Outcome::Refused;
  std::string_view last;
  const Descriptor parent(OpenParent(path, last, why));
  if (parent.Get() < 0) return Outcome::Refused;
  const std::string name(last);
  // Looked at first, so that a FIFO or a device is not even opened; the open cannot follow a
  // link and cannot wait on a FIFO swapped in since, and what it opened is looked at again.
  struct stat status {};
  if (::fstatat(parent.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    why = Reason(errno);
    return Outcome::Refused;
  }
  if (!S_ISREG(status.st_mode)) {
    why = NotRegular(status.st_mode);
    return Outcome::Refused;
  }
  const Descriptor file(::openat(parent.Get(), name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) {
    why = ReasonAt(parent.Get(), name, errno);
    return Outcome::Refused;
  }
  if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    why = NotRegular(status.st_mode);
    return Outcome::Refused;
  }
  const auto tooLarge = [&why] {
    why = "the file is larger than " + std::to_string(kMostBytes) + " bytes";
    return Outcome::TooLarge;
  };
  if (static_cast<std::uint64_t>(status.st_size) > kMostBytes) return tooLarge();
  constexpr std::size_t kPiece = 16 * 1024;
  char piece[kPiece];
  for (;;) {
    // One byte past the cap shows a file grown beyond it since the fstat.
    const std::size_t wanted = std::min(kPiece, kMostBytes + 1 - text.size());
    // With 1048576 bytes held, wanted is 1: a result of 0 then means the file ends exactly at the
    // cap, and 1 that it is too large. Since text stays within the cap, the subtraction above
    // cannot reach 0 or wrap.
    const ssize_t got = ::read(file.Get(), piece, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = Reason(errno);
      text.clear();
      return Outcome::Refused;
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > kMostBytes) {
      text.clear();
      return tooLarge();
    }
    // Asked before the piece is appended but after the cap, so the budget is not charged for a
    // piece the cap refuses.
    if (!budget(static_cast<std::size_t>(got))) {
      text.clear();
      return Outcome::OverBudget;
    }
    text.append(piece, static_cast<std::size_t>(got));
  }
  return Outcome::Done;
}

}  // namespace hx::host
