#include "static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

std::optional<HttpReply> ServeStaticFile(const std::filesystem::path& siteFolder,
                                         std::string_view path) {
  const auto type = StaticContentType(path);
  if (!type) return std::nullopt;
  const int descriptor = OpenBeneath(siteFolder, path.substr(1));
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return std::nullopt;
  }
  HttpReply reply;
  reply.contentType = std::string(*type);
  reply.file = descriptor;
  reply.fileSize = static_cast<std::uint64_t>(status.st_size);
  reply.headers.emplace_back("Cache-Control", "max-age=3600");
  return reply;
}

}  // namespace hx::host
