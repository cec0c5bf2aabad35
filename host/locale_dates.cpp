/*
 * Builds the date setting of a locale out of ICU's data and the host's options. ServerDatesFor
 * drives it: ReadLocaleDates turns the language tag into an ICU locale id, opens one ICU object
 * after another with that id and copies their patterns, names and words out as UTF-8, and the
 * result, with the options laid over it, becomes an hx::ServerDates. ICU failures end as
 * std::runtime_error naming the locale, through Check and Fail. ApplyCalendarWords stands apart
 * from that path: it parses its own option and overwrites words in texts the caller passes in.
 * Nothing is kept between calls.
 */
#include "locale_dates.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/unumsys.h>
#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "hx/error.h"

namespace hx::host {
namespace {

[[noreturn]] void Fail(const std::string& locale, const std::string& why) {
  throw std::runtime_error("locale " + locale + ": " + why);
}

// U_FAILURE is false for ICU's warnings, so a fallback to default data passes here unnoticed; that
// is why GregorianLocaleId checks the language itself.
void Check(UErrorCode status, const std::string& locale, const char* step) {
  if (U_FAILURE(status)) Fail(locale, std::string(step) + " failed (" + u_errorName(status) + ")");
}

std::string Utf8(const UChar* text, int32_t length, const std::string& locale) {
  // Three bytes per UTF-16 unit are enough: a single unit takes at most three, a surrogate pair
  // four for its two units. "März" has 4 units, so 13 bytes are reserved and 5 written.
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
  // A text of more than 256 units makes ICU report a buffer overflow, which Check turns into an
  // exception, so no text is ever cut short. One of exactly 256 units has no terminating NUL; the
  // length is passed on, so none is needed.
  std::array<UChar, 256> buffer{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = fill(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  Check(status, locale, step);
  return Utf8(buffer.data(), length, locale);
}

// The ICU locale id of a language tag, with the Gregorian calendar; refuses tags ICU cannot
// read and languages it has no data for (ICU would quietly fall back to its root data).
std::string GregorianLocaleId(const std::string& locale) {
  // The copy gets the hyphens, so "de_DE" is read as "de-DE", while messages still quote the
  // locale as it was given.
  std::string tag = locale;
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  std::array<char, ULOC_FULLNAME_CAPACITY> id{};
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  uloc_forLanguageTag(tag.c_str(), id.data(), static_cast<int32_t>(id.size()), &parsed, &status);
  // ICU stops at the first ill-formed subtag without failing, so the parsed length must cover the
  // whole tag. An empty tag would pass that comparison as 0 == 0 and needs its own test.
  if (U_FAILURE(status) || tag.empty() || parsed != static_cast<int32_t>(tag.size())) {
    Fail(locale, "not a language tag such as de-DE or en-US");
  }
  std::array<char, ULOC_LANG_CAPACITY> language{};
  uloc_getLanguage(id.data(), language.data(), static_cast<int32_t>(language.size()), &status);
  Check(status, locale, "reading its language");
  bool known = false;
  // Only the language is compared: a region ICU does not list passes as long as some available
  // locale shares the language.
  for (int32_t i = 0, n = uloc_countAvailable(); i < n && !known; ++i) {
    std::array<char, ULOC_LANG_CAPACITY> available{};
    UErrorCode ignored = U_ZERO_ERROR;
    uloc_getLanguage(uloc_getAvailable(i), available.data(), static_cast<int32_t>(available.size()),
                     &ignored);
    known = std::string_view(available.data()) == language.data();
  }
  if (!known || language[0] == '\0') Fail(locale, "no locale data for its language");
  // The keyword overrides a locale's own default calendar: th-TH becomes
  // "th_TH@calendar=gregorian" and so does not count Buddhist years.
  return std::string(id.data()) + "@calendar=gregorian";
}

// Years of any length written out in four digits, so that every date can be read back.
std::string FourDigitYears(std::string_view pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    // A whole run of y is replaced at once, so "dd.MM.yy" becomes "dd.MM.yyyy" and "dd.MM.yyyy"
    // stays as it is.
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
  // Sunday goes from 1 to 7 and the others move down by one: Monday 2 to 1, Saturday 7 to 6.
  return weekday == 1 ? 7 : weekday - 1;
}

// ICU's year-month pattern as the setting reads it: a standalone month name (LLLL) becomes the
// setting's MMMM, and `standalone` says which of the locale's name forms it wants.
std::string SettingYearMonthPattern(std::string_view pattern, bool& standalone) {
  std::string out;
  bool quoted = false;
  standalone = false;
  for (const char c : pattern) {
    // Letters between apostrophes are literal text, so an L there is kept. A doubled apostrophe
    // flips the flag twice and leaves it as it was.
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == 'L') {
      standalone = true;
      out += 'M';
    } else {
      out += c;
    }
  }
  return out;
}

// These deleters let std::unique_ptr release each ICU handle through its own close function, also
// when a later Check throws. A null handle from a failed open is not passed to them.
struct CloseGenerator {
  void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};
struct CloseFormat {
  void operator()(UDateFormat* format) const { udat_close(format); }
};
struct CloseRelative {
  void operator()(URelativeDateTimeFormatter* format) const { ureldatefmt_close(format); }
};
struct CloseCalendar {
  void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};
struct CloseNumberingSystem {
  void operator()(UNumberingSystem* system) const { unumsys_close(system); }
};

// The UTF-8 text split into its code points.
std::vector<std::string> CodePoints(std::string_view text) {
  std::vector<std::string> points;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of the form 10xxxxxx continue a code point and any other starts one: the Arabic digit
    // zero, D9 A0, stays one element. The test for an empty list keeps back() valid if the text
    // begins with a continuation byte.
    if ((byte & 0xC0) != 0x80 || points.empty()) points.emplace_back();
    points.back() += c;
  }
  return points;
}

// The digits of the locale's default numbering system ("arab" for ar-EG), or none for ASCII's
// and for a system that is no set of ten digits.
std::array<std::string, 10> LocaleDigits(const std::string& locale, const std::string& id) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UNumberingSystem, CloseNumberingSystem> system(
      unumsys_open(id.c_str(), &status));
  Check(status, locale, "opening its numbering system");
  std::array<std::string, 10> digits{};
  // The early returns give ten empty strings, the sign that the locale has no digits of its own to
  // write.
  if (unumsys_isAlgorithmic(system.get()) || unumsys_getRadix(system.get()) != 10) return digits;
  const std::string description = Text(
      locale, "reading its digits",
      [&](UChar* b, int32_t n, auto* s) { return unumsys_getDescription(system.get(), b, n, s); });
  const std::vector<std::string> points = CodePoints(description);
  // The count must be checked before the copy, which writes into an array of exactly ten. The
  // description lists the digits from zero up, so index d holds digit d.
  if (points.size() != 10 || description == "0123456789") return digits;
  std::copy(points.begin(), points.end(), digits.begin());
  return digits;
}

}  // namespace

