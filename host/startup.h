#pragma once

// What the host program does before it serves: the date setting and the control libraries.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host_locales.h"
#include "hx/loader.h"

namespace hx::host {

// What the date options say (see HostOptions).
struct DateOptions {
  std::string locales;  // "de-DE" or a list "en-US,de-DE"; empty: English
  std::string format;
  std::string monthNames;
  std::string today;
  std::string calendarWords;
};

// Reads the date setting of each locale of the list (empty: English), with a short-date pattern
// and month names that take the place of each locale's (empty: the locale's) and the month
// links' words (see --calendar-words); sets the MonthView library's process-wide setting to the
// first, and a fixed today when given as yyyy-mm-dd. Returns the locales with their settings,
// which live as long as the process (none without a list). Throws std::runtime_error saying
// what is wrong. Without the MonthView library in this build, only the defaults are accepted.
HostLocales ConfigureDates(const DateOptions& options);

// The MonthView library file this program is linked with (for the date setting), if any. The
// loader must open exactly this file: a second copy would carry a second, unset date setting.
std::optional<std::filesystem::path> LinkedMonthViewLibrary();

// Loads the three control libraries from the folder (directly or from its ListView/, TreeView/
// and MonthView/); a library that is missing is reported and its pages answer "not built", one
// that is there but cannot load throws the loader's AutomationError. Returns one line per
// library saying what was loaded from where.
std::vector<std::string> LoadControlLibraries(hx::Loader& loader,
                                              const std::filesystem::path& folder);

// Becomes the account: its groups, then its group, then its user; then makes sure root cannot
// be regained. Throws std::runtime_error saying which step failed.
void RunAs(const std::string& user);

}  // namespace hx::host
