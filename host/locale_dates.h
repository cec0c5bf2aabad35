#pragma once

// The date setting of a locale, read from ICU's CLDR data at start-up. The control libraries
// know nothing of ICU: the host reads the locale here and hands the texts to the setting.

#include <string>
#include <string_view>
#include <vector>

#include "hx/server_dates.h"

namespace hx::host {

// What a locale says about dates, always in the Gregorian calendar (some locales default to
// another, whose years and months the calendar does not count).
struct LocaleDates {
  std::string shortPattern;  // as the locale writes it, such as "dd.MM.yy"
  std::string pattern;       // the same with four-digit years, such as "dd.MM.yyyy"
  hx::MonthNames months;     // standalone forms, for a title that names the month alone
  hx::CalendarTexts texts;   // with the title's year-month pattern and month names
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

// The month links' words --calendar-words gives the locale `tag` ("" without --locale), put in
// `texts`: "PREVIOUS,NEXT[,TODAY]", or entries of that form after a tag and a colon, separated
// by ";" ("de-DE:Vorheriger Monat,Nächster Monat;fr-FR:Mois précédent,Mois suivant"). An entry
// without a tag serves every locale no entry names; an empty word keeps the locale's. Throws
// std::runtime_error for an entry of a tag not in `tags`, a tag named twice, or other than two
// or three words.
void ApplyCalendarWords(std::string_view option, const std::string& tag,
                        const std::vector<std::string>& tags, hx::CalendarTexts& texts);

}  // namespace hx::host
