// The date setting, in a build with the MonthView library.

#include <dlfcn.h>
#include <link.h>

#include <charconv>
#include <stdexcept>

#include "hx/error.h"
#include "hx/server_dates.h"
#include "startup.h"

namespace hx::host {

void ConfigureDates(const std::string& format, const std::string& monthNames,
                    const std::string& today) {
  try {
    hx::ConfigureServerDates(format, monthNames);
  } catch (const hx::AutomationError& error) {
    throw std::runtime_error(std::string("date setting: ") + error.what());
  }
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
  // The already loaded instance, found by its name; dlinfo tells the file it came from.
  void* handle = dlopen("libhxmont.so", RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return std::nullopt;
  link_map* map = nullptr;
  std::optional<std::filesystem::path> path;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
    path = std::filesystem::path(map->l_name);
  }
  dlclose(handle);
  return path;
}

}  // namespace hx::host
