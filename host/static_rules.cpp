/*
 * Decides from text alone whether a request path names a publishable file and what a request's
 * conditional, range and encoding fields ask for. ResolveStaticPath splits and decodes the path,
 * checks each segment and looks the last name's extension up in a MediaTypes table, giving a
 * relative path that StaticFileCache then opens. The header functions are independent of one
 * another and take a field value plus, where needed, the file's tag, time or size. The served
 * files themselves are not touched here; only the media type table is read from disk, once per
 * process for System().
 */
#include "static_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <fstream>
#include <vector>

#include "cookies.h"
#include "request_target.h"

namespace hx::host {
namespace {

// Compared with the decoded segment in bytes, so "%41" counts as one.
constexpr std::size_t kMaxName = 255;  // NAME_MAX of Linux file systems

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, which must outlive it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The second argument must already be lower case, since only the first is folded.
bool EqualsLowered(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                   [](char a, char b) { return Lower(a) == b; });
}

bool ContainsLowered(std::string_view text, std::string_view lower) {
  // Adding on the left instead of subtracting on the right keeps the unsigned sizes from wrapping
  // when the text is the shorter one.
  for (std::size_t i = 0; i + lower.size() <= text.size(); ++i) {
    if (EqualsLowered(text.substr(i, lower.size()), lower)) return true;
  }
  return false;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Calls `each` with every comma-separated element of a field value, trimmed, empty ones left out.
template <typename Each>
void ForEachElement(std::string_view field, Each each) {
  while (!field.empty()) {
    const std::size_t comma = field.find(',');
    const std::string_view element = Trimmed(field.substr(0, comma));
    if (!element.empty()) each(element);
    // Needed to end the loop: npos + 1 wraps to 0, so the line below would remove nothing and the
    // last element would repeat forever.
    if (comma == std::string_view::npos) break;
    field.remove_prefix(comma + 1);
  }
}

bool IsCompressible(std::string_view type, std::string_view extension) {
  if (extension == "svgz") return false;  // gzip already
  // Parameters are cut off first, so "text/css; charset=utf-8" is judged as "text/css".
  const std::string_view bare = type.substr(0, type.find(';'));
  return bare.starts_with("text/") || bare == "application/json" ||
         bare == "application/javascript" || bare == "application/xml" || EndsWith(bare, "+xml") ||
         EndsWith(bare, "+json");
}

bool HoldsControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// 400: what no file name may hold once decoded.
bool SegmentIsMalformed(std::string_view segment) {
  // The caller splits at "/", so a slash found here can only have come from an escape.
  return segment == "." || segment == ".." || segment.find('/') != std::string_view::npos ||
         HoldsControl(segment) || !IsValidUtf8(segment);
}

// 404: names a file the site does not publish (hidden, private, a backup, a page script).
bool SegmentIsPrivate(std::string_view segment) {
  // An empty segment comes from a doubled or trailing slash.
  if (segment.empty() || segment.size() > kMaxName) return true;
  if (segment.front() == '_' || segment.front() == '.') return true;
  if (segment.find_first_of("~#") != std::string_view::npos) return true;
  // Matched anywhere in the name, so "page.lua.txt" is refused as well.
  if (ContainsLowered(segment, ".lua")) return true;
  return EndsWith(segment, ".bak") || EndsWith(segment, ".orig") || EndsWith(segment, ".swp");
}

StaticTarget Refused(StaticTarget::Verdict verdict) {
  StaticTarget target;
  target.verdict = verdict;
  return target;
}

}  // namespace

// Gives nothing only when the file cannot be opened; one that opens but has no usable line yields
// an empty table, and System() then does not fall back to the built-in types.
std::optional<MediaTypes> MediaTypes::FromFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  MediaTypes types;
  types.fromFile_ = true;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    rest = rest.substr(0, rest.find('#'));
    // These views point into line and are valid only until the next getline.
    std::vector<std::string_view> words;
    while (!rest.empty()) {
      const std::size_t start = rest.find_first_not_of(" \t\r");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t end = rest.find_first_of(" \t\r");
      words.push_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // A type listed without extensions adds nothing; "text/html html htm" makes two entries.
    if (words.size() < 2 || words[0].find('/') == std::string_view::npos) continue;
    for (std::size_t i = 1; i < words.size(); ++i) types.Add(words[0], words[i]);
  }
  return types;
}

