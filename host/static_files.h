#pragma once

// Static files of the site folder. A request path names a file only when it matches a strict
// pattern, checked on the path as sent (before any decoding): folders and a file name of
// letters, digits, "-" and "_", one dot before a known extension. No dot segment, no escape, no
// backslash can pass, so no encoding of a traversal reaches the file system; no link in the site
// folder is followed (a file kept open is answered while the path still leads to that very
// file, unchanged).

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "http_server.h"

namespace hx::host {

// The content type for a path that names a static file, or nothing when the pattern refuses it.
std::optional<std::string_view> StaticContentType(std::string_view path);

// The file as a reply, or nothing when the pattern refuses the path or no regular file is there.
std::optional<HttpReply> ServeStaticFile(const std::filesystem::path& siteFolder,
                                         std::string_view path);

// The small static files of a site folder, kept in memory while they are unchanged, each with
// one answer that every request for it shares: a request costs one stat of the path instead of
// opening the file and sending from it. The file is read anew (by ServeStaticFile's rules)
// whenever the path's device, inode, size, modification or change time differ from the kept
// copy's, so an edited, replaced or removed file is answered as it stands now. A file changed
// less than kSettleTime ago is read per request, since a second change within the same tick of
// the file system's clock would leave those times as they are. At most kCapacity files of at
// most kMaxFileBytes each are kept; larger ones are sent from a descriptor opened per request,
// as ServeStaticFile does.
class StaticFileCache {
 public:
  static constexpr std::size_t kCapacity = 64;
  static constexpr std::size_t kMaxFileBytes = 256 * 1024;
  static constexpr std::chrono::seconds kSettleTime{1};

  explicit StaticFileCache(std::filesystem::path siteFolder);

  // What ServeStaticFile answers for the path.
  std::optional<HttpReply> Serve(std::string_view path);

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Identity& other) const;
  };
  static Identity IdentityOf(const struct stat& status);
  static bool Settled(const struct stat& status);
  static bool ReadSmallFile(int descriptor, const struct stat& status, std::string& contents);
  struct Entry {
    Identity identity;
    std::shared_ptr<const SharedFile> file;
  };

  const std::filesystem::path folder_;
  std::shared_mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace hx::host
