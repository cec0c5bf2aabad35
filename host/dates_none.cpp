// The date setting, in a build without the MonthView library: only the defaults make sense.

#include <stdexcept>

#include "startup.h"

namespace hx::host {

void ConfigureDates(const std::string& locale, const std::string& format,
                    const std::string& monthNames, const std::string& today) {
  if (!locale.empty() || !format.empty() || !monthNames.empty() || !today.empty()) {
    throw std::runtime_error(
        "--locale, --date-format, --month-names and --today need the MonthView library, which "
        "this build lacks");
  }
}

std::optional<std::filesystem::path> LinkedMonthViewLibrary() {
  return std::nullopt;
}

}  // namespace hx::host
