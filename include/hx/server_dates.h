#pragma once

/// \file
/// The server's date setting: how the MonthView writes a date as short text, which texts it reads
/// back as dates, and how it names the months. One setting serves the whole process unless a
/// page's context offers its own (PageSettings, hx/page_context.h). A program sets it once at
/// start-up, before any page is served, and renders only read it, so it needs no lock; no library
/// reads it from the locale, a file or the environment.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/variant.h"

namespace hx {

/// The full names of the months, January first.
using MonthNames = std::array<std::string, 12>;

/// "January" .. "December".
HX_API const MonthNames& EnglishMonthNames();
/// "Januar" .. "Dezember".
HX_API const MonthNames& GermanMonthNames();

/// Seven weekday names, Monday first (as the calendar counts: 1 = Monday to 7 = Sunday).
using WeekdayNames = std::array<std::string, 7>;

/// The calendar's words in the server's language beside the month names, English by default. A
/// host fills them from its locale data; the control libraries only read them.
struct CalendarTexts {
  /// The weekday row's names with LocalizedLabels.
  WeekdayNames shortWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  /// The full names, for texts that name a day in words.
  WeekdayNames weekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                        "Friday", "Saturday", "Sunday"};
  /// The today row's label, capitalised for the start of a sentence; the control adds the colon.
  std::string today = "Today";
  /// The word for the month before the shown one.
  std::string previousMonth = "Previous month";
  /// The word for the month after the shown one.
  std::string nextMonth = "Next month";
  /// The locale's first day of the week, 1 = Monday to 7 = Sunday; Monday by default, as the
  /// calendar's own week.
  int firstDayOfWeek = 1;
  /// How the title names a month of a year, as a locale's year-month pattern: "MMMM y",
  /// "y年M月", "y년 MMMM". MMMM is the month's name from yearMonthNames, M and MM its number
  /// (MM with a leading zero), y the year; text in single quotes stands as it is, '' is one
  /// quote, and any other character but an ASCII letter stands as it is. Digits are ASCII.
  /// Empty: the month's name, a blank and the year ("January 2027"), as without a locale.
  std::string yearMonthPattern = {};
  /// The names yearMonthPattern's MMMM writes, January first, in the form a title takes (in
  /// some languages not the standalone form of the setting's month names); empty names: the
  /// setting's month names.
  MonthNames yearMonthNames = {};
  /// The locale's digits 0 to 9, which the modern markup shows in the title, the day numbers
  /// and the month links' names; empty (the default): ASCII digits. Link addresses, MV values
  /// and datetime attributes keep ASCII digits, and the classic markup never uses these.
  std::array<std::string, 10> digits = {};
  /// A right-to-left language: the modern markup writes dir="rtl" on the calendar.
  bool rightToLeft = false;

  /// Equal when every text and the first day are.
  friend bool operator==(const CalendarTexts&, const CalendarTexts&) = default;
};

/// A short-date pattern with its month names and calendar texts: how dates are written, read
/// and named.
class HX_API ServerDates {
 public:
  /// "M/d/yyyy" with English month names.
  ServerDates();

  /// A short-date pattern is the three fields d or dd (day), M or MM (month, the two-letter form
  /// with a leading zero) and yyyy (year) in the order day-month-year, month-day-year or
  /// year-month-day, with one separator, "/", "." or "-", standing between them both times:
  /// "M/d/yyyy", "dd.MM.yyyy", "yyyy-MM-dd". Years always have four digits, since a two-digit
  /// year cannot name every date and the control reads its own link texts back. Throws
  /// AutomationError(InvalidArgument) saying what is wrong with the pattern, the names or the
  /// texts (an empty name or word, a first day of the week outside 1 to 7).
  ServerDates(std::string_view pattern, MonthNames names, CalendarTexts texts = {});

  /// The short-date pattern, as given.
  const std::string& Pattern() const { return pattern_; }
  /// The twelve month names.
  const MonthNames& Names() const { return names_; }
  /// The full name of month 1 to 12.
  const std::string& MonthName(int month) const;
  /// The weekday names, the today label, the month words and the first day of the week.
  const CalendarTexts& Texts() const { return texts_; }

  /// The server date order: true when the date text puts the month before the day (year-first
  /// patterns do too), false when the day comes first, whatever the number of year digits.
  bool IsMonthFirstOrder() const { return monthFirst_; }

