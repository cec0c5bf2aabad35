/*
 * Picks the configured locale for a request, from an Accept-Language header or from a tag given by
 * name. MatchAcceptLanguage has the header parsed into weighted ranges, sorts them by weight and
 * tries each against the tags until one fits; the result is an index into the tag list. Parsing is
 * all or nothing, so one malformed element discards the whole header. The parsed ranges are views
 * into the header text, which must outlive them.
 */
#include "host_locales.h"

#include <algorithm>

#include "hx/text.h"

namespace hx::host {
namespace {

struct LanguageRange {
  std::string_view range;
  // Stays at full weight when the element carries no q.
  int q = 1000;  // thousandths
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// RFC 4647's language-range: "*", or 1*8ALPHA *("-" 1*8alphanum).
bool IsLanguageRange(std::string_view range) {
  if (range == "*") return true;
  std::size_t count = 0;
  bool first = true;
  // Runs one step past the end so that the last subtag gets the same check for emptiness: "de-"
  // and "" both fail there.
  for (std::size_t i = 0; i <= range.size(); ++i) {
    if (i == range.size() || range[i] == '-') {
      if (count == 0) return false;
      count = 0;
      first = false;
      continue;
    }
    const char c = range[i];
    if (!(IsAlpha(c) || (!first && IsDigit(c))) || ++count > 8) return false;
  }
  return true;
}

// RFC 9110's qvalue: "0" ["." 0*3DIGIT] or "1" ["." 0*3("0")], in thousandths.
std::optional<int> QValue(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int value = (text[0] - '0') * 1000;
  if (text.size() == 1) return value;
  if (text[1] != '.' || text.size() > 5) return std::nullopt;
  int scale = 100;
  // After a leading 0 the sum reaches 999 at most, so 1000 here means a leading 1, which only
  // zeros may follow. "0.85" gives 800 + 50 = 850.
  for (const char c : text.substr(2)) {
    if (!IsDigit(c) || (value == 1000 && c != '0')) return std::nullopt;
    value += (c - '0') * scale;
    scale /= 10;
  }
  return value;
}

// The header's ranges in the order they are sent, or nothing when any element is malformed.
std::optional<std::vector<LanguageRange>> ReadRanges(std::string_view header) {
  std::vector<LanguageRange> ranges;
  for (std::size_t start = 0; start <= header.size();) {
    const std::size_t comma = std::min(header.find(',', start), header.size());
    const std::string_view element = Trim(header.substr(start, comma - start));
    // Without a further comma this moves start past the end and stops the loop.
    start = comma + 1;
    if (element.empty()) continue;  // "a, ,b" is allowed by the list rule
    const std::size_t semicolon = std::min(element.find(';'), element.size());
    LanguageRange range{Trim(element.substr(0, semicolon))};
    if (!IsLanguageRange(range.range)) return std::nullopt;
    if (semicolon < element.size()) {
      const std::string_view weight = Trim(element.substr(semicolon + 1));
      if (weight.size() < 2 || (weight[0] != 'q' && weight[0] != 'Q') || weight[1] != '=') {
        return std::nullopt;
      }
      const auto q = QValue(weight.substr(2));
      if (!q) return std::nullopt;
      range.q = *q;
    }
    ranges.push_back(range);
  }
  return ranges;
}

std::string_view PrimarySubtag(std::string_view tag) {
  return tag.substr(0, tag.find('-'));
}

// RFC 4647 lookup of one range: the range, then each shorter prefix, a single-letter subtag
// going with the one after it.
std::optional<std::size_t> Lookup(std::string_view range, const std::vector<std::string>& tags) {
  while (!range.empty()) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (EqualsIgnoringCase(tags[i], range)) return i;
    }
    std::size_t cut = range.rfind('-');
    if (cut == std::string_view::npos) break;
    range = range.substr(0, cut);
    cut = range.rfind('-');
    // For "de-x-foo" the first cut leaves "de-x"; its size 4 less the hyphen's position 2 is 2, so
    // "x" goes too and "de" is tried next.
    if (cut != std::string_view::npos && range.size() - cut == 2) range = range.substr(0, cut);
  }
  return std::nullopt;
}

}  // namespace

// Compares whole tags without shortening them, so "de" does not find "de-DE".
std::optional<std::size_t> HostLocales::Find(std::string_view tag) const {
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (EqualsIgnoringCase(tags[i], tag)) return i;
  }
  return std::nullopt;
}

// Grows tags and dates together, so one index serves both. The list must take the tag's text
// before the tag is moved from.
void HostLocales::Add(std::string tag, const hx::ServerDates* setting) {
  list += (list.empty() ? "" : ", ") + tag;
  tags.push_back(std::move(tag));
  dates.push_back(setting);
}

std::size_t MatchAcceptLanguage(std::string_view header, const std::vector<std::string>& tags) {
  auto ranges = ReadRanges(header);
  if (!ranges) return 0;
  std::stable_sort(ranges->begin(), ranges->end(),
                   [](const LanguageRange& a, const LanguageRange& b) { return a.q > b.q; });
  for (const LanguageRange& range : *ranges) {
    // The weights fall from here on, so every range left is zero too.
    if (range.q == 0) break;
    if (range.range == "*") return 0;
    if (const auto found = Lookup(range.range, tags)) return *found;
    // Lookup compares whole tags, so "fr-CA" and its prefix "fr" both miss a configured "fr-FR";
    // the primary subtags agree. This runs before the next range is tried, so a preferred language
    // in another region beats an exact match of lower weight.
    const std::string_view primary = PrimarySubtag(range.range);
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (EqualsIgnoringCase(PrimarySubtag(tags[i]), primary)) return i;
    }
  }
  // Also the result for an empty tag list, where 0 is no valid index.
  return 0;
}

}  // namespace hx::host
