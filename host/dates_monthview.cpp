// The date setting, in a build with the MonthView library.

#include <link.h>

#include <charconv>
#include <stdexcept>

#include "hx/error.h"
#include "hx/server_dates.h"
#include "locale_dates.h"
#include "startup.h"

namespace hx::host {

void ConfigureDates(const std::string& locale, const std::string& format,
                    const std::string& monthNames, const std::string& today) {
  hx::SetServerDates(ServerDatesFor(locale, format, monthNames));
  if (today.empty()) return;
  int year = 0, month = 0, day = 0;
  const char* p = today.data();
  const char* end = today.data() + today.size();
  auto read = [&](int& value, std::size_t digits) {
    const auto [next, code] = std::from_chars(p, end, value);
    const bool ok = code == std::errc() && static_cast<std::size_t>(next - p) == digits;
    p = next;
    return ok;
  };
  const bool ok = read(year, 4) && p != end && *p++ == '-' && read(month, 2) && p != end &&
                  *p++ == '-' && read(day, 2) && p == end && hx::Date::IsValid(year, month, day);
  if (!ok) throw std::runtime_error("--today wants a date as yyyy-mm-dd, not '" + today + "'");
  const hx::Date fixed = hx::Date::FromYmd(year, month, day);
  hx::SetTodaySource([fixed] { return fixed; });
}

std::optional<std::filesystem::path> LinkedMonthViewLibrary() {
  // The loaded object whose file is libhxmont.so or a versioned name of it: the one holding the
  // date setting this program was linked with.
  std::optional<std::filesystem::path> found;
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* result) {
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
