// The date setting, in a build without the MonthView library: only the defaults make sense.

#include <stdexcept>

#include "startup.h"

namespace hx::host {

HostLocales ConfigureDates(const DateOptions& options) {
  if (!options.locales.empty() || !options.format.empty() || !options.monthNames.empty() ||
      !options.today.empty() || !options.calendarWords.empty()) {
    throw std::runtime_error(
        "--locale, --date-format, --month-names, --calendar-words and --today need the MonthView "
        "library, which this build lacks");
  }
  return {};
}

std::optional<std::filesystem::path> LinkedMonthViewLibrary() {
  return std::nullopt;
}

}  // namespace hx::host
