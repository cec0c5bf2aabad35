/*
 * Reads and writes dates in one short form and builds month titles, from a pattern, month names
 * and calendar texts. The constructor checks all of these and throws on a bad one, so the writing
 * code can rely on them. Parse accepts more than Format writes: forms added by AlsoRead, English
 * month names, any of three separators, and day and month swapped where the usual order gives no
 * date. A text that is no date yields nullopt, not an exception. The process-wide setting and the
 * source of today's date live in function statics that the setters at the end replace.
 */
#include "hx/server_dates.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

#include "hx/error.h"
#include "hx/text.h"

namespace hx {
namespace {

// Compares with the ASCII digits directly. Unlike std::isdigit, this is also defined for negative
// char values, such as bytes of UTF-8 text.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Space and tab alone count. A line break stays in the text and makes it unreadable as a date.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsSeparator(char c) {
  return c == '/' || c == '.' || c == '-';
}

// Builds messages such as: date pattern "d/M": needs a day, a month and a year field. Being
// noreturn, it may stand at the end of a function that has to return a value.
[[noreturn]] void Reject(std::string_view what, std::string_view value, std::string_view why) {
  throw AutomationError(ErrorCode::InvalidArgument,
                        std::string(what) + " \"" + std::string(value) + "\": " + std::string(why));
}

// Up to four digits; longer numbers are no part of any date.
std::optional<int> Number(std::string_view digits) {
  // The length limit also keeps the sum below far from overflowing. "0012" gives 12.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A year as written: one or two digits lie in the window 1930-2029, more are taken as they are.
std::optional<int> Year(std::string_view digits) {
  const std::optional<int> value = Number(digits);
  // The number of digits decides, not the value: "29" is 2029 and "30" is 1930, but "029" is the
  // year 29.
  if (!value || digits.size() > 2) return value;
  return *value < 30 ? 2000 + *value : 1900 + *value;
}

std::optional<Date> DateIfValid(int year, int month, int day) {
  if (!Date::IsValid(year, month, day)) return std::nullopt;
  return Date::FromYmd(year, month, day);
}

// The number's digits after as many zeros as bring them to `width`, appended.
void AppendPadded(std::string& text, int value, std::size_t width) {
  // Twelve characters hold any 32-bit number with its sign, so to_chars has room. 5 at width 2
  // gives "05"; a number longer than the width is written in full.
  char digits[12];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  const auto size = static_cast<std::size_t>(end - digits);
  if (size < width) text.append(width - size, '0');
  text.append(digits, size);
}

// "<Month> d, yyyy" with the full English name.
std::optional<Date> ParseEnglish(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() &&
         ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
    ++i;
  }
  const std::string_view name = text.substr(0, i);
  int month = 0;
  for (int m = 1; m <= 12 && month == 0; ++m) {
    // The whole name has to match, so "Jan" is not read as January.
    if (!name.empty() && EqualsIgnoringCase(name, EnglishMonthNames()[m - 1])) month = m;
  }
  if (month == 0 || i == text.size() || !IsBlank(text[i])) return std::nullopt;
  const std::string_view rest = Trim(text.substr(i));
  const std::size_t comma = rest.find(',');
  // A comma beyond position 2 would mean a day of more than two characters. One at position 0
  // leaves an empty day, which Number refuses. "May 1, 24" passes and gives 1 May 2024.
  if (comma == std::string_view::npos || comma > 2) return std::nullopt;
  const std::optional<int> day = Number(rest.substr(0, comma));
  const std::optional<int> year = Year(Trim(rest.substr(comma + 1)));
  if (!day || !year) return std::nullopt;
  return DateIfValid(*year, month, *day);
}

// As a function static it is built on first use, so it is ready however early a caller needs it.
// An empty function means that Today reads the clock.
std::function<Date()>& TodaySource() {
  static std::function<Date()> source;
  return source;
}

ServerDates& Setting() {
  static ServerDates setting;
  return setting;
}

}  // namespace

