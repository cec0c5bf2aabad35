#pragma once

// What the host program does before it serves: the date setting and the control libraries.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hx/loader.h"

namespace hx::host {

// Sets the MonthView library's process-wide date setting from a locale (empty: English), a
// short-date pattern and month names that take the place of the locale's (empty: the locale's),
// and a fixed today when given as yyyy-mm-dd; throws std::runtime_error saying what is wrong.
// Without the MonthView library in this build, only the defaults are accepted.
void ConfigureDates(const std::string& locale, const std::string& format,
                    const std::string& monthNames, const std::string& today);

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