LocaleDates ReadLocaleDates(const std::string& locale) {
  const std::string id = GregorianLocaleId(locale);
  LocaleDates dates;

  // One status serves all the opens below. ICU calls do nothing when handed a failed status, so
  // each open is checked before the next step.
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes the time style first, so this is a short date without a time. No date is formatted
  // with it; it only supplies the pattern and the names.
  const std::unique_ptr<UDateFormat, CloseFormat> format(
      udat_open(UDAT_NONE, UDAT_SHORT, id.c_str(), u"UTC", -1, nullptr, 0, &status));
  Check(status, locale, "opening its date format");
  dates.shortPattern = Text(locale, "reading its short date", [&](UChar* b, int32_t n, auto* s) {
    // False asks for the standard pattern letters instead of localized ones; FourDigitYears looks
    // for the letter y.
    return udat_toPattern(format.get(), false, b, n, s);
  });
  dates.pattern = FourDigitYears(dates.shortPattern);

  const auto symbol = [&](UDateFormatSymbolType type, int32_t index) {
    return Text(locale, "reading its month and weekday names", [&](UChar* b, int32_t n, auto* s) {
      return udat_getSymbols(format.get(), type, index, b, n, s);
    });
  };
  // Some languages inflect a month name beside other date parts, such as Russian "января" against
  // the standalone "январь", so both forms are read until the title's pattern decides.
  hx::MonthNames formatMonths;
  // Month symbols count from 0, unlike the weekday symbols below.
  for (int32_t m = 0; m < 12; ++m) {
    dates.months[static_cast<std::size_t>(m)] = symbol(UDAT_STANDALONE_MONTHS, m);
    formatMonths[static_cast<std::size_t>(m)] = symbol(UDAT_MONTHS, m);
  }

  // The title's pattern: CLDR's best form of the skeleton "yMMMM" (a full month name and the
  // year), such as "MMMM y" or "y年M月".
  const std::unique_ptr<UDateTimePatternGenerator, CloseGenerator> generator(
      udatpg_open(id.c_str(), &status));
  Check(status, locale, "opening its date patterns");
  const std::string yearMonth =
      Text(locale, "reading its year-month pattern", [&](UChar* b, int32_t n, auto* s) {
        return udatpg_getBestPattern(generator.get(), u"yMMMM", -1, b, n, s);
      });
  bool standalone = false;
  // Sets `standalone`, so it must run before the names are chosen on the next line.
  dates.texts.yearMonthPattern = SettingYearMonthPattern(yearMonth, standalone);
  dates.texts.yearMonthNames = standalone ? dates.months : formatMonths;
  // Weekday symbols run 1 = Sunday .. 7 = Saturday; the setting keeps them Monday first.
  for (int weekday = 1; weekday <= 7; ++weekday) {
    // Sunday, ICU's 1, lands at index 6 and Monday, its 2, at index 0.
    const auto k = static_cast<std::size_t>(FromSundayFirst(weekday) - 1);
    dates.texts.shortWeekdays[k] = symbol(UDAT_SHORT_WEEKDAYS, weekday);
    dates.texts.weekdays[k] = symbol(UDAT_WEEKDAYS, weekday);
  }

  const std::unique_ptr<URelativeDateTimeFormatter, CloseRelative> relative(
      ureldatefmt_open(id.c_str(), nullptr, UDAT_STYLE_LONG,
                       UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, &status));
  Check(status, locale, "opening its relative dates");
  // This ICU call prefers words to numbers: in English, offset -1 with months gives "Last month",
  // not "1 month ago".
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
  // For en-US ICU says 1, Sunday, which is stored as 7; for de-DE it says 2, Monday, stored as 1.
  dates.texts.firstDayOfWeek =
      FromSundayFirst(ucal_getAttribute(calendar.get(), UCAL_FIRST_DAY_OF_WEEK));
  dates.texts.digits = LocaleDigits(locale, id);
  dates.texts.rightToLeft = uloc_isRightToLeft(id.c_str()) != 0;
  return dates;
}

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Compares whole tags, ignoring ASCII case and taking "_" for "-": "de_de" equals "de-DE", but
// "de" does not.
bool SameTag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto hyphen = [](char c) { return c == '_' ? '-' : c; };
    if (lower(hyphen(a[i])) != lower(hyphen(b[i]))) return false;
  }
  return true;
}

}  // namespace

