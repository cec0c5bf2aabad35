/*
 * Turns a locale name and two optional overrides into the date setting the host uses.
 * ServerDatesFor leaves ICU alone when no locale is given; otherwise it calls ReadLocaleDates,
 * which checks the tag, builds one ICU id from it and opens a date format, a relative formatter
 * and a calendar with that id. ICU's UTF-16 texts pass through one fixed buffer and come out as
 * UTF-8. A failed ICU step becomes a std::runtime_error that names the locale and the step, and
 * the ICU handles live no longer than the call.
 */
#include "locale_dates.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "hx/error.h"

namespace hx::host {
namespace {

[[noreturn]] void Fail(const std::string& locale, const std::string& why) {
  throw std::runtime_error("locale " + locale + ": " + why);
}

// Only failures throw: ICU's warnings, such as one about falling back to a parent locale's data,
// pass.
void Check(UErrorCode status, const std::string& locale, const char* step) {
  if (U_FAILURE(status)) Fail(locale, std::string(step) + " failed (" + u_errorName(status) + ")");
}

std::string Utf8(const UChar* text, int32_t length, const std::string& locale) {
  // One UTF-16 unit takes at most 3 bytes of UTF-8 (a surrogate pair takes 4 for its two units),
  // so the conversion cannot run out of room. The 8 units of "dd.MM.yy" get 25 bytes, and the
  // resize below cuts them back to the 8 written.
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, text, length, &status);
  Check(status, locale, "converting a text to UTF-8");
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// ICU's calls that fill a buffer of UTF-16 units and return the length.
template <class Fill>
std::string Text(const std::string& locale, const char* step, Fill fill) {
  // A text longer than this is not cut short: ICU reports an overflow, which Check turns into an
  // exception.
  std::array<UChar, 256> buffer{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = fill(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  Check(status, locale, step);
  return Utf8(buffer.data(), length, locale);
}

// The ICU locale id of a language tag, with the Gregorian calendar; refuses tags ICU cannot
// read and languages it has no data for (ICU would quietly fall back to its root data).
std::string GregorianLocaleId(const std::string& locale) {
  std::string tag = locale;
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  std::array<char, ULOC_FULLNAME_CAPACITY> id{};
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  uloc_forLanguageTag(tag.c_str(), id.data(), static_cast<int32_t>(id.size()), &parsed, &status);
  // ICU stops at the first ill-formed subtag and still reports success, so the parsed length must
  // cover the whole tag. An empty tag would pass that test with 0 == 0 and needs its own.
  if (U_FAILURE(status) || tag.empty() || parsed != static_cast<int32_t>(tag.size())) {
    Fail(locale, "not a language tag such as de-DE or en-US");
  }
  std::array<char, ULOC_LANG_CAPACITY> language{};
  uloc_getLanguage(id.data(), language.data(), static_cast<int32_t>(language.size()), &status);
  Check(status, locale, "reading its language");
  // Only the language is compared, so a known language with a region ICU does not list is still
  // accepted.
  bool known = false;
  for (int32_t i = 0, n = uloc_countAvailable(); i < n && !known; ++i) {
    std::array<char, ULOC_LANG_CAPACITY> available{};
    UErrorCode ignored = U_ZERO_ERROR;
    uloc_getLanguage(uloc_getAvailable(i), available.data(), static_cast<int32_t>(available.size()),
                     &ignored);
    known = std::string_view(available.data()) == language.data();
  }
  if (!known || language[0] == '\0') Fail(locale, "no locale data for its language");
  // de-DE ends up as "de_DE@calendar=gregorian".
  return std::string(id.data()) + "@calendar=gregorian";
}

// Years of any length written out in four digits, so that every date can be read back.
std::string FourDigitYears(std::string_view pattern) {
  // Each run of y becomes one yyyy, whatever its length: "dd.MM.yy" gives "dd.MM.yyyy" and "M/d/y"
  // gives "M/d/yyyy".
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != 'y') {
      out += pattern[i++];
      continue;
    }
    while (i < pattern.size() && pattern[i] == 'y') ++i;
    out += "yyyy";
  }
  return out;
}

// ICU counts the weekdays 1 = Sunday .. 7 = Saturday; the calendar 1 = Monday .. 7 = Sunday.
int FromSundayFirst(int weekday) {
  // Sunday 1 becomes 7, Monday 2 becomes 1, Saturday 7 becomes 6.
  return weekday == 1 ? 7 : weekday - 1;
}

struct CloseFormat {
  void operator()(UDateFormat* format) const { udat_close(format); }
};
struct CloseRelative {
  void operator()(URelativeDateTimeFormatter* format) const { ureldatefmt_close(format); }
};
struct CloseCalendar {
  void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};

}  // namespace

LocaleDates ReadLocaleDates(const std::string& locale) {
  const std::string id = GregorianLocaleId(locale);
  LocaleDates dates;

  UErrorCode status = U_ZERO_ERROR;
  // The first style is the time's, so the pattern holds a date alone. No date is ever formatted
  // here, only the pattern and the names are read, so the zone has no effect on the result.
  const std::unique_ptr<UDateFormat, CloseFormat> format(
      udat_open(UDAT_NONE, UDAT_SHORT, id.c_str(), u"UTC", -1, nullptr, 0, &status));
  Check(status, locale, "opening its date format");
  // The false asks for the unlocalized pattern, whose letters are the same in every locale;
  // FourDigitYears relies on finding a plain y.
  dates.shortPattern = Text(locale, "reading its short date", [&](UChar* b, int32_t n, auto* s) {
    return udat_toPattern(format.get(), false, b, n, s);
  });
  dates.pattern = FourDigitYears(dates.shortPattern);

  const auto symbol = [&](UDateFormatSymbolType type, int32_t index) {
    return Text(locale, "reading its month and weekday names", [&](UChar* b, int32_t n, auto* s) {
      return udat_getSymbols(format.get(), type, index, b, n, s);
    });
  };
  // Month symbols count from 0, unlike the weekday symbols below.
  for (int32_t m = 0; m < 12; ++m) {
    dates.months[static_cast<std::size_t>(m)] = symbol(UDAT_STANDALONE_MONTHS, m);
  }
  // Weekday symbols run 1 = Sunday .. 7 = Saturday; the setting keeps them Monday first.
  for (int weekday = 1; weekday <= 7; ++weekday) {
    // The array counts from 0: Sunday, ICU's 1, maps to 7 and lands at index 6, while Monday,
    // ICU's 2, lands at index 0.
    const auto k = static_cast<std::size_t>(FromSundayFirst(weekday) - 1);
    dates.texts.shortWeekdays[k] = symbol(UDAT_SHORT_WEEKDAYS, weekday);
    dates.texts.weekdays[k] = symbol(UDAT_WEEKDAYS, weekday);
  }

  const std::unique_ptr<URelativeDateTimeFormatter, CloseRelative> relative(
      ureldatefmt_open(id.c_str(), nullptr, UDAT_STYLE_LONG,
                       UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, &status));
  Check(status, locale, "opening its relative dates");
  // An offset counts units from now, and ICU prefers words to numbers where the locale has them:
  // in English, 0 days gives "Today" and -1 month "Last month".
  const auto relativeText = [&](double offset, URelativeDateTimeUnit unit) {
    return Text(locale, "reading its relative dates", [&](UChar* b, int32_t n, auto* s) {
      return ureldatefmt_format(relative.get(), offset, unit, b, n, s);
    });
  };
  dates.texts.today = relativeText(0, UDAT_REL_UNIT_DAY);
  dates.texts.previousMonth = relativeText(-1, UDAT_REL_UNIT_MONTH);
  dates.texts.nextMonth = relativeText(1, UDAT_REL_UNIT_MONTH);

  const std::unique_ptr<UCalendar, CloseCalendar> calendar(
      ucal_open(nullptr, 0, id.c_str(), UCAL_GREGORIAN, &status));
  Check(status, locale, "opening its calendar");
  // The result is in the setting's own numbering: a locale whose week starts on Sunday gives 7,
  // one that starts on Monday gives 1.
  dates.texts.firstDayOfWeek =
      FromSundayFirst(ucal_getAttribute(calendar.get(), UCAL_FIRST_DAY_OF_WEEK));
  return dates;
}

hx::ServerDates ServerDatesFor(const std::string& locale, const std::string& format,
                               const std::string& monthNames) {
  try {
    if (locale.empty()) {
      return hx::ServerDates(format.empty() ? "M/d/yyyy" : format,
                             hx::MonthNamesFromOption(monthNames.empty() ? "english" : monthNames));
    }
    LocaleDates dates = ReadLocaleDates(locale);
    // A given format replaces the locale's pattern, so that pattern is tried only when it will be
    // used.
    if (format.empty()) {
      try {
        // Built only to see whether the constructor throws. With the fixed English names the
        // locale's pattern is the one input that varies, so a bad month name option is not blamed
        // on it. The std::runtime_error from Fail passes the outer handler, which catches only
        // AutomationError, and keeps its wording.
        hx::ServerDates check(dates.pattern, hx::EnglishMonthNames());
      } catch (const hx::AutomationError&) {
        Fail(locale, "its short date \"" + dates.shortPattern +
                         "\" cannot be written as d or dd, M or MM and yyyy with one \"/\", \".\" "
                         "or \"-\" between them; give --date-format");
      }
    }
    // Each override works alone: with de-DE and only a format given, the month names, weekday
    // names and first day of the week stay German.
    return hx::ServerDates(format.empty() ? dates.pattern : format,
                           monthNames.empty() ? dates.months : hx::MonthNamesFromOption(monthNames),
                           dates.texts);
  } catch (const hx::AutomationError& error) {
    // Reached for a format or month name option that the setting rejects, so callers have a single
    // exception type to handle.
    throw std::runtime_error(std::string("date setting: ") + error.what());
  }
}

}  // namespace hx::host