MediaTypes MediaTypes::BuiltIn() {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kCommon{{
      {"text/css", "css"},
      {"text/html", "html"},
      {"text/html", "htm"},
      {"text/javascript", "js"},
      {"text/javascript", "mjs"},
      {"text/plain", "txt"},
      {"text/csv", "csv"},
      {"application/json", "json"},
      {"application/xml", "xml"},
      {"application/pdf", "pdf"},
      {"application/wasm", "wasm"},
      {"image/svg+xml", "svg"},
      {"image/png", "png"},
      {"image/gif", "gif"},
      {"image/jpeg", "jpg"},
      {"image/jpeg", "jpeg"},
      {"image/webp", "webp"},
      {"image/avif", "avif"},
      {"image/vnd.microsoft.icon", "ico"},
      {"font/woff", "woff"},
      {"font/woff2", "woff2"},
      {"font/ttf", "ttf"},
  }};
  MediaTypes types;
  for (const auto& [type, extension] : kCommon) types.Add(type, extension);
  return types;
}

const MediaTypes& MediaTypes::System() {
  // Initialised on first use, once even with several threads, so a later edit of the file shows
  // only after a restart.
  static const MediaTypes types = FromFile("/etc/mime.types").value_or(BuiltIn());
  return types;
}

void MediaTypes::Add(std::string_view type, std::string_view extension) {
  // The first type given for an extension wins; later duplicates are ignored.
  if (types_.find(extension) != types_.end()) return;
  std::string value(type);
  if (type.starts_with("text/")) value += "; charset=utf-8";
  types_.emplace(std::string(extension), std::move(value));
}

std::optional<std::string_view> MediaTypes::TypeOf(std::string_view extension) const {
  const auto found = types_.find(extension);
  if (found == types_.end()) return std::nullopt;
  return found->second;
}

