#pragma once

// Static files of the site folder. A request path names a file when ResolveStaticPath accepts it
// (static_rules.h): decoded once, no dot segment, no encoded "/", no hidden, private or backup
// name, an extension /etc/mime.types knows. The file is opened one name at a time from the site
// folder without following links (a file kept open is answered while the path still leads to
// that very file, unchanged). Answers carry a strong ETag and Last-Modified, honour
// If-None-Match, If-Modified-Since, Range and If-Range, and text is sent gzip-compressed to a
// client that accepts it.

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
#include "static_rules.h"

namespace hx::host {

// How static files are answered.
struct StaticOptions {
  // Cache-Control: 0 sends "no-cache" (a browser keeps the file but asks each time, which the
  // ETag makes a 304), more sends "max-age=SECONDS" (kept unasked that long: an edit reaches a
  // browser that late).
  unsigned maxAgeSeconds = 0;
  // The extensions served and their types; null: MediaTypes::System().
  const MediaTypes* types = nullptr;
};

// The small static files of a site folder, kept in memory while they are unchanged, each with
// one answer that every request for it shares: a request costs one stat of the path instead of
// opening the file and sending from it. The file is read anew (by ServeStaticFile's rules)
// whenever the path's device, inode, size, modification or change time differ from the kept
// copy's, so an edited, replaced or removed file is answered as it stands now. A file changed
// less than kSettleTime ago is read per request, since a second change within the same tick of
// the file system's clock would leave those times as they are. At most kCapacity files of at
// most kMaxFileBytes each, kMaxBytes in all, are kept; larger ones are sent from a descriptor
// opened per request. A kept text file is compressed once, when it is read (or its name.gz is
// taken when that lies beside it, no older than it); a file that is not kept is sent as it is
// (or as its name.gz).
class StaticFileCache {
 public:
  static constexpr std::size_t kCapacity = 1024;
  static constexpr std::size_t kMaxFileBytes = 256 * 1024;
  static constexpr std::size_t kMaxBytes = 32 << 20;
  static constexpr std::chrono::seconds kSettleTime{1};

  explicit StaticFileCache(std::filesystem::path siteFolder, StaticOptions options = {});

  // The answer to a GET or HEAD of the path (as sent, with its escapes): the file (200, 206), 304
  // when the request's validators match it, 416 for a range beyond it, 400 for a path no file
  // name may have; nothing when no file of a served type is there (the site's 404).
  std::optional<HttpReply> Serve(const HttpRequest& request, std::string_view path);

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Identity& other) const;
  };
  // One state of one file, with its answers.
  struct Version;
  struct Representation;

  static Identity IdentityOf(const struct stat& status);
  static bool Settled(const struct stat& status);
  static bool ReadSmallFile(int descriptor, const struct stat& status, std::string& contents);
  // The identity of the name.gz beside the file; nothing when there is no regular file.
  std::optional<Identity> BesideIdentity(const std::string& full) const;
  std::shared_ptr<const Version> Kept(const StaticTarget& target, bool gzip) const;
  std::shared_ptr<const Version> MakeVersion(const StaticTarget& target, std::string contents,
                                             const struct stat& status, bool keep) const;
  void Keep(const std::string& relative, const std::shared_ptr<const Version>& version);
  void Forget(const std::string& relative);
  // The answer to a file too large to keep, from its descriptor.
  HttpReply FromDescriptor(const HttpRequest& request, const StaticTarget& target, int descriptor,
                           const struct stat& status, bool gzip) const;
  HttpReply Answer(const HttpRequest& request, const Representation& representation) const;

  const std::filesystem::path folder_;
  const StaticOptions options_;
  const std::string cacheControl_;
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const Version>, std::less<>> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace hx::host