const MonthNames& EnglishMonthNames() {
  static const MonthNames names{"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
  return names;
}

const MonthNames& GermanMonthNames() {
  // The umlaut is written as its two UTF-8 bytes, independent of the source file's encoding. The
  // escape ends by itself before the "r", which is no hexadecimal digit.
  static const MonthNames names{"Januar",    "Februar", "M\xC3\xA4rz", "April",
                                "Mai",       "Juni",    "Juli",        "August",
                                "September", "Oktober", "November",    "Dezember"};
  return names;
}

ServerDates::ServerDates() : ServerDates("M/d/yyyy", EnglishMonthNames()) {}

ServerDates::WrittenForm ServerDates::ReadPattern(std::string_view pattern) {
  // Split into runs of one letter, which must alternate with single separators.
  std::vector<std::string_view> runs;
  std::string separators;
  for (std::size_t i = 0; i < pattern.size();) {
    std::size_t j = i;
    while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
    const std::string_view run = pattern.substr(i, j - i);
    const bool letter = run[0] == 'd' || run[0] == 'M' || run[0] == 'y';
    // A field is due exactly when there are as many runs as separators. After the "d" of
    // "d/M/yyyy" there is one run and no separator, so another field letter would be refused here.
    if (letter != (runs.size() == separators.size())) {
      Reject("date pattern", pattern,
             "fields d/dd, M/MM and yyyy must be separated by one character");
    }
    if (letter) {
      runs.push_back(run);
    } else {
      if (run.size() != 1 || !IsSeparator(run[0])) {
        Reject("date pattern", pattern, "the separator must be one \"/\", \".\" or \"-\"");
      }
      separators += run[0];
    }
    i = j;
  }
  // Extra parts end here too: "d/M/yyyy/" arrives with three runs and three separators.
  if (runs.size() != 3 || separators.size() != 2) {
    Reject("date pattern", pattern, "needs a day, a month and a year field");
  }
  if (separators[0] != separators[1]) {
    Reject("date pattern", pattern, "both separators must be the same");
  }
  WrittenForm form;
  form.separator = separators[0];
  // The values of Field serve as indexes here and in ParseWritten, so they have to stay within 0
  // to 2. Three parts without a repeat mean that day, month and year are all present.
  bool seen[3] = {false, false, false};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string_view run = runs[k];
    Part part{};
    if (run == "d" || run == "dd") {
      part = {Field::Day, run.size() == 2};
    } else if (run == "M" || run == "MM") {
      part = {Field::Month, run.size() == 2};
    } else if (run == "yyyy") {
      part = {Field::Year, true};
    } else if (run[0] == 'y') {
      Reject("date pattern", pattern,
             "the year must be yyyy: fewer digits cannot name every date and read it back");
    } else {
      Reject("date pattern", pattern, "a day is d or dd and a month M or MM");
    }
    const auto index = static_cast<std::size_t>(part.field);
    if (seen[index]) Reject("date pattern", pattern, "each field may occur only once");
    seen[index] = true;
    form.parts[k] = part;
  }
  // The reader takes a leading year to be followed by month and day, and a year anywhere but at
  // an end is no short date anyone writes.
  const bool yearFirst = form.parts[0].field == Field::Year;
  // "MM-yyyy-dd" fails on the year in the middle and "yyyy-dd-MM" on the day after the year.
  if (form.parts[1].field == Field::Year || (yearFirst && form.parts[1].field != Field::Month)) {
    Reject("date pattern", pattern,
           "the order must be day-month-year, month-day-year or year-month-day");
  }
  return form;
}

