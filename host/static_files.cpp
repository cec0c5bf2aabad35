#include "static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>

namespace hx::host {
namespace {

constexpr std::size_t kMaxSegment = 64;
constexpr std::size_t kMaxSegments = 4;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kContentTypes{{
    {"css", "text/css; charset=utf-8"},
    {"gif", "image/gif"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"txt", "text/plain; charset=utf-8"},
}};

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool IsName(std::string_view segment) {
  if (segment.empty() || segment.size() > kMaxSegment) return false;
  for (const char c : segment) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

// Opens the file one name at a time from the site folder with O_NOFOLLOW, so a link placed in the
// site folder, to a file or to a folder, does not lead out of it. O_NONBLOCK: a pipe placed there
// opens at once (and is refused as no regular file) instead of holding the thread.
int OpenBeneath(const std::filesystem::path& siteFolder, std::string_view relative) {
  // The names, each ending in a NUL, made before any descriptor is open.
  std::string names(relative);
  std::replace(names.begin(), names.end(), '/', '\0');
  int folder = ::open(siteFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t start = 0; folder >= 0;) {
    const char* name = names.c_str() + start;
    const std::size_t end = names.find('\0', start);
    if (end == std::string::npos) {
      const int file = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      ::close(folder);
      return file;
    }
    const int next = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    folder = next;
    start = end + 1;
  }
  return -1;
}

}  // namespace

std::optional<std::string_view> StaticContentType(std::string_view path) {
  if (path.size() < 2 || path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  std::size_t segments = 0;
  for (;;) {
    const std::size_t slash = path.find('/');
    if (++segments > kMaxSegments) return std::nullopt;
    if (slash == std::string_view::npos) break;
    if (!IsName(path.substr(0, slash))) return std::nullopt;
    path.remove_prefix(slash + 1);
  }
  const std::size_t dot = path.find('.');
  if (dot == std::string_view::npos || !IsName(path.substr(0, dot))) return std::nullopt;
  const std::string_view extension = path.substr(dot + 1);
  for (const auto& [known, type] : kContentTypes) {
    if (extension == known) return type;
  }
  return std::nullopt;
}

namespace {

// The regular file at the path (whose pattern is checked), open, with its status; -1 if none.
int OpenRegularFile(const std::filesystem::path& siteFolder, std::string_view path,
                    struct stat& status) {
  const int descriptor = OpenBeneath(siteFolder, path.substr(1));
  if (descriptor < 0) return -1;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

constexpr char kCaching[] = "Cache-Control";
constexpr char kCachingValue[] = "max-age=3600";

}  // namespace

std::optional<HttpReply> ServeStaticFile(const std::filesystem::path& siteFolder,
                                         std::string_view path) {
  const auto type = StaticContentType(path);
  if (!type) return std::nullopt;
  struct stat status {};
  const int descriptor = OpenRegularFile(siteFolder, path, status);
  if (descriptor < 0) return std::nullopt;
  HttpReply reply;
  reply.file = descriptor;
  reply.contentType = std::string(*type);
  reply.fileSize = static_cast<std::uint64_t>(status.st_size);
  reply.headers.emplace_back(kCaching, kCachingValue);
  return reply;
}

bool StaticFileCache::Identity::operator==(const Identity& other) const {
  const auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return device == other.device && inode == other.inode && size == other.size &&
         same(modified, other.modified) && same(changed, other.changed);
}

StaticFileCache::Identity StaticFileCache::IdentityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

StaticFileCache::StaticFileCache(std::filesystem::path siteFolder)
    : folder_(std::move(siteFolder)) {}

std::optional<HttpReply> StaticFileCache::Serve(std::string_view path) {
  const auto type = StaticContentType(path);
  if (!type) return std::nullopt;
  HttpReply reply;
  // The path as it stands now: a link on the way leads elsewhere, so it gives another identity
  // (or the very file kept open), and the last name is not followed.
  thread_local std::string full;
  full.assign(folder_.native()).append(path);
  struct stat status {};
  if (::fstatat(AT_FDCWD, full.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(status.st_mode)) {
    const std::shared_lock lock(mutex_);
    const auto known = entries_.find(path);
    if (known != entries_.end() && known->second.identity == IdentityOf(status)) {
      reply.sharedFile = known->second.file;
      return reply;
    }
  }
  const int descriptor = OpenRegularFile(folder_, path, status);
  if (descriptor < 0) {
    const std::unique_lock lock(mutex_);
    if (const auto known = entries_.find(path); known != entries_.end()) entries_.erase(known);
    return std::nullopt;
  }
  std::string contents;
  if (!ReadSmallFile(descriptor, status, contents)) {
    // Large, or changing as it was read: sent from the descriptor, as it stands.
    reply.file = descriptor;
    reply.contentType = std::string(*type);
    reply.fileSize = static_cast<std::uint64_t>(status.st_size);
    reply.headers.emplace_back(kCaching, kCachingValue);
    return reply;
  }
  ::close(descriptor);
  auto file = std::make_shared<const SharedFile>(
      std::move(contents), std::string(*type),
      std::vector<std::pair<std::string, std::string>>{{kCaching, kCachingValue}});
  {
    const std::unique_lock lock(mutex_);
    const auto known = entries_.find(path);
    if (!Settled(status)) {
      if (known != entries_.end()) entries_.erase(known);
    } else if (known != entries_.end()) {
      known->second = Entry{IdentityOf(status), file};
    } else if (entries_.size() < kCapacity) {
      entries_.emplace(std::string(path), Entry{IdentityOf(status), file});
    }
  }
  reply.sharedFile = std::move(file);
  return reply;
}

// A file's times come from a coarse clock: a second change within the same tick as the one
// before the file was read leaves its identity as it was. Only a file whose last change lies
// kSettleTime back is kept, so no later change can share its times.
bool StaticFileCache::Settled(const struct stat& status) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto nanoseconds = [](const timespec& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  return nanoseconds(now) - nanoseconds(status.st_ctim) >= kSettleTime &&
         nanoseconds(now) - nanoseconds(status.st_mtim) >= kSettleTime;
}

// Reads the whole file when it is small, and only when its status is the same afterwards, so
// the copy kept is the file of that identity.
bool StaticFileCache::ReadSmallFile(int descriptor, const struct stat& status,
                                    std::string& contents) {
  if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > kMaxFileBytes) {
    return false;
  }
  contents.resize(static_cast<std::size_t>(status.st_size));
  std::size_t read = 0;
  while (read < contents.size()) {
    const ssize_t n = ::pread(descriptor, contents.data() + read, contents.size() - read,
                              static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    read += static_cast<std::size_t>(n);
  }
  struct stat after {};
  return ::fstat(descriptor, &after) == 0 && IdentityOf(after) == IdentityOf(status);
}

}  // namespace hx::host
