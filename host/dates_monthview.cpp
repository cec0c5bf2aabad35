// The date setting, in a build with the MonthView library.

#include <link.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <stdexcept>

#include "hx/error.h"
#include "hx/server_dates.h"
#include "hx/text.h"
#include "locale_dates.h"
#include "startup.h"

namespace hx::host {

namespace {

// The configured tags: "en-US,de-DE" with blanks around each ignored and "_" read as "-".
std::vector<std::string> LocaleTags(const std::string& list) {
  // Splits at commas in the order given, which matters to the caller: the first tag becomes the
  // process-wide setting.
  std::vector<std::string> tags;
  // Without this return the loop would run once on the empty list and refuse it as an empty
  // locale.
  if (list.empty()) return tags;
  // With <=, a trailing comma yields one more, empty piece: for "en," the second pass starts at 3,
  // the list's size, and is refused below.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    std::string tag = list.substr(start, end - start);
    start = end + 1;
    // On a piece of blanks alone the search gives npos and the whole piece is erased; the next
    // line then erases from npos + 1, which is 0, and is harmless.
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty()) throw std::runtime_error("--locale \"" + list + "\": an empty locale");
    for (const std::string& seen : tags) {
      // Compared after "_" became "-", so "en_US,en-us" counts as one locale named twice.
      if (hx::EqualsIgnoringCase(seen, tag)) {
        throw std::runtime_error("--locale \"" + list + "\": " + tag + " is named twice");
      }
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

// The settings of the configured locales, made once at start-up and never moved: requests
// point at them.
std::deque<hx::ServerDates>& LocaleSettings() {
  static std::deque<hx::ServerDates> settings;
  return settings;
}

hx::ServerDates WithWords(const hx::ServerDates& dates, const std::string& words,
                          const std::string& tag, const std::vector<std::string>& tags) {
  if (words.empty()) return dates;
  hx::CalendarTexts texts = dates.Texts();
  ApplyCalendarWords(words, tag, tags, texts);
  return hx::ServerDates(dates.Pattern(), dates.Names(), std::move(texts));
}

}  // namespace

// Call it at start-up, before requests hold pointers to the settings: a second call clears them.
// Bad options end in std::runtime_error.
HostLocales ConfigureDates(const DateOptions& options) {
  const std::vector<std::string> tags = LocaleTags(options.locales);
  std::deque<hx::ServerDates>& settings = LocaleSettings();
  settings.clear();
  HostLocales locales;
  if (tags.empty()) {
    hx::SetServerDates(WithWords(ServerDatesFor("", options.format, options.monthNames),
                                 options.calendarWords, "", tags));
  } else {
    for (const std::string& tag : tags) {
      settings.push_back(WithWords(ServerDatesFor(tag, options.format, options.monthNames),
                                   options.calendarWords, tag, tags));
    }
    // Each reads the links the others write, after its own (see hx::ServerDates::Parse).
    for (hx::ServerDates& setting : settings) {
      std::vector<std::string> others;
      for (const hx::ServerDates& other : settings) {
        // Compared by pattern, which leaves out the setting itself and any locale that writes its
        // dates the same way.
        if (other.Pattern() != setting.Pattern()) others.push_back(other.Pattern());
      }
      try {
        setting.AlsoRead(others);
      } catch (const hx::AutomationError& error) {
        throw std::runtime_error(std::string("date setting: ") + error.what());
      }
    }
    // Both lists were filled in the same order, so index i pairs a tag with its setting. A deque
    // growing at its end leaves its elements in place.
    for (std::size_t i = 0; i < tags.size(); ++i) locales.Add(tags[i], &settings[i]);
    hx::SetServerDates(settings.front());
  }
  const std::string& today = options.today;
  if (today.empty()) return locales;
  int year = 0, month = 0, day = 0;
  const char* p = today.data();
  const char* end = today.data() + today.size();
  // Wants an exact number of digits: in "2025-3-04" the month reads as one character, not two, and
  // fails.
  auto read = [&](int& value, std::size_t digits) {
    const auto [next, code] = std::from_chars(p, end, value);
    const bool ok = code == std::errc() && static_cast<std::size_t>(next - p) == digits;
    p = next;
    return ok;
  };
  // For "2025-03-04" p stops after 4, 5, 7, 8 and 10 characters, the last being the end. Each p !=
  // end must come before its *p++, and the final p == end refuses trailing text.
  const bool ok = read(year, 4) && p != end && *p++ == '-' && read(month, 2) && p != end &&
                  *p++ == '-' && read(day, 2) && p == end && hx::Date::IsValid(year, month, day);
  if (!ok) throw std::runtime_error("--today wants a date as yyyy-mm-dd, not '" + today + "'");
  const hx::Date fixed = hx::Date::FromYmd(year, month, day);
  hx::SetTodaySource([fixed] { return fixed; });
  return locales;
}

std::optional<std::filesystem::path> LinkedMonthViewLibrary() {
  // The loaded object whose file is libhxmont.so or a versioned name of it: the one holding the
  // date setting this program was linked with.
  std::optional<std::filesystem::path> found;
  // A non-zero return ends the walk at the first match; with no match `found` stays empty.
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* result) {
        // The main program is usually listed with an empty name.
        if (!object->dlpi_name || !*object->dlpi_name) return 0;
        const std::filesystem::path path(object->dlpi_name);
        const std::string name = path.filename().string();
        if (name != "libhxmont.so" && name.rfind("libhxmont.so.", 0) != 0) return 0;
        *static_cast<std::optional<std::filesystem::path>*>(result) = path;
        return 1;
      },
      &found);
  return found;
}

}  // namespace hx::host