std::vector<ServerDates::TitlePiece> ServerDates::ReadTitlePattern(std::string_view pattern) {
  using Kind = TitlePiece::Kind;
  // Adjacent literal characters are joined into one piece: "MMMM 'of' y" gives three pieces, the
  // month name, the text " of " and the year.
  std::vector<TitlePiece> pieces;
  const auto literal = [&pieces](std::string_view text) {
    if (pieces.empty() || pieces.back().kind != Kind::Text) pieces.push_back({Kind::Text, {}});
    pieces.back().text += text;
  };
  bool month = false, year = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // A doubled quote has to be tested before quoted text begins; otherwise it would be taken
      // for an empty quotation and vanish.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        literal("'");
        i += 2;
        continue;
      }
      // Quoted text up to the closing quote; '' inside it is one quote.
      std::size_t j = i + 1;
      for (; j < pattern.size(); ++j) {
        if (pattern[j] != '\'') {
          literal(pattern.substr(j, 1));
        } else if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
          literal("'");
          ++j;
        } else {
          break;
        }
      }
      // The loop stops on the closing quote, or at the end of the pattern when there is none.
      if (j >= pattern.size()) Reject("year-month pattern", pattern, "a quote is not closed");
      i = j + 1;
      continue;
    }
    // Bytes outside ASCII are no letters here. They are added one at a time, and joining them in
    // one text piece keeps a UTF-8 character whole.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      literal(pattern.substr(i, 1));
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < pattern.size() && pattern[j] == c) ++j;
    const std::size_t count = j - i;
    // Runs of other lengths fall through to the error, so "MMM" and "yyyy" are both refused.
    if (c == 'M' && (count == 1 || count == 2 || count == 4)) {
      pieces.push_back({count == 4   ? Kind::MonthName
                        : count == 2 ? Kind::PaddedMonthNumber
                                     : Kind::MonthNumber,
                        {}});
      month = true;
    } else if (c == 'y' && count == 1) {
      pieces.push_back({Kind::Year, {}});
      year = true;
    } else {
      Reject("year-month pattern", pattern,
             "the fields are MMMM (the name), M or MM (the number) and y; quote other letters");
    }
    i = j;
  }
  if (!month || !year) Reject("year-month pattern", pattern, "needs a month and a year field");
  return pieces;
}

// monthFirst_ is computed from form_, and members are initialised in the order of their
// declaration, so form_ has to be declared before it. It is false just for patterns that begin
// with the day.
ServerDates::ServerDates(std::string_view pattern, MonthNames names, CalendarTexts texts)
    : pattern_(pattern),
      form_(ReadPattern(pattern)),
      monthFirst_(form_.parts[0].field != Field::Day),
      names_(std::move(names)),
      texts_(std::move(texts)) {
  // Without a pattern title_ stays empty, which MonthTitle takes as the plain form of name and
  // year.
  if (!texts_.yearMonthPattern.empty()) title_ = ReadTitlePattern(texts_.yearMonthPattern);
  // The first name decides for all twelve, so MonthTitle needs to test that one alone to know
  // whether the set was given.
  if (texts_.yearMonthNames[0].empty()) {
    for (const std::string& name : texts_.yearMonthNames) {
      if (!name.empty()) Reject("year-month names", name, "give all twelve names or none");
    }
  } else {
    for (const std::string& name : texts_.yearMonthNames) {
      if (name.empty()) Reject("year-month names", "", "a month name may not be empty");
    }
  }
  for (const std::string& name : names_) {
    if (name.empty()) Reject("month names", "", "a month name may not be empty");
  }
  for (const WeekdayNames* names : {&texts_.shortWeekdays, &texts_.weekdays}) {
    for (const std::string& name : *names) {
      if (name.empty()) Reject("weekday names", "", "a weekday name may not be empty");
    }
  }
  for (const std::string* word : {&texts_.today, &texts_.previousMonth, &texts_.nextMonth}) {
    if (word->empty()) Reject("calendar words", "", "the today and month words may not be empty");
  }
  if (texts_.firstDayOfWeek < 1 || texts_.firstDayOfWeek > 7) {
    Reject("first day of the week", std::to_string(texts_.firstDayOfWeek),
           "counts 1 = Monday .. 7 = Sunday");
  }
  const auto empty = [](const std::string& digit) { return digit.empty(); };
  if (std::any_of(texts_.digits.begin(), texts_.digits.end(), empty) &&
      !std::all_of(texts_.digits.begin(), texts_.digits.end(), empty)) {
    Reject("digits", "", "give all ten digits or none");
  }
}

