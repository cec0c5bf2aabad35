#pragma once

// The date setting of a locale, read from ICU's CLDR data at start-up. The control libraries
// know nothing of ICU: the host reads the locale here and hands the texts to the setting.

#include <string>

#include "hx/server_dates.h"

namespace hx::host {

// What a locale says about dates, always in the Gregorian calendar (some locales default to
// another, whose years and months the calendar does not count).
struct LocaleDates {
  std::string shortPattern;  // as the locale writes it, such as "dd.MM.yy"
  std::string pattern;       // the same with four-digit years, such as "dd.MM.yyyy"
  hx::MonthNames months;     // standalone forms, for a title that names the month alone
  hx::CalendarTexts texts;
};

// Reads a locale named as a language tag ("de-DE", "en-US"; "de_DE" too). Throws
// std::runtime_error naming it when ICU has no data for its language.
LocaleDates ReadLocaleDates(const std::string& locale);

// The process's date setting from the host's options: the locale's (English defaults when
// `locale` is empty), with a non-empty `format` or `monthNames` (see hx::ConfigureServerDates)
// taking the place of the locale's pattern or month names. Throws std::runtime_error saying
// what is wrong; a locale whose short date the setting cannot write (such as ko-KR's
// "yy. M. d.") is refused by name unless `format` replaces it.
hx::ServerDates ServerDatesFor(const std::string& locale, const std::string& format,
                               const std::string& monthNames);

}  // namespace hx::host
