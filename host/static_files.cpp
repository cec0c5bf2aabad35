#include "static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const std::string file = (siteFolder / std::filesystem::path(path.substr(1))).string();
  // O_NOFOLLOW: a link placed in the site folder does not lead out of it.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