const std::string& ServerDates::MonthName(int month) const {
  if (month < 1 || month > 12) throw AutomationError(ErrorCode::OutOfRange);
  return names_[static_cast<std::size_t>(month - 1)];
}

// Follows the pattern's order: 5 March 2024 is 3/5/2024 under M/d/yyyy and 05.03.2024 under
// dd.MM.yyyy. The year is filled to four digits, as ParseWritten expects, so the year 100 becomes
// 0100.
std::string ServerDates::Format(Date date) const {
  std::string text;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0) text += form_.separator;
    const Part part = form_.parts[k];
    switch (part.field) {
      case Field::Day:
        AppendPadded(text, date.Day(), part.padded ? 2 : 1);
        break;
      case Field::Month:
        AppendPadded(text, date.Month(), part.padded ? 2 : 1);
        break;
      case Field::Year:
        AppendPadded(text, date.Year(), 4);
        break;
    }
  }
  return text;
}

std::string ServerDates::MonthTitle(int month, int year) const {
  // Called first for its range check, which also covers the index month - 1 further down.
  const std::string& name = MonthName(month);
  std::string title;
  if (title_.empty()) {
    title = name + ' ';
    AppendPadded(title, year, 1);
    return title;
  }
  // The separate year-month names matter just with a title pattern, since the plain form has
  // returned above.
  const std::string& titleName =
      texts_.yearMonthNames[0].empty() ? name : texts_.yearMonthNames[month - 1];
  for (const TitlePiece& piece : title_) {
    switch (piece.kind) {
      case TitlePiece::Kind::Text:
        title += piece.text;
        break;
      case TitlePiece::Kind::MonthName:
        title += titleName;
        break;
      case TitlePiece::Kind::MonthNumber:
        AppendPadded(title, month, 1);
        break;
      case TitlePiece::Kind::PaddedMonthNumber:
        AppendPadded(title, month, 2);
        break;
      case TitlePiece::Kind::Year:
        AppendPadded(title, year, 1);
        break;
    }
  }
  return title;
}

void ServerDates::AlsoRead(const std::vector<std::string>& patterns) {
  // All patterns are read before the list is replaced, so a bad one throws and leaves the earlier
  // list as it was. An empty list switches the exact pass in Parse off.
  std::vector<WrittenForm> forms;
  forms.reserve(patterns.size());
  for (const std::string& pattern : patterns) forms.push_back(ReadPattern(pattern));
  alsoRead_ = std::move(forms);
}

// Only the text the form writes: its separator twice, each field as it pads it.
std::optional<Date> ServerDates::ParseWritten(const WrittenForm& form, std::string_view text) {
  int values[3] = {0, 0, 0};
  std::size_t at = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0) {
      if (at >= text.size() || text[at] != form.separator) return std::nullopt;
      ++at;
    }
    std::size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::string_view digits = text.substr(at, end - at);
    const Part part = form.parts[k];
    // An unpadded field refuses a leading zero and a padded one needs two digits, so "03.05.2024"
    // fits dd.MM.yyyy but not d.M.yyyy.
    const bool fits = part.field == Field::Year ? digits.size() == 4
                      : part.padded             ? digits.size() == 2
                                    : !digits.empty() && digits.size() <= 2 && digits[0] != '0';
    if (!fits) return std::nullopt;
    // Number cannot come back empty here: the text is one to four digits by now.
    values[static_cast<std::size_t>(part.field)] = *Number(digits);
    at = end;
  }
  if (at != text.size()) return std::nullopt;
  return DateIfValid(values[static_cast<std::size_t>(Field::Year)],
                     values[static_cast<std::size_t>(Field::Month)],
                     values[static_cast<std::size_t>(Field::Day)]);
}

