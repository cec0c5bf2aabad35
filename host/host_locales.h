#pragma once

// The locales a host answers in (--locale de-DE,fr-FR): each configured tag with its date
// setting, read once at start-up, and the choice of one for a request's Accept-Language. A
// request only picks an index: no locale data is read while a page is served.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx {
class ServerDates;
}

namespace hx::host {

struct HostLocales {
  std::vector<std::string> tags;              // as configured, "de-DE"; the first is the default
  std::vector<const hx::ServerDates*> dates;  // one per tag, living as long as the process

  // Several locales: each request is answered in its own, and answers vary by Accept-Language.
  // With one or none the process's setting serves every page, as without a list.
  bool PerRequest() const { return tags.size() > 1; }
  // The index of a configured tag, in any letter case.
  std::optional<std::size_t> Find(std::string_view tag) const;
  std::string list;  // the tags joined with ", ", for a message

  // Adds a tag with its setting.
  void Add(std::string tag, const hx::ServerDates* setting);
};

// The index of the configured tag that best answers an Accept-Language header: its ranges in
// order of q (the header's order among equal q; q=0 left out), each first by RFC 4647 lookup
// (the range, then its truncations: "de-CH-1996", "de-CH", "de"), then as the first tag whose
// primary language subtag is the range's ("fr-CA" finds fr-FR). A "*" range, a malformed header,
// an empty one or no match give 0, the first tag. Letter case is ignored.
std::size_t MatchAcceptLanguage(std::string_view header, const std::vector<std::string>& tags);

}  // namespace hx::host
