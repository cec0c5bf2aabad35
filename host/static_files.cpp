#include "static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "cookies.h"

namespace hx::host {
namespace {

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

// The regular file at the relative path, open, with its status; -1 if none.
int OpenRegularFile(const std::filesystem::path& siteFolder, std::string_view relative,
                    struct stat& status) {
  const int descriptor = OpenBeneath(siteFolder, relative);
  if (descriptor < 0) return -1;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// The value of a request field (several fields of the name joined by ", "); empty when absent.
std::string FieldOf(const HttpRequest& request, std::string_view name) {
  std::string value;
  bool found = false;
  for (const auto& [field, text] : request.headers) {
    if (field.size() != name.size() ||
        !std::equal(field.begin(), field.end(), name.begin(),
                    [](char a, char b) { return (a | 0x20) == (b | 0x20); })) {
      continue;
    }
    if (found) value += ", ";
    value += text;
    found = true;
  }
  return value;
}

bool HasField(const HttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(), [&](const auto& field) {
    return field.first.size() == name.size() &&
           std::equal(field.first.begin(), field.first.end(), name.begin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
  });
}

// A strong validator of the file's state: a change of content changes its size or modification
// time (kept to the nanosecond), a replacement its inode.
std::string EntityTagOf(const struct stat& status) {
  const auto modified = static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ULL +
                        static_cast<unsigned long long>(status.st_mtim.tv_nsec);
  char tag[80];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx\"",
                static_cast<unsigned long long>(status.st_ino),
                static_cast<unsigned long long>(status.st_size), modified);
  return tag;
}

// The gzip coding's tag: the identity's with "-gz".
std::string GzipTagOf(const std::string& tag) {
  return tag.substr(0, tag.size() - 1) + "-gz\"";
}

// The bytes gzip-compressed (once per file, so at the best ratio); nothing if zlib fails.
std::optional<std::string> Compressed(const std::string& contents) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(contents.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
  stream.avail_in = static_cast<uInt>(contents.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// A name.gz is the file's compressed form only when made from it or later (gzip -k gives it the
// file's own modification time); to the nanosecond, so a .gz left from an earlier edit is not.
bool NoOlder(const struct stat& beside, const struct stat& file) {
  return beside.st_mtim.tv_sec > file.st_mtim.tv_sec ||
         (beside.st_mtim.tv_sec == file.st_mtim.tv_sec &&
          beside.st_mtim.tv_nsec >= file.st_mtim.tv_nsec);
}

// The representation headers of a file's answer in one coding.
Fields HeadersOf(const std::string& cacheControl, const std::string& tag,
                 const std::string& lastModified, bool compressible, bool gzip) {
  Fields fields{{"Cache-Control", cacheControl}, {"ETag", tag}, {"Last-Modified", lastModified}};
  if (compressible) fields.emplace_back("Vary", "Accept-Encoding");
  fields.emplace_back(gzip ? "Content-Encoding" : "Accept-Ranges", gzip ? "gzip" : "bytes");
  return fields;
}

}  // namespace

// One state of one file: its validators and its answer in each coding it is sent in.
struct StaticFileCache::Version {
  Identity identity;
  std::optional<Identity> beside;  // the name.gz beside it when it was read, whether used or not
  std::time_t modified = 0;
  std::string tag;
  std::string gzipTag;
  std::string lastModified;
  std::shared_ptr<const SharedFile> plain;
  std::shared_ptr<const SharedFile> gzip;  // null: sent only as it is
  std::size_t Bytes() const {
    return plain->Contents().size() + (gzip ? gzip->Contents().size() : 0);
  }
};

// What one answer is made of: a coding's validators, and its bytes in memory or a descriptor.
struct StaticFileCache::Representation {
  std::string_view tag;
  std::time_t modified = 0;
  std::uint64_t size = 0;
  bool gzip = false;
  std::shared_ptr<const SharedFile> shared;
  const Fields* headers = nullptr;
  std::string_view type;
  int descriptor = -1;  // owned by the caller
};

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

StaticFileCache::StaticFileCache(std::filesystem::path siteFolder, StaticOptions options)
    : folder_(std::move(siteFolder)),
      options_(options),
      cacheControl_(options.maxAgeSeconds == 0
                        ? std::string("no-cache")
                        : "max-age=" + std::to_string(options.maxAgeSeconds)) {}

std::optional<HttpReply> StaticFileCache::Serve(const HttpRequest& request, std::string_view path) {
  const MediaTypes& types = options_.types ? *options_.types : MediaTypes::System();
  const StaticTarget target = ResolveStaticPath(path, types);
  if (target.verdict == StaticTarget::Verdict::BadRequest) {
    return ErrorReply(kBadRequest,
                      "The request path holds an encoded slash, a control character, text that "
                      "is not valid UTF-8 or a dot segment.");
  }
  if (target.verdict == StaticTarget::Verdict::NotFound) return std::nullopt;
  // A range is of the file as it is, so a Range request is answered uncompressed.
  const bool gzip = target.compressible && !HasField(request, "Range") &&
                    AcceptsGzip(FieldOf(request, "Accept-Encoding"));
  auto version = Kept(target, gzip);
  if (!version) {
    struct stat status {};
    const int descriptor = OpenRegularFile(folder_, target.relative, status);
    if (descriptor < 0) {
      Forget(target.relative);
      return std::nullopt;
    }
    std::string contents;
    if (!ReadSmallFile(descriptor, status, contents)) {
      // Large, or changing as it was read: sent from the descriptor, as it stands.
      return FromDescriptor(request, target, descriptor, status, gzip);
    }
    ::close(descriptor);
    const bool keep = Settled(status);
    version = MakeVersion(target, std::move(contents), status, keep);
    if (keep) {
      Keep(target.relative, version);
    } else {
      Forget(target.relative);
    }
  }
  const bool asGzip = gzip && version->gzip;
  const auto& file = asGzip ? version->gzip : version->plain;
  Representation representation;
  representation.tag = asGzip ? version->gzipTag : version->tag;
  representation.modified = version->modified;
  representation.size = file->Contents().size();
  representation.gzip = asGzip;
  representation.shared = file;
  representation.headers = &file->Headers();
  representation.type = file->ContentType();
  return Answer(request, representation);
}

std::optional<StaticFileCache::Identity> StaticFileCache::BesideIdentity(
    const std::string& full) const {
  thread_local std::string beside;
  beside.assign(full).append(".gz");
  struct stat status {};
  if (::fstatat(AT_FDCWD, beside.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return IdentityOf(status);
}

// The kept version when the path (and for gzip, the name.gz beside it) still stands as it did.
// The path as it stands now: a link on the way leads elsewhere, so it gives another identity (or
// the very file kept open), and the last name is not followed.
std::shared_ptr<const StaticFileCache::Version> StaticFileCache::Kept(const StaticTarget& target,
                                                                      bool gzip) const {
  thread_local std::string full;
  full.assign(folder_.native()).append("/").append(target.relative);
  struct stat status {};
  if (::fstatat(AT_FDCWD, full.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  std::shared_ptr<const Version> version;
  {
    const std::shared_lock lock(mutex_);
    const auto known = entries_.find(target.relative);
    if (known == entries_.end() || !(known->second->identity == IdentityOf(status))) {
      return nullptr;
    }
    version = known->second;
  }
  if (gzip && BesideIdentity(full) != version->beside) return nullptr;
  return version;
}

std::shared_ptr<const StaticFileCache::Version> StaticFileCache::MakeVersion(
    const StaticTarget& target, std::string contents, const struct stat& status, bool keep) const {
  auto version = std::make_shared<Version>();
  version->identity = IdentityOf(status);
  version->modified = status.st_mtim.tv_sec;
  version->tag = EntityTagOf(status);
  version->gzipTag = GzipTagOf(version->tag);
  version->lastModified =
      HttpDate(std::chrono::sys_seconds(std::chrono::seconds(version->modified)));
  const std::string type(target.type);
  if (target.compressible) {
    std::optional<std::string> compressed;
    // A name.gz beside the file, no older than it, is its compressed form as the site made it.
    struct stat besideStatus {};
    const int beside = OpenRegularFile(folder_, target.relative + ".gz", besideStatus);
    if (beside >= 0) {
      version->beside = IdentityOf(besideStatus);
      std::string bytes;
      if (NoOlder(besideStatus, status) && ReadSmallFile(beside, besideStatus, bytes)) {
        compressed = std::move(bytes);
      }
      ::close(beside);
    }
    if (!compressed && keep) compressed = Compressed(contents);
    if (compressed) {
      version->gzip = std::make_shared<const SharedFile>(
          std::move(*compressed), type,
          HeadersOf(cacheControl_, version->gzipTag, version->lastModified, true, true));
    }
  }
  version->plain = std::make_shared<const SharedFile>(
      std::move(contents), type,
      HeadersOf(cacheControl_, version->tag, version->lastModified, target.compressible, false));
  return version;
}

void StaticFileCache::Keep(const std::string& relative,
                           const std::shared_ptr<const Version>& version) {
  const std::unique_lock lock(mutex_);
  const auto known = entries_.find(relative);
  const std::size_t before = known == entries_.end() ? 0 : known->second->Bytes();
  if (bytes_ - before + version->Bytes() > kMaxBytes ||
      (known == entries_.end() && entries_.size() >= kCapacity)) {
    if (known != entries_.end()) {
      bytes_ -= before;
      entries_.erase(known);
    }
    return;
  }
  bytes_ = bytes_ - before + version->Bytes();
  if (known != entries_.end()) {
    known->second = version;
  } else {
    entries_.emplace(relative, version);
  }
}

void StaticFileCache::Forget(const std::string& relative) {
  const std::unique_lock lock(mutex_);
  if (const auto known = entries_.find(relative); known != entries_.end()) {
    bytes_ -= known->second->Bytes();
    entries_.erase(known);
  }
}

HttpReply StaticFileCache::FromDescriptor(const HttpRequest& request, const StaticTarget& target,
                                          int descriptor, const struct stat& status,
                                          bool gzip) const {
  const std::string tag = EntityTagOf(status);
  const std::string lastModified =
      HttpDate(std::chrono::sys_seconds(std::chrono::seconds(status.st_mtim.tv_sec)));
  int sent = descriptor;
  struct stat sentStatus = status;
  if (gzip) {
    struct stat besideStatus {};
    const int beside = OpenRegularFile(folder_, target.relative + ".gz", besideStatus);
    if (beside >= 0 && NoOlder(besideStatus, status)) {
      sent = beside;
      sentStatus = besideStatus;
    } else if (beside >= 0) {
      ::close(beside);
    }
  }
  const bool asGzip = sent != descriptor;
  if (asGzip) ::close(descriptor);
  const std::string sentTag = asGzip ? GzipTagOf(tag) : tag;
  const Fields headers =
      HeadersOf(cacheControl_, sentTag, lastModified, target.compressible, asGzip);
  Representation representation;
  representation.tag = sentTag;
  representation.modified = status.st_mtim.tv_sec;
  representation.size = static_cast<std::uint64_t>(sentStatus.st_size);
  representation.gzip = asGzip;
  representation.headers = &headers;
  representation.type = target.type;
  representation.descriptor = sent;
  HttpReply reply = Answer(request, representation);
  if (reply.file != sent) ::close(sent);
  return reply;
}

namespace {

// If-None-Match, or without it If-Modified-Since, says the client holds this representation.
bool HoldsIt(const HttpRequest& request, std::string_view tag, std::time_t modified) {
  if (HasField(request, "If-None-Match")) {
    return NoneMatchHits(FieldOf(request, "If-None-Match"), tag);
  }
  if (!HasField(request, "If-Modified-Since")) return false;
  const auto since = ParseHttpDate(FieldOf(request, "If-Modified-Since"));
  return since && modified <= since->time_since_epoch().count();
}

// The range asked for when it applies: of the uncompressed file, and If-Range (when sent) names
// this file.
ByteRange RangeAsked(const HttpRequest& request, std::string_view tag, std::time_t modified,
                     std::uint64_t size) {
  if (!HasField(request, "Range")) return {};
  if (HasField(request, "If-Range") && !IfRangeHolds(FieldOf(request, "If-Range"), tag, modified)) {
    return {};
  }
  return ParseRange(FieldOf(request, "Range"), size);
}

}  // namespace

// The answer by the request's conditions, in RFC 9110's order (section 13.2.2): a 304 first,
// then a 206 or 416 for a range, else the whole file.
HttpReply StaticFileCache::Answer(const HttpRequest& request,
                                  const Representation& representation) const {
  HttpReply reply;
  reply.contentType = std::string(representation.type);
  reply.fromFile = true;
  const auto copyHeaders = [&](bool ofTheBody) {
    for (const auto& field : *representation.headers) {
      const bool bodyOnly = field.first == "Content-Encoding" || field.first == "Accept-Ranges";
      if (ofTheBody || !bodyOnly) reply.headers.push_back(field);
    }
  };
  if (HoldsIt(request, representation.tag, representation.modified)) {
    reply.status = kNotModified;
    reply.contentType.clear();  // no body to describe
    copyHeaders(false);
    return reply;
  }
  const ByteRange range =
      representation.gzip
          ? ByteRange{}
          : RangeAsked(request, representation.tag, representation.modified, representation.size);
  if (range.kind == ByteRange::Kind::Unsatisfiable) {
    reply = ErrorReply(kRangeNotSatisfiable, "The range lies beyond the end of the file.");
    reply.fromFile = true;
    copyHeaders(true);
    reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(representation.size));
    return reply;
  }
  if (range.kind == ByteRange::Kind::Part) {
    reply.status = kPartialContent;
    copyHeaders(true);
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.first + range.length - 1) +
                                                    "/" + std::to_string(representation.size));
    if (representation.shared) {
      reply.body = representation.shared->Contents().substr(range.first, range.length);
    } else {
      reply.file = representation.descriptor;
      reply.fileOffset = range.first;
      reply.fileSize = range.length;
    }
    return reply;
  }
  if (representation.shared) {
    reply.sharedFile = representation.shared;  // its own type and headers
  } else {
    copyHeaders(true);
    reply.file = representation.descriptor;
    reply.fileSize = representation.size;
  }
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
