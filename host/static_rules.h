#pragma once

// The pure rules of static files: which request path names which file of the site folder and
// with what media type, and how the validators, content codings and ranges of HTTP (RFC 9110)
// are read. Kept apart from the file cache so that a table of cases tests them.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hx::host {

// File name extensions and their media types, as /etc/mime.types lists them.
class MediaTypes {
 public:
  // The table of a mime.types file: "type ext ext ..." per line, "#" starts a comment; the first
  // line naming an extension wins. Nothing when the file cannot be read.
  static std::optional<MediaTypes> FromFile(const std::filesystem::path& file);
  // A small table of the common web types (style sheets, scripts, markup, images, fonts, PDF),
  // for a machine without /etc/mime.types: it only names types a browser shows or uses as
  // they are, so a missing file makes fewer files served, never other ones.
  static MediaTypes BuiltIn();
  // The table the host serves with: /etc/mime.types, read on first use (the host does so at
  // start-up), else BuiltIn().
  static const MediaTypes& System();

  // The Content-Type for a file name extension (as written, no dot; case counts, as in the
  // file): text types carry "; charset=utf-8". Nothing for an extension the table lacks.
  std::optional<std::string_view> TypeOf(std::string_view extension) const;
  // True when the table came from a file, false for BuiltIn().
  bool FromSystemFile() const { return fromFile_; }
  // How many extensions the table names.
  std::size_t Size() const { return types_.size(); }

 private:
  void Add(std::string_view type, std::string_view extension);

  std::map<std::string, std::string, std::less<>> types_;
  bool fromFile_ = false;
};

// What a request path names among the static files.
struct StaticTarget {
  enum class Verdict { File, NotFound, BadRequest };
  Verdict verdict = Verdict::NotFound;
  std::string relative;       // File: the decoded path below the site folder, without the first "/"
  std::string_view type;      // File: its Content-Type
  bool compressible = false;  // File: a text type (or SVG, JSON, JavaScript, XML) worth gzip
};

// The path (as sent, with its escapes) is percent-decoded once. BadRequest: a malformed escape,
// or a decoded segment holding "/", NUL or another control byte, invalid UTF-8, or being "." or
// "..". NotFound: an empty segment; a segment starting with "_" or "."; a name holding "~" or
// "#", ending in ".bak", ".orig" or ".swp", or holding ".lua" (a page, or a copy of one); more
// than kMaxStaticSegments segments; a name without an extension the table knows.
StaticTarget ResolveStaticPath(std::string_view path, const MediaTypes& types);

// Folders deeper than any site's: a longer path names no static file.
inline constexpr std::size_t kMaxStaticSegments = 16;

// The Content-Type for a path that names a static file by the system's table, or nothing when
// the path is refused.
std::optional<std::string_view> StaticContentType(std::string_view path);

// If-None-Match: true when the field ("*" or a list of entity tags) matches the entity tag by
// the weak comparison (W/ ignored on both sides).
bool NoneMatchHits(std::string_view field, std::string_view etag);
// If-Range: true when the field is the strong entity tag itself or, as a date, the file's
// modification time to the second; a weak tag never matches.
bool IfRangeHolds(std::string_view field, std::string_view etag, std::time_t modified);

// Accept-Encoding: true when it accepts gzip (or x-gzip, or "*" without gzip refused) with a
// nonzero q-value.
bool AcceptsGzip(std::string_view field);

// A Range field against a file of `size` bytes.
struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;   // Part: the first byte
  std::uint64_t length = 0;  // Part: how many
};
// Whole for a field that is not one well-formed "bytes=" range (several ranges included: the
// whole file answers them), Unsatisfiable for a range that starts beyond the end (or a suffix
// of nothing).
ByteRange ParseRange(std::string_view field, std::uint64_t size);

}  // namespace hx::host