void ApplyCalendarWords(std::string_view option, const std::string& tag,
                        const std::vector<std::string>& tags, hx::CalendarTexts& texts) {
  // The message quotes the whole option, so the user sees which argument is meant.
  const auto fail = [option](const std::string& why) -> void {
    throw std::runtime_error("--calendar-words \"" + std::string(option) + "\": " + why);
  };
  std::optional<std::string_view> mine, everyone;
  std::vector<std::string_view> named;
  // Without a further ";" the end is clamped to the option's size, and start then passes it and
  // ends the loop. Blank entries, as after a trailing ";", are skipped.
  for (std::size_t start = 0; start <= option.size();) {
    const std::size_t end = std::min(option.find(';', start), option.size());
    std::string_view entry = TrimBlanks(option.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    const std::size_t colon = entry.find(':');
    // A colon ends a tag only when no comma or space precedes it, so in "Back,Next: month" it
    // belongs to the words.
    const bool tagged = colon != std::string_view::npos &&
                        entry.substr(0, colon).find_first_of(", ") == std::string_view::npos;
    const std::string_view entryTag = tagged ? entry.substr(0, colon) : std::string_view();
    const std::string_view words = tagged ? entry.substr(colon + 1) : entry;
    if (tagged) {
      bool known = false;
      for (const std::string& configured : tags) known = known || SameTag(configured, entryTag);
      if (!known) fail("\"" + std::string(entryTag) + "\" is not one of the --locale list");
      for (const std::string_view seen : named) {
        if (SameTag(seen, entryTag)) fail("\"" + std::string(entryTag) + "\" is named twice");
      }
      named.push_back(entryTag);
      if (SameTag(entryTag, tag)) mine = words;
    } else {
      if (everyone) fail("more than one entry without a locale");
      everyone = words;
    }
    // Entries for other locales are checked too, and `texts` is written only after the loop, so an
    // exception leaves it unchanged.
    std::size_t commas = 0;
    for (const char c : words) commas += c == ',' ? 1 : 0;
    if (commas < 1 || commas > 2) {
      fail("each entry is PREVIOUS,NEXT or PREVIOUS,NEXT,TODAY");
    }
  }
  // One entry is chosen whole: an empty word in the locale's own entry keeps the locale's text and
  // does not fall back to the untagged entry.
  const std::optional<std::string_view> words = mine ? mine : everyone;
  if (!words) return;
  // The order here is the order of the words in an entry.
  std::string* const targets[] = {&texts.previousMonth, &texts.nextMonth, &texts.today};
  std::size_t k = 0;
  // With "Back,Next" the third round never starts, since start is then past the end, and today's
  // word stays.
  for (std::size_t start = 0; start <= words->size() && k < 3; ++k) {
    const std::size_t end = std::min(words->find(',', start), words->size());
    const std::string_view word = TrimBlanks(words->substr(start, end - start));
    if (!word.empty()) *targets[k] = std::string(word);
    start = end + 1;
  }
}

hx::ServerDates ServerDatesFor(const std::string& locale, const std::string& format,
                               const std::string& monthNames) {
  // Fail's std::runtime_error passes through this try as it is; only the setting's own
  // AutomationError is reworded at the end.
  try {
    if (locale.empty()) {
      return hx::ServerDates(format.empty() ? "M/d/yyyy" : format,
                             hx::MonthNamesFromOption(monthNames.empty() ? "english" : monthNames));
    }
    LocaleDates dates = ReadLocaleDates(locale);
    // A trial construction finds out whether the setting can write the locale's pattern, with
    // English names so that the pattern is what is tested. A given format skips it, because the
    // pattern is then not used.
    if (format.empty()) {
      try {
        hx::ServerDates check(dates.pattern, hx::EnglishMonthNames());
      } catch (const hx::AutomationError&) {
        Fail(locale, "its short date \"" + dates.shortPattern +
                         "\" cannot be written as d or dd, M or MM and yyyy with one \"/\", \".\" "
                         "or \"-\" between them; give --date-format");
      }
    }
    // The names given replace the title's as well, so both places show the same months.
    if (!monthNames.empty()) {
      dates.months = hx::MonthNamesFromOption(monthNames);
      dates.texts.yearMonthNames = dates.months;
    }
    // Another trial, now of the locale's texts beside a plain pattern and English names. A refusal
    // costs the locale only its own title form, not the start of the host.
    try {
      hx::ServerDates check("M/d/yyyy", hx::EnglishMonthNames(), dates.texts);
    } catch (const hx::AutomationError&) {
      // A year-month pattern with fields the title does not write: the title stays "month year".
      dates.texts.yearMonthPattern.clear();
      dates.texts.yearMonthNames = {};
    }
    return hx::ServerDates(format.empty() ? dates.pattern : format, dates.months, dates.texts);
  } catch (const hx::AutomationError& error) {
    throw std::runtime_error(std::string("date setting: ") + error.what());
  }
}

}  // namespace hx::host
