// fuzz-libs: hxhost_core
// Arbitrary bytes as a request target for the host: the path and query checks, the decoding and
// encoding rules, the static file pattern, and the site answering it. Every accepted path holds
// only bytes that may stand in a URL path, every decoded value is valid UTF-8, encoding round
// trips, and no answer carries a quote or angle bracket of the input raw.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "http_server.h"
#include "hx/escape.h"
#include "hx/loader.h"
#include "request_target.h"
#include "site.h"
#include "static_files.h"
#include "static_rules.h"

namespace {

using namespace hx::host;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 3986's path characters, written out as a set rather than as the host's own switch.
bool PathByte(char c) {
  constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/";
  return c != '\0' && kAllowed.find(c) != std::string_view::npos;
}

bool PathByOracle(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      if (path.size() - i < 3 || !IsHex(path[i + 1]) || !IsHex(path[i + 2])) return false;
      i += 2;
    } else if (!PathByte(path[i])) {
      return false;
    }
  }
  return true;
}

// Well-formed UTF-8 by the table of the Unicode standard (byte ranges per lead byte), a second
// reading independent of the host's code-point arithmetic.
bool Utf8ByOracle(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = byte(i);
    unsigned secondLo = 0x80, secondHi = 0xBF;
    std::size_t length = 0;
    if (b <= 0x7F) {
      length = 1;
    } else if (in(b, 0xC2, 0xDF)) {
      length = 2;
    } else if (b == 0xE0) {
      length = 3, secondLo = 0xA0;
    } else if (in(b, 0xE1, 0xEC) || in(b, 0xEE, 0xEF)) {
      length = 3;
    } else if (b == 0xED) {
      length = 3, secondHi = 0x9F;
    } else if (b == 0xF0) {
      length = 4, secondLo = 0x90;
    } else if (in(b, 0xF1, 0xF3)) {
      length = 4;
    } else if (b == 0xF4) {
      length = 4, secondHi = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    if (length > 1 && !in(byte(i + 1), secondLo, secondHi)) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!in(byte(i + k), 0x80, 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

std::size_t NonEmptyPairs(std::string_view query) {
  std::size_t count = 0;
  for (;;) {
    const std::size_t amp = query.find('&');
    if (amp != 0 && !query.empty()) ++count;
    if (amp == std::string_view::npos) return count;
    query.remove_prefix(amp + 1);
  }
}

void CheckQuery(std::string_view query) {
  const auto decoded = DecodeQuery(query);
  if (!decoded) return;
  Require(decoded->size() == NonEmptyPairs(query));
  std::string again;
  for (const auto& [name, value] : *decoded) {
    Require(IsValidUtf8(name) && IsValidUtf8(value));
    Require(Utf8ByOracle(name) && Utf8ByOracle(value));
    if (!again.empty()) again += '&';
    again += hx::PercentEncodeComponent(name) + "=" + hx::PercentEncodeComponent(value);
  }
  // What a page writes back into its links reads back as the same parameters.
  Require(DecodeQuery(again) == decoded);
}

void CheckText(std::string_view text) {
  Require(IsValidUtf8(text) == Utf8ByOracle(text));

  // Encoding leaves only unreserved bytes and escapes: a path that passes, and decodes back.
  const std::string encoded = hx::PercentEncodeComponent(text);
  Require(IsValidPath("/" + encoded));
  Require(PercentDecode(encoded, false) == std::string(text));
  Require(PercentDecode(encoded, true) == std::string(text));
  const auto single = DecodeQuery("v=" + encoded);
  Require(single.has_value() == IsValidUtf8(text));
  if (single) Require(single->size() == 1 && (*single)[0].second == text);

  // Escaped text holds no markup character; each reference stands for exactly one byte.
  const std::string escaped = hx::HtmlEscape(text);
  Require(escaped.find_first_of("<>\"'") == std::string::npos);
  std::string unescaped;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '&') {
      unescaped += escaped[i];
      continue;
    }
    const std::size_t end = escaped.find(';', i);
    Require(end != std::string::npos);
    const std::string_view entity = std::string_view(escaped).substr(i, end - i + 1);
    if (entity == "&amp;") {
      unescaped += '&';
    } else if (entity == "&lt;") {
      unescaped += '<';
    } else if (entity == "&gt;") {
      unescaped += '>';
    } else if (entity == "&quot;") {
      unescaped += '"';
    } else if (entity == "&#39;") {
      unescaped += '\'';
    } else {
      Require(false);
    }
    i = end;
  }
  Require(unescaped == text);
}

void CheckPath(std::string_view path) {
  const bool valid = IsValidPath(path);
  Require(valid == PathByOracle(path));
  if (valid) {
    // Escapes are well formed, so the path always decodes.
    Require(PercentDecode(path, false).has_value());
  }
  const StaticTarget target = ResolveStaticPath(path, MediaTypes::BuiltIn());
  if (target.verdict == StaticTarget::Verdict::File) {
    // A static file name: a valid path whose decoded form has no dot segment, no empty segment,
    // no control byte and no hidden or private name, and it stays beneath the site folder when
    // joined to it.
    Require(valid);
    const std::string& name = target.relative;
    Require(IsValidUtf8(name));
    Require(name.front() != '.' && name.front() != '_' && name.find("//") == std::string::npos);
    Require(name.find("/.") == std::string::npos && name.find("/_") == std::string::npos);
    Require(std::none_of(name.begin(), name.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }));
    const std::filesystem::path root("/site");
    const std::filesystem::path joined = (root / name).lexically_normal();
    const std::string relative = joined.lexically_relative(root).string();
    Require(!relative.empty() && relative.rfind("..", 0) != 0 && relative == name);
  } else if (target.verdict == StaticTarget::Verdict::BadRequest) {
    // Refused as malformed only for what decoding reveals (or an invalid path).
    const auto decoded = PercentDecode(path, false);
    Require(!valid || !decoded || !IsValidUtf8(*decoded) ||
            decoded->find("/./") != std::string::npos ||
            decoded->find("/../") != std::string::npos || decoded->ends_with("/.") ||
            decoded->ends_with("/..") ||
            std::any_of(decoded->begin(), decoded->end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }) ||
            std::count(decoded->begin(), decoded->end(), '/') >
                std::count(path.begin(), path.end(), '/'));
  }
}