std::optional<Date> ServerDates::Parse(std::string_view text) const {
  text = Trim(text);
  // Exact forms go first, the setting's own before the added ones. With M/d/yyyy and dd/MM/yyyy
  // added, "5/4/2024" is 4 May, while "05/04/2024" fits the added form and is 5 April. A text that
  // fits none goes on to the looser reading below.
  if (!alsoRead_.empty()) {
    if (auto date = ParseWritten(form_, text)) return date;
    for (const WrittenForm& form : alsoRead_) {
      if (auto date = ParseWritten(form, text)) return date;
    }
  }
  if (!text.empty() && !IsDigit(text[0])) return ParseEnglish(text);

  std::size_t cut = 0;
  while (cut < text.size() && IsDigit(text[cut])) ++cut;
  if (cut == text.size() || !IsSeparator(text[cut])) return std::nullopt;
  const char separator = text[cut];
  // The second separator has to equal the first, so "5/4.2024" is no date.
  const std::size_t second = text.find(separator, cut + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view a = text.substr(0, cut);
  const std::string_view b = text.substr(cut + 1, second - cut - 1);
  const std::string_view c = text.substr(second + 1);
  if (b.size() > 2) return std::nullopt;

  // Three or more digits in front are a year, followed by month and day whatever order the setting
  // has.
  if (a.size() >= 3) {
    if (c.size() > 2) return std::nullopt;
    const auto year = Number(a), month = Number(b), day = Number(c);
    if (!year || !month || !day) return std::nullopt;
    return DateIfValid(*year, *month, *day);
  }
  const auto first = Number(a), next = Number(b);
  const auto year = Year(c);
  if (!first || !next || !year) return std::nullopt;
  const int month = monthFirst_ ? *first : *next;
  const int day = monthFirst_ ? *next : *first;
  // The setting's order is tried first, then the other one. Under M/d/yyyy there is no month 13,
  // so "13/5/2024" becomes 13 May 2024.
  if (auto date = DateIfValid(*year, month, day)) return date;
  return DateIfValid(*year, day, month);
}

void SetServerDates(ServerDates dates) {
  // Assigns to the one existing object, so a reference from CurrentServerDates stays usable but
  // shows the new setting afterwards.
  Setting() = std::move(dates);
}

const ServerDates& CurrentServerDates() {
  return Setting();
}

MonthNames MonthNamesFromOption(std::string_view option) {
  const std::string_view trimmed = Trim(option);
  if (EqualsIgnoringCase(trimmed, "english")) return EnglishMonthNames();
  if (EqualsIgnoringCase(trimmed, "german")) return GermanMonthNames();
  MonthNames names;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t comma = option.find(',', start);
    // Without another comma the length is npos minus start, which is at least what is left, so
    // substr takes the rest.
    const std::string_view name = Trim(option.substr(start, comma - start));
    // A thirteenth name or an empty one, as after a trailing comma, leaves the loop and ends in
    // the error below.
    if (count == names.size() || name.empty()) break;
    names[count++] = std::string(name);
    if (comma == std::string_view::npos) {
      if (count == names.size()) return names;
      break;
    }
    start = comma + 1;
  }
  Reject("month names", option, "expected english, german or twelve names separated by commas");
}

void ConfigureServerDates(std::string_view pattern, std::string_view monthNames) {
  // Both texts are checked before anything is replaced, so a bad one throws and the old setting
  // stays in force.
  SetServerDates(ServerDates(pattern, MonthNamesFromOption(monthNames)));
}

// Passing an empty function brings back the system clock.
void SetTodaySource(std::function<Date()> source) {
  TodaySource() = std::move(source);
}

Date Today() {
  if (const auto& source = TodaySource()) return source();
  // localtime_r rather than std::localtime: renders of several requests may run at once.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 4 stand for May 2024.
  return Date::FromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace hx