  /// The server date text of a date.
  std::string Format(Date date) const;

  /// How the calendar's title names month 1 to 12 of a year: by Texts().yearMonthPattern, or
  /// without one the month's name, a blank and the year ("January 2027", "2027年1月").
  std::string MonthTitle(int month, int year) const;

  /// Short-date patterns (as the constructor takes them) of the host's other settings, whose
  /// written dates Parse reads too, so that a link made in another of the host's languages
  /// finds its month. Throws AutomationError(InvalidArgument) for a pattern the constructor
  /// would refuse. None by default.
  void AlsoRead(const std::vector<std::string>& patterns);

  /// Reads a date, or nothing when the text is none in 1 January 100 to 31 December 9999:
  /// - three numbers separated by "/", "." or "-" (the same one twice). A first number of three
  ///   or four digits is a year, followed by month and day. Otherwise the year comes last and
  ///   the first two numbers are read in the server's order (month, day when IsMonthFirstOrder,
  ///   else day, month); when that reading is no date but the one with day and month exchanged
  ///   is, the exchanged reading counts ("31/12/99" is 31 December 1999 on every server). A year
  ///   of one or two digits means 2000-2029 for 0-29 and 1930-1999 for 30-99. This covers the
  ///   server date text of every pattern.
  /// - the English form "<Month> d, yyyy", the month's full English name in any letter case.
  ///
  /// Blanks around the text are ignored. With patterns given to AlsoRead, a text in exactly the
  /// written form of this setting's pattern is read by it first, then one in exactly the
  /// written form of another pattern (in their order: its separator, its field order, a padded
  /// field with two digits and an unpadded one without a leading zero, four-digit years), and
  /// only then the lenient reading above: "05.01.2027" is 5 January on a M/d/yyyy setting that
  /// also reads dd.MM.yyyy, while "1/2/2027", which both could have written, is read this
  /// setting's way.
  std::optional<Date> Parse(std::string_view text) const;

 private:
  enum class Field : std::uint8_t { Day, Month, Year };
  struct Part {
    Field field;
    bool padded;  // dd, MM; yyyy always has four digits
  };
  // A short-date pattern's fields and separator: how it writes a date.
  struct WrittenForm {
    std::array<Part, 3> parts{};
    char separator = '/';
  };
  // One piece of the year-month title: literal text, or a field.
  struct TitlePiece {
    enum class Kind : std::uint8_t { Text, MonthName, MonthNumber, PaddedMonthNumber, Year };
    Kind kind = Kind::Text;
    std::string text;
  };

  static WrittenForm ReadPattern(std::string_view pattern);
  static std::vector<TitlePiece> ReadTitlePattern(std::string_view pattern);
  static std::optional<Date> ParseWritten(const WrittenForm& form, std::string_view text);

  std::string pattern_;
  WrittenForm form_;
  bool monthFirst_ = true;
  MonthNames names_;
  CalendarTexts texts_;
  std::vector<TitlePiece> title_;  // empty: "<name> <year>"
  std::vector<WrittenForm> alsoRead_;
};

/// Replaces the process-wide setting; call it before any page is served.
HX_API void SetServerDates(ServerDates dates);
/// The process-wide setting every render reads whose page context offers none of its own.
HX_API const ServerDates& CurrentServerDates();

/// The month names an option names: "english" or "german" (ignoring letter case), or twelve
/// names separated by commas, blanks around each ignored. Throws
/// AutomationError(InvalidArgument) for anything else.
HX_API MonthNames MonthNamesFromOption(std::string_view option);

/// A program's start-up options in one call: a short-date pattern (see ServerDates) and a month
/// names option (see MonthNamesFromOption). Throws AutomationError(InvalidArgument) describing
/// what is wrong and then leaves the setting unchanged.
HX_API void ConfigureServerDates(std::string_view pattern, std::string_view monthNames = "english");

/// Where Today() comes from: the source's answer (tests, a demo that shows a fixed day), or the
/// clock again for an empty source. Set it like the date setting, before any page is served.
HX_API void SetTodaySource(std::function<Date()> source);
/// Today's date: the server's local date, or what SetTodaySource's source returns.
HX_API Date Today();

}  // namespace hx