// The site as the host runs it, with one page that writes the path raw (as the controls write
// the page name) and every query value escaped (as the pages write outside text).
const Site& EchoSite() {
  static hx::Loader loader;
  static Site* site = [] {
    auto* s = new Site(loader, "/nonexistent-hx-fuzz-site");
    s->Add({"/echo", "", {}, [](Page& page) {
              page.Write(page.Url());
              for (const auto& value : page.QueryValues("v")) {
                page.Write("|");
                page.WriteText(value);
              }
            }});
    return s;
  }();
  return *site;
}

void CheckSite(std::string_view target) {
  const HttpReply reply = EchoSite().Handle(HttpRequest{"GET", target});
  const Target split = SplitTarget(target);
  if (!IsValidPath(split.path) || !DecodeQuery(split.query)) {
    Require(reply.status == 400);
  } else if (split.path == "/echo") {
    Require(reply.status == 200);
  } else {
    // A path no file name may have (once decoded) is malformed; any other names nothing here.
    const bool malformed = ResolveStaticPath(split.path, MediaTypes::System()).verdict ==
                           StaticTarget::Verdict::BadRequest;
    Require(reply.status == (malformed ? 400u : 404u));
  }
  if (reply.status == 200) {
    Require(reply.body.find_first_of("<>\"") == std::string::npos);
  } else {
    // Error pages are fixed texts: nothing of the request appears in them.
    static const std::string k400Path = EchoSite().Handle({"GET", "/\""}).body;
    static const std::string k400Query = EchoSite().Handle({"GET", "/?%"}).body;
    static const std::string k400File = EchoSite().Handle({"GET", "/%2e%2e"}).body;
    static const std::string k404 = EchoSite().Handle({"GET", "/nowhere"}).body;
    Require(reply.body == k400Path || reply.body == k400Query || reply.body == k400File ||
            reply.body == k404);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Target target = SplitTarget(text);
  Require(target.path.find('?') == std::string_view::npos);
  Require(target.path.size() == text.size() ||
          (text[target.path.size()] == '?' &&
           target.path.size() + 1 + target.query.size() == text.size()));
  CheckPath(target.path);
  CheckPath(text);
  CheckQuery(target.query);
  CheckQuery(text);
  CheckText(text);
  CheckSite(text);
  return 0;
}
