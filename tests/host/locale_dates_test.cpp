// --locale: what ICU's CLDR data gives the date setting, in the Gregorian calendar, and the
// locales whose short date the setting cannot write, refused by name.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"
#include "locale_dates.h"

namespace {

using hx::Date;
using hx::host::ServerDatesFor;

TEST(LocaleDates, EachLocaleGivesItsPatternNamesWordsAndWeek) {
  const struct {
    const char* locale;
    const char* pattern;
    const char* december;  // standalone: the title names the month alone
    const char* monday;
    const char* today;
    const char* previousMonth;
    int firstDayOfWeek;  // 1 = Monday .. 7 = Sunday
  } cases[] = {
      {"de-DE", "dd.MM.yyyy", "Dezember", "Mo.", "Heute", "Letzten Monat", 1},
      {"en-US", "M/d/yyyy", "December", "Mon", "Today", "Last month", 7},
      {"en-GB", "dd/MM/yyyy", "December", "Mon", "Today", "Last month", 1},
      {"fr-FR", "dd/MM/yyyy",
       "d\xC3\xA9"
       "cembre",
       "lun.", "Aujourd\xE2\x80\x99hui", "Le mois dernier", 1},
      {"ja-JP", "yyyy/MM/dd", "12\xE6\x9C\x88", "\xE6\x9C\x88", "\xE4\xBB\x8A\xE6\x97\xA5",
       "\xE5\x85\x88\xE6\x9C\x88", 7},
      // Standalone "декабрь", not the genitive "декабря" of a date.
      {"ru-RU", "dd.MM.yyyy", "\xD0\xB4\xD0\xB5\xD0\xBA\xD0\xB0\xD0\xB1\xD1\x80\xD1\x8C",
       "\xD0\xBF\xD0\xBD", "\xD0\xA1\xD0\xB5\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xBD\xD1\x8F",
       "\xD0\x92 \xD0\xBF\xD1\x80\xD0\xBE\xD1\x88\xD0\xBB\xD0\xBE\xD0\xBC "
       "\xD0\xBC\xD0\xB5\xD1\x81\xD1\x8F\xD1\x86\xD0\xB5",
       1},
      // Persian defaults to its own calendar: Gregorian December is "دسامبر" and the week starts
      // on Saturday.
      {"fa-IR", "yyyy/M/d", "\xD8\xAF\xD8\xB3\xD8\xA7\xD9\x85\xD8\xA8\xD8\xB1",
       "\xD8\xAF\xD9\x88\xD8\xB4\xD9\x86\xD8\xA8\xD9\x87",
       "\xD8\xA7\xD9\x85\xD8\xB1\xD9\x88\xD8\xB2",
       "\xD9\x85\xD8\xA7\xD9\x87 \xDA\xAF\xD8\xB0\xD8\xB4\xD8\xAA\xD9\x87", 6},
  };
  for (const auto& c : cases) {
    const hx::ServerDates dates = ServerDatesFor(c.locale, "", "");
    EXPECT_EQ(dates.Pattern(), c.pattern) << c.locale;
    EXPECT_EQ(dates.MonthName(12), c.december) << c.locale;
    EXPECT_EQ(dates.Texts().shortWeekdays[0], c.monday) << c.locale;
    EXPECT_EQ(dates.Texts().today, c.today) << c.locale;
    EXPECT_EQ(dates.Texts().previousMonth, c.previousMonth) << c.locale;
    EXPECT_EQ(dates.Texts().firstDayOfWeek, c.firstDayOfWeek) << c.locale;
    // The calendar reads its own links back.
    for (const Date date : {Date::FromYmd(2026, 12, 31), Date::FromYmd(100, 2, 1)}) {
      EXPECT_EQ(dates.Parse(dates.Format(date)), date) << c.locale << " " << dates.Format(date);
    }
  }
}

TEST(LocaleDates, ThaiInTheGregorianCalendar) {
  // th-TH counts Buddhist years by default; the setting reads its short date with Gregorian
  // months and the weekdays Sunday to Saturday in their places.
  const hx::host::LocaleDates thai = hx::host::ReadLocaleDates("th-TH");
  EXPECT_EQ(thai.pattern, "d/M/yyyy");
  EXPECT_EQ(thai.texts.firstDayOfWeek, 7);
  EXPECT_EQ(thai.texts.weekdays[6],
            "\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\x99\xE0\xB8\xAD\xE0\xB8\xB2"
            "\xE0\xB8\x97\xE0\xB8\xB4\xE0\xB8\x95\xE0\xB8\xA2\xE0\xB9\x8C");
}

TEST(LocaleDates, FullWeekdayNamesMondayFirst) {
  const hx::ServerDates german = ServerDatesFor("de-DE", "", "");
  const hx::WeekdayNames expected{"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                  "Freitag", "Samstag",  "Sonntag"};
  EXPECT_EQ(german.Texts().weekdays, expected);
  EXPECT_EQ(german.Texts().shortWeekdays[6], "So.");
  EXPECT_EQ(german.Texts().nextMonth,
            "N\xC3\xA4"
            "chsten Monat");
}

TEST(LocaleDates, OptionsTakeThePlaceOfTheLocalesParts) {
  const hx::ServerDates iso = ServerDatesFor("de-DE", "yyyy-MM-dd", "english");
  EXPECT_EQ(iso.Pattern(), "yyyy-MM-dd");
  EXPECT_EQ(iso.MonthName(3), "March");
  EXPECT_EQ(iso.Texts().today, "Heute");

  // No locale: the English defaults, exactly the library's own.
  const hx::ServerDates plain = ServerDatesFor("", "", "");
  EXPECT_EQ(plain.Pattern(), hx::ServerDates().Pattern());
  EXPECT_EQ(plain.Names(), hx::ServerDates().Names());
  EXPECT_EQ(plain.Texts(), hx::ServerDates().Texts());
  EXPECT_EQ(ServerDatesFor("", "dd.MM.yyyy", "german").MonthName(3), "M\xC3\xA4rz");
}

std::string Refusal(const std::string& locale, const std::string& format = "") {
  try {
    ServerDatesFor(locale, format, "");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "accepted";
}

TEST(LocaleDates, RefusedLocalesAreNamed) {
  // Short dates the setting cannot write: two-digit years with blanks and a trailing dot
  // (ko-KR "yy. M. d."), blanks after the dots (hu-HU "y. MM. dd."), right-to-left marks in
  // the separators (ar-EG "d‏/M‏/y").
  for (const char* locale : {"ko-KR", "hu-HU", "ar-EG"}) {
    const std::string message = Refusal(locale);
    EXPECT_EQ(message.rfind(std::string("locale ") + locale + ": its short date \"", 0), 0u)
        << message;
    EXPECT_NE(message.find("give --date-format"), std::string::npos) << message;
    // A pattern of the host's own makes them usable, with the rest of their data.
    EXPECT_EQ(Refusal(locale, "yyyy-MM-dd"), "accepted") << locale;
  }
  EXPECT_EQ(Refusal("ko-KR"),
            "locale ko-KR: its short date \"yy. M. d.\" cannot be written as d or dd, M or MM and "
            "yyyy with one \"/\", \".\" or \"-\" between them; give --date-format");

  // ICU would quietly use its root data for these.
  EXPECT_EQ(Refusal("zz-ZZ"), "locale zz-ZZ: no locale data for its language");
  EXPECT_EQ(Refusal("de DE"), "locale de DE: not a language tag such as de-DE or en-US");
  EXPECT_EQ(Refusal("de-DE", "dd.MM.yy").rfind("date setting: ", 0), 0u);
  EXPECT_EQ(Refusal("de_DE"), "accepted");
}

// The title names a month as CLDR's year-month form for the skeleton "yMMMM" does; digits stay
// ASCII in the classic markup (ICU itself writes ar-EG's "يناير ٢٠٢٧" and fa-IR's
// "ژانویهٔ ۲۰۲۷" in the locales' own digits).
TEST(LocaleDates, TitlesFollowTheLocalesYearMonthForm) {
  const struct {
    const char* locale;
    const char* january;
    const char* december;
  } cases[] = {
      {"en-US", "January 2027", "December 2026"},
      {"de-DE", "Januar 2027", "Dezember 2026"},
      {"fr-FR", "janvier 2027", "décembre 2026"},
      {"ja-JP", "2027年1月", "2026年12月"},
      {"ko-KR", "2027년 1월", "2026년 12월"},
      {"ar-EG", "يناير 2027", "ديسمبر 2026"},
      // The format form "ژانویهٔ" of a title, not the standalone "ژانویه" of the month names.
      {"fa-IR", "ژانویهٔ 2027", "دسامبر 2026"},
      {"ru-RU", "январь 2027\u202Fг.", "декабрь 2026\u202Fг."},
  };
  for (const auto& c : cases) {
    const hx::ServerDates dates = ServerDatesFor(c.locale, "yyyy-MM-dd", "");
    EXPECT_EQ(dates.MonthTitle(1, 2027), c.january) << c.locale;
    EXPECT_EQ(dates.MonthTitle(12, 2026), c.december) << c.locale;
  }
  // Month names of the host's own take the title's name too.
  EXPECT_EQ(ServerDatesFor("ko-KR", "yyyy-MM-dd", "english").MonthTitle(1, 2027), "2027년 January");
  EXPECT_EQ(ServerDatesFor("de-DE", "", "english").MonthTitle(3, 2027), "March 2027");
}

// The digits of each locale's default numbering system and its direction, for the modern markup.
TEST(LocaleDates, DigitsAndDirectionFollowTheLocale) {
  using Digits = std::array<std::string, 10>;
  const Digits none{};
  const struct {
    const char* locale;
    Digits digits;
    bool rightToLeft;
  } cases[] = {
      {"ar-EG", {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"}, true},
      {"fa-IR", {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"}, true},
      {"he-IL", none, true},
      {"de-DE", none, false},
      {"en-US", none, false},
  };
  for (const auto& c : cases) {
    const hx::CalendarTexts texts = hx::host::ReadLocaleDates(c.locale).texts;
    EXPECT_EQ(texts.digits, c.digits) << c.locale;
    EXPECT_EQ(texts.rightToLeft, c.rightToLeft) << c.locale;
  }
}

// ar-EG's calendar: the locale's digits and right to left in the modern markup; the classic
// markup keeps ASCII digits and its bytes.
TEST(LocaleDates, ArabicCalendarShowsItsDigitsInTheModernMarkupOnly) {
  hx::SetServerDates(ServerDatesFor("ar-EG", "yyyy-MM-dd", ""));
  hx::SetTodaySource([] { return Date::FromYmd(2027, 1, 12); });
  const auto show = [](hx::hxASPMarkup markup) {
    auto page = std::make_shared<hx::MemoryContext>();
    page->request->url = "/calendar.asp";
    hx::ASPMonthView view;
    view.Markup(markup);
    view.OnStartPage(page);
    return view.ViewSource();
  };
  const std::string modern = show(hx::hxModern);
  const std::string classic = show(hx::hxClassic);
  hx::SetServerDates(hx::ServerDates());
  hx::SetTodaySource(nullptr);
  EXPECT_NE(modern.find("يناير ٢٠٢٧"), std::string::npos);
  EXPECT_NE(modern.find("dir=\"rtl\""), std::string::npos);
  EXPECT_NE(modern.find("href=\"calendar.asp?MV=2027-01-12\""), std::string::npos);
  EXPECT_NE(modern.find("<time datetime=\"2027-01-12\">١٢</time>"), std::string::npos);
  EXPECT_NE(classic.find("يناير 2027"), std::string::npos);
  EXPECT_EQ(classic.find("٢"), std::string::npos);
  EXPECT_EQ(classic.find("rtl"), std::string::npos);
}

TEST(LocaleDates, CalendarWordsReplaceTheLocalesForOneOrEveryLocale) {
  const std::vector<std::string> tags{"de-DE", "fr-FR", "en-US"};
  const struct {
    const char* option;
    const char* tag;
    const char* previous;
    const char* next;
    const char* today;
  } cases[] = {
      {"Back,On", "", "Back", "On", "Today"},
      {"Back,On,Now", "fr-FR", "Back", "On", "Now"},
      {",On", "en-US", "Last month", "On", "Today"},
      {"de-DE:Vorheriger Monat,Nächster Monat;Back,On", "de-DE", "Vorheriger Monat",
       "Nächster Monat", "Heute"},
      {"de-DE:Vorheriger Monat,Nächster Monat;Back,On", "en-US", "Back", "On", "Today"},
      {"DE_de:Vorher,Nachher", "de-DE", "Vorher", "Nachher", "Heute"},
      {"de-DE:Vorher,Nachher", "fr-FR", "Le mois dernier", "Le mois prochain", "Aujourd’hui"},
  };
  for (const auto& c : cases) {
    hx::CalendarTexts texts = hx::host::ReadLocaleDates(*c.tag ? c.tag : "en-US").texts;
    hx::host::ApplyCalendarWords(c.option, c.tag, tags, texts);
    EXPECT_EQ(texts.previousMonth, c.previous) << c.option << " " << c.tag;
    EXPECT_EQ(texts.nextMonth, c.next) << c.option << " " << c.tag;
    EXPECT_EQ(texts.today, c.today) << c.option << " " << c.tag;
  }
  for (const char* bad : {"Back", "a,b,c,d", "it-IT:a,b", "de-DE:a,b;de-DE:c,d", "a,b;c,d"}) {
    hx::CalendarTexts texts;
    EXPECT_THROW(hx::host::ApplyCalendarWords(bad, "de-DE", tags, texts), std::runtime_error)
        << bad;
  }
}

}  // namespace