StaticTarget ResolveStaticPath(std::string_view path, const MediaTypes& types) {
  using Verdict = StaticTarget::Verdict;
  if (!IsValidPath(path)) return Refused(Verdict::BadRequest);
  // Decoded segment by segment, so that an encoded "/" stays inside its segment and is seen.
  StaticTarget target;
  std::string_view rest = path.substr(1);
  std::size_t segments = 0;
  // Only remembered during the loop, so a malformed segment further on still makes the answer
  // BadRequest rather than NotFound.
  bool privateName = false;
  for (;;) {
    const std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    // Holds the bytes that segment views after decoding, so it must live until they are appended.
    std::optional<std::string> decoded;
    if (segment.find('%') != std::string_view::npos) {
      decoded = PercentDecode(segment, false);
      if (!decoded) return Refused(Verdict::BadRequest);
      segment = *decoded;
    }
    // Checked after decoding, so "%2e%2e" is caught as "..".
    if (SegmentIsMalformed(segment)) return Refused(Verdict::BadRequest);
    privateName = privateName || SegmentIsPrivate(segment);
    if (segments > 0) target.relative += '/';
    target.relative += segment;
    ++segments;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (privateName || segments > kMaxStaticSegments) return Refused(Verdict::NotFound);
  std::string_view last(target.relative);
  // Without a slash, rfind gives npos and npos + 1 is 0, which keeps the whole name.
  last.remove_prefix(last.rfind('/') + 1);
  // The last dot counts: "app.min.js" has the extension "js".
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return Refused(Verdict::NotFound);
  const std::string_view extension = last.substr(dot + 1);
  const auto type = types.TypeOf(extension);
  if (!type) return Refused(Verdict::NotFound);
  target.verdict = Verdict::File;
  target.type = *type;
  target.compressible = IsCompressible(*type, extension);
  return target;
}

// Always uses the system table, so it can differ from a StaticFileCache given its own types. A bad
// path and an unserved one both give nothing.
std::optional<std::string_view> StaticContentType(std::string_view path) {
  const StaticTarget target = ResolveStaticPath(path, MediaTypes::System());
  if (target.verdict != StaticTarget::Verdict::File) return std::nullopt;
  return target.type;
}

bool NoneMatchHits(std::string_view field, std::string_view etag) {
  if (Trimmed(field) == "*") return true;
  // Weak comparison: "W/" is ignored on both sides. The gzip form's "-gz" suffix still keeps the
  // two codings apart.
  const auto opaque = [](std::string_view tag) {
    return tag.starts_with("W/") ? tag.substr(2) : tag;
  };
  bool hit = false;
  ForEachElement(field, [&](std::string_view tag) { hit = hit || opaque(tag) == opaque(etag); });
  return hit;
}

// Stricter than NoneMatchHits, because a part may be joined to bytes the client already holds: a
// weak tag fails, and a date must equal the modification second exactly. An unreadable date fails
// too, and the whole file is sent.
bool IfRangeHolds(std::string_view field, std::string_view etag, std::time_t modified) {
  field = Trimmed(field);
  if (field.starts_with("\"")) return field == etag && !etag.starts_with("W/");
  if (field.starts_with("W/")) return false;
  const auto date = ParseHttpDate(field);
  return date && date->time_since_epoch().count() == modified;
}

bool AcceptsGzip(std::string_view field) {
  // Kept apart from the wildcard so that an explicit entry wins in any order: "gzip;q=0, *"
  // refuses gzip, while "*" alone accepts it. An empty field accepts nothing.
  std::optional<bool> gzip;
  std::optional<bool> any;
  ForEachElement(field, [&](std::string_view element) {
    const std::size_t semicolon = element.find(';');
    const std::string_view coding = Trimmed(element.substr(0, semicolon));
    bool accepted = true;
    if (semicolon != std::string_view::npos) {
      // q=0, q=0.0, q=0.000: refused; anything else well formed: accepted.
      const std::string_view parameter = Trimmed(element.substr(semicolon + 1));
      if (parameter.size() >= 2 && Lower(parameter[0]) == 'q' && parameter[1] == '=') {
        const std::string_view q = Trimmed(parameter.substr(2));
        accepted = q.find_first_not_of("0.") != std::string_view::npos;
      }
    }
    if (EqualsLowered(coding, "gzip") || EqualsLowered(coding, "x-gzip")) {
      gzip = gzip.value_or(false) || accepted;
    } else if (coding == "*") {
      any = accepted;
    }
  });
  return gzip ? *gzip : any.value_or(false);
}

// An empty result means the range is ignored and the whole file sent; Unsatisfiable leads to a
// 416. For 1000 bytes, "bytes=990-2000" gives offset 990 and length 10, "bytes=-200" gives offset
// 800 and length 200, and "bytes=1000-" is unsatisfiable.
ByteRange ParseRange(std::string_view field, std::uint64_t size) {
  field = Trimmed(field);
  if (!field.starts_with("bytes=")) return {};
  const std::string_view range = Trimmed(field.substr(6));
  const std::size_t dash = range.find('-');
  // Several ranges in one field are not served as parts.
  if (dash == std::string_view::npos || range.find(',') != std::string_view::npos) return {};
  const auto number = [](std::string_view text) -> std::optional<std::uint64_t> {
    text = Trimmed(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits; a number too large for 64 bits reports an error and so counts
    // as malformed.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    return value;
  };
  const std::string_view from = Trimmed(range.substr(0, dash));
  const std::string_view to = Trimmed(range.substr(dash + 1));
  if (from.empty()) {  // the last bytes
    const auto suffix = number(to);
    if (!suffix) return {};
    if (*suffix == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable};
    // A suffix longer than the file takes all of it.
    const std::uint64_t length = std::min(*suffix, size);
    return {ByteRange::Kind::Part, size - length, length};
  }
  const auto first = number(from);
  if (!first) return {};
  // An empty file would wrap size - 1 to the largest value; the check against size further down
  // then refuses any first position.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    const auto given = number(to);
    // A reversed range such as "500-100" is malformed, so it is ignored even when it starts past
    // the end.
    if (!given || *given < *first) return {};
    last = std::min(*given, last);
  }
  if (*first >= size) return {ByteRange::Kind::Unsatisfiable};
  return {ByteRange::Kind::Part, *first, last - *first + 1};
}

}  // namespace hx::host
