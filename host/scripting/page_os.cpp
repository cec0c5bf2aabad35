// os as a page gets it: Lua's own time functions, reading local time in the host's time zone (the
// process's, as it read it at start; localtime_r never reads it again) or, with Server.TimeZone,
// in a zone of ICU's, never through TZ, which every thread shares. Formats go through strftime in
// the C locale, each conversion checked against the ones Lua accepts and bounded as Lua bounds
// it. Nothing else of os: a page neither ends the process nor reads its environment or files.

#include <locale.h>
#include <time.h>
#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

#include "page_library.h"

namespace hx::scripting {
namespace {

// The conversions Lua 5.4 accepts after "%" (its C99 list): one-letter ones, then after "||"
// the two-letter ones.
constexpr char kConversions[] =
    "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%"
    "||"
    "EcECExEXEyEY"
    "OdOeOHOIOmOMOSOuOUOVOwOWOy";
// The most one conversion writes, as Lua's own os.date bounds it.
constexpr std::size_t kConversionBytes = 250;
// Conversions between two looks at the clock: a long format runs in C, past the hook.
constexpr std::size_t kConversionsPerCheck = 4096;
// No zone of ICU's has a longer name.
constexpr std::size_t kZoneIdBytes = 64;

locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

std::int64_t ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A zone's name as ICU takes it; false for one too long or of other bytes than printable ASCII
// (ICU would read a name only up to a NUL).
bool ToUChars(std::string_view id, UChar (&out)[kZoneIdBytes + 1], int32_t& length) {
  if (id.empty() || id.size() > kZoneIdBytes) return false;
  for (const char c : id) {
    if (c <= ' ' || c > '~') return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(out, kZoneIdBytes + 1, &length, id.data(), static_cast<int32_t>(id.size()),
                &status);
  return U_SUCCESS(status);
}

// ICU opens any name, an unknown one as GMT: only a zone of its database is taken.
bool KnownZone(std::string_view id) {
  UChar name[kZoneIdBytes + 1];
  int32_t length = 0;
  if (!ToUChars(id, name, length)) return false;
  UChar canonical[kZoneIdBytes + 1];
  UBool system = false;
  UErrorCode status = U_ZERO_ERROR;
  ucal_getCanonicalTimeZoneID(name, length, canonical, kZoneIdBytes + 1, &system, &status);
  return U_SUCCESS(status) && system;
}

// The thread's calendar of the last zone a page on it read, kept open for the next.
struct ZoneCalendar {
  ZoneCalendar() = default;
  ZoneCalendar(const ZoneCalendar&) = delete;
  ZoneCalendar& operator=(const ZoneCalendar&) = delete;
  ~ZoneCalendar() {
    if (calendar) ucal_close(calendar);
  }
  char id[kZoneIdBytes + 1] = "";
  UCalendar* calendar = nullptr;
};
thread_local ZoneCalendar zoneCalendar;

UCalendar* CalendarIn(std::string_view zone) {
  ZoneCalendar& kept = zoneCalendar;
  if (kept.calendar && zone == kept.id) return kept.calendar;
  if (kept.calendar) ucal_close(kept.calendar);
  kept.calendar = nullptr;
  UChar name[kZoneIdBytes + 1];
  int32_t length = 0;
  if (!ToUChars(zone, name, length)) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(name, length, "en_US_POSIX", UCAL_GREGORIAN, &status);
  if (U_FAILURE(status)) {
    if (calendar) ucal_close(calendar);
    return nullptr;
  }
  std::memcpy(kept.id, zone.data(), zone.size());
  kept.id[zone.size()] = '\0';
  kept.calendar = calendar;
  return calendar;
}

// A moment's local time: strftime reads the offset and the zone's name from the fields.
struct LocalTime {
  std::tm fields{};
  char zoneName[24] = "";
};

// The local time at `t` in the ICU zone: UTC moved by the zone's offset then, so the fields are
// those of the proleptic Gregorian calendar, as gmtime_r and localtime_r give them.
bool ToZoneTime(std::string_view zone, std::time_t t, LocalTime& local) {
  UCalendar* calendar = CalendarIn(zone);
  if (!calendar) return false;
  UErrorCode status = U_ZERO_ERROR;
  ucal_setMillis(calendar, static_cast<UDate>(t) * 1000.0, &status);
  const int32_t standard = ucal_get(calendar, UCAL_ZONE_OFFSET, &status);
  const int32_t daylight = ucal_get(calendar, UCAL_DST_OFFSET, &status);
  if (U_FAILURE(status)) return false;
  const long offset = (long{standard} + daylight) / 1000;
  constexpr std::time_t kLast = std::numeric_limits<std::time_t>::max() - 86400;
  if (t > kLast || t < -kLast) return false;
  const std::time_t shifted = t + offset;
  if (!::gmtime_r(&shifted, &local.fields)) return false;
  UChar name[32];
  const int32_t length = ucal_getTimeZoneDisplayName(
      calendar, daylight != 0 ? UCAL_SHORT_DST : UCAL_SHORT_STANDARD, "en", name, 32, &status);
  local.zoneName[0] = '\0';
  if (U_SUCCESS(status)) {
    u_strToUTF8(local.zoneName, sizeof local.zoneName - 1, nullptr, name, length, &status);
    if (U_FAILURE(status)) local.zoneName[0] = '\0';
  }
  local.fields.tm_isdst = daylight != 0;
  local.fields.tm_gmtoff = offset;
  local.fields.tm_zone = local.zoneName;
  return true;
}

// The local time at `t` for the page: in its own zone, else in the host's.
bool ToLocal(const PageRun& run, std::time_t t, LocalTime& local) {
  if (!run.timeZone.empty()) return ToZoneTime(run.timeZone, t, local);
  return ::localtime_r(&t, &local.fields) != nullptr;
}

// The moment of a local wall-clock time (fields normalised as mktime does), by the offsets the
// zone has around it: one that gives back its own offset is right; of two (the hour a clock
// goes back), the one whose daylight saving time is as `wall.tm_isdst` asks, else the earlier;
// of none (the hour a clock skips), the time is read with the offset before the change, so it
// lands after it.
bool FromLocal(const PageRun& run, std::tm wall, std::time_t& t) {
  const int daylightWanted = wall.tm_isdst;
  wall.tm_isdst = 0;
  errno = 0;
  const std::time_t base = ::timegm(&wall);
  if (base == -1 && errno == EOVERFLOW) return false;
  LocalTime probe;
  long before = 0;
  bool any = false;
  bool bestAsked = false;
  for (const std::time_t near : {base - 86400, base, base + 86400}) {
    if (!ToLocal(run, near, probe)) return false;
    const long offset = probe.fields.tm_gmtoff;
    if (near == base - 86400) before = offset;
    const std::time_t candidate = base - offset;
    if (!ToLocal(run, candidate, probe) || probe.fields.tm_gmtoff != offset) continue;
    const bool asked = daylightWanted < 0 || (probe.fields.tm_isdst > 0) == (daylightWanted > 0);
    if (!any || (asked && !bestAsked) || (asked == bestAsked && candidate < t)) {
      t = candidate;
      bestAsked = asked;
      any = true;
    }
  }
  if (!any) t = base - before;
  return true;
}

// stack: unchanged
std::time_t CheckTime(lua_State* L, int index) {
  return static_cast<std::time_t>(luaL_checkinteger(L, index));
}

// Lua's own: a field missing (without a default), not an integer or out of an int's range is
// the page's error.
// stack: table -> table
int GetField(lua_State* L, const char* key, int fallback, int delta) {
  int isNumber = 0;
  const int type = lua_getfield(L, -1, key);
  lua_Integer value = lua_tointegerx(L, -1, &isNumber);
  if (!isNumber) {
    if (type != LUA_TNIL) return luaL_error(L, "field '%s' is not an integer", key);
    if (fallback < 0) return luaL_error(L, "field '%s' missing in date table", key);
    value = fallback;
  } else {
    if (!(value >= 0 ? value - delta <= std::numeric_limits<int>::max()
                     : std::numeric_limits<int>::min() + delta <= value)) {
      return luaL_error(L, "field '%s' is out-of-bound", key);
    }
    value -= delta;
  }
  lua_pop(L, 1);
  return static_cast<int>(value);
}

// stack: table -> table
void SetAllFields(lua_State* L, const std::tm& fields) {
  const std::pair<const char*, lua_Integer> numbers[] = {
      {"year", lua_Integer{fields.tm_year} + 1900},
      {"month", fields.tm_mon + 1},
      {"day", fields.tm_mday},
      {"hour", fields.tm_hour},
      {"min", fields.tm_min},
      {"sec", fields.tm_sec},
      {"yday", fields.tm_yday + 1},
      {"wday", fields.tm_wday + 1},
  };
  for (const auto& [key, value] : numbers) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
  }
  if (fields.tm_isdst >= 0) {
    lua_pushboolean(L, fields.tm_isdst);
    lua_setfield(L, -2, "isdst");
  }
}

// os.time([table]): now, or the moment of the table's local time, whose fields are normalised
// in place.
// stack: [table] -> seconds
int Time(lua_State* L) {
  std::time_t t = 0;
  if (lua_isnoneornil(L, 1)) {
    t = std::time(nullptr);
  } else {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    std::tm wall{};
    wall.tm_year = GetField(L, "year", -1, 1900);
    wall.tm_mon = GetField(L, "month", -1, 1);
    wall.tm_mday = GetField(L, "day", -1, 0);
    wall.tm_hour = GetField(L, "hour", 12, 0);
    wall.tm_min = GetField(L, "min", 0, 0);
    wall.tm_sec = GetField(L, "sec", 0, 0);
    wall.tm_isdst = lua_getfield(L, 1, "isdst") == LUA_TNIL ? -1 : lua_toboolean(L, -1);
    lua_pop(L, 1);
    const PageRun& run = RunOf(L);
    LocalTime normal;
    if (!FromLocal(run, wall, t) || !ToLocal(run, t, normal)) {
      return luaL_error(L, "time result cannot be represented in this installation");
    }
    SetAllFields(L, normal.fields);
  }
  lua_pushinteger(L, static_cast<lua_Integer>(t));
  return 1;
}

// stack: t2, t1 -> seconds
int DiffTime(lua_State* L) {
  const std::time_t later = CheckTime(L, 1);
  const std::time_t earlier = CheckTime(L, 2);
  lua_pushnumber(L, static_cast<lua_Number>(std::difftime(later, earlier)));
  return 1;
}

// The conversion at `conversion` copied into `out` ("%" already there) when Lua accepts it;
// else the page's error. Returns what follows it.
// stack: unchanged (or the error raised)
const char* CheckConversion(lua_State* L, const char* conversion, std::ptrdiff_t left, char* out) {
  int length = 1;
  for (const char* option = kConversions; *option != '\0' && length <= left; option += length) {
    if (*option == '|') {
      ++length;
    } else if (std::memcmp(conversion, option, static_cast<std::size_t>(length)) == 0) {
      std::memcpy(out, conversion, static_cast<std::size_t>(length));
      out[length] = '\0';
      return conversion + length;
    }
  }
  luaL_argerror(L, 1, lua_pushfstring(L, "invalid conversion specifier '%%%s'", conversion));
  return conversion;
}

// os.date([format [, time]]): "*t" gives a table; "!" in front reads UTC.
// stack: [format [, time]] -> text (or table)
int Date(lua_State* L) {
  std::size_t length = 0;
  const char* format = luaL_optlstring(L, 1, "%c", &length);
  const std::time_t t = lua_isnoneornil(L, 2) ? std::time(nullptr) : CheckTime(L, 2);
  const char* end = format + length;
  LocalTime local;
  bool represented = false;
  if (*format == '!') {
    represented = ::gmtime_r(&t, &local.fields) != nullptr;
    ++format;
  } else {
    represented = ToLocal(RunOf(L), t, local);
  }
  if (!represented) return luaL_error(L, "date result cannot be represented in this installation");
  if (std::strcmp(format, "*t") == 0) {
    lua_createtable(L, 0, 9);
    SetAllFields(L, local.fields);
    return 1;
  }
  char conversion[4] = "%";
  luaL_Buffer text;
  luaL_buffinit(L, &text);
  std::size_t conversions = 0;
  while (format < end) {
    if (*format != '%') {
      luaL_addchar(&text, *format++);
      continue;
    }
    if (++conversions % kConversionsPerCheck == 0) CheckStillRunning(L);
    char* room = luaL_prepbuffsize(&text, kConversionBytes);
    format = CheckConversion(L, format + 1, end - format - 1, conversion + 1);
    luaL_addsize(&text, ::strftime_l(room, kConversionBytes, conversion, &local.fields, CLocale()));
  }
  luaL_pushresult(&text);
  return 1;
}

// os.clock(): the CPU time the page's thread spent since the page started, in seconds.
// stack: -> seconds
int Clock(lua_State* L) {
  const std::int64_t spent = ThreadCpuNs() - RunOf(L).cpuStartNs;
  lua_pushnumber(L, static_cast<lua_Number>(spent) / 1e9);
  return 1;
}

}  // namespace

void OpenTimeLibrary(lua_State* L) {
  static const luaL_Reg functions[] = {
      {"time", Time}, {"difftime", DiffTime}, {"date", Date}, {"clock", Clock}, {nullptr, nullptr}};
  luaL_newlib(L, functions);
  lua_setglobal(L, "os");
}

void StartPageTime(PageRun& run) {
  run.cpuStartNs = ThreadCpuNs();
  run.timeZone.clear();
}

int PushTimeZone(lua_State* L) {
  const std::string& zone = RunOf(L).timeZone;
  if (zone.empty()) {
    lua_pushnil(L);
  } else {
    lua_pushlstring(L, zone.data(), zone.size());
  }
  return 1;
}

int SetTimeZone(lua_State* L) {
  PageRun& run = RunOf(L);
  if (lua_isnil(L, 3)) {
    run.timeZone.clear();
    return 0;
  }
  if (lua_type(L, 3) != LUA_TSTRING) {
    return luaL_error(L, "Server.TimeZone: a time zone is a name (\"Europe/Berlin\") or nil");
  }
  std::size_t length = 0;
  const char* zone = lua_tolstring(L, 3, &length);
  if (!KnownZone(std::string_view(zone, length))) {
    luaL_where(L, 1);
    lua_pushliteral(L, "Server.TimeZone: \"");
    lua_pushlstring(L, zone, std::min<std::size_t>(length, kZoneIdBytes));
    lua_pushliteral(L, "\" is no time zone this host knows");
    lua_concat(L, 4);
    return lua_error(L);
  }
  const Failure failure = TryWork(run, [&] { run.timeZone.assign(zone, length); });
  if (failure != Failure::None) RaiseFailure(L, failure);
  return 0;
}

}  // namespace hx::scripting
