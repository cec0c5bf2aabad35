// The server date setting: patterns, the formatter, the parser and the start-up options.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hx/error.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;
using hx::ServerDates;

// Every test here builds a ServerDates from a pattern, month names and texts, then compares what
// it writes, reads or refuses with a table of expected results. Format and Parse are checked apart
// and then against each other, so a date written under a pattern must read back as the same date.
// A setting that cannot be honoured makes the constructor throw AutomationError with
// InvalidArgument. The current setting and the source of today's date belong to the whole process,
// so the tests that change them put the defaults back before they end.
ServerDates Server(const char* pattern) {
  return ServerDates(pattern, hx::EnglishMonthNames());
}

TEST(ServerDatesPattern, FormatsEveryFieldAndKnowsItsOrder) {
  const struct {
    const char* pattern;
    // A day and a month of one digit that differ show padding and order at once: d/M/yyyy gives
    // 2/1/2000 and MM/dd/yyyy gives 01/02/2000.
    const char* secondOfJanuary;  // 2 January 2000
    const char* lastOfDecember;   // 31 December 1999
    // The year is padded to four digits even where day and month are not, so year 100 under
    // M/d/yyyy is 1/1/0100.
    const char* firstDay;         // 1 January 100
    // Only the places of month and day count, so yyyy-MM-dd is month first although the year
    // leads.
    bool monthFirst;
  } cases[] = {
      {"M/d/yyyy", "1/2/2000", "12/31/1999", "1/1/0100", true},
      {"MM/dd/yyyy", "01/02/2000", "12/31/1999", "01/01/0100", true},
      {"d/M/yyyy", "2/1/2000", "31/12/1999", "1/1/0100", false},
      {"dd/MM/yyyy", "02/01/2000", "31/12/1999", "01/01/0100", false},
      {"dd.MM.yyyy", "02.01.2000", "31.12.1999", "01.01.0100", false},
      {"d.M.yyyy", "2.1.2000", "31.12.1999", "1.1.0100", false},
      {"dd-MM-yyyy", "02-01-2000", "31-12-1999", "01-01-0100", false},
      {"yyyy-MM-dd", "2000-01-02", "1999-12-31", "0100-01-01", true},
      {"yyyy/M/d", "2000/1/2", "1999/12/31", "0100/1/1", true},
  };
  for (const auto& c : cases) {
    const ServerDates dates = Server(c.pattern);
    EXPECT_EQ(dates.Pattern(), c.pattern);
    EXPECT_EQ(dates.Format(Date::FromYmd(2000, 1, 2)), c.secondOfJanuary) << c.pattern;
    EXPECT_EQ(dates.Format(Date::FromYmd(1999, 12, 31)), c.lastOfDecember) << c.pattern;
    EXPECT_EQ(dates.Format(Date::FromYmd(100, 1, 1)), c.firstDay) << c.pattern;
    EXPECT_EQ(dates.IsMonthFirstOrder(), c.monthFirst) << c.pattern;
  }
}

TEST(ServerDatesPattern, DefaultIsMonthFirstWithEnglishNames) {
  const ServerDates dates;
  EXPECT_EQ(dates.Pattern(), "M/d/yyyy");
  EXPECT_EQ(dates.MonthName(1), "January");
  EXPECT_EQ(dates.MonthName(12), "December");
  // The bytes C3 A4 are the UTF-8 form of the umlaut, so the names are compared as UTF-8 text.
  EXPECT_EQ(ServerDates("dd.MM.yyyy", hx::GermanMonthNames()).MonthName(3), "M\xC3\xA4rz");
}

// A two-digit year is refused because it loses the century: 2030 would be written as 30, which
// Parse reads as 1930. Year, day, month is refused too, since Parse takes the numbers after a
// leading year as month and then day.
TEST(ServerDatesPattern, RejectsWhatCannotGiveEveryDateBack) {
  const struct {
    const char* pattern;
    // Only a fragment is matched, so the rest of the sentence can be reworded without touching the
    // table.
    const char* reason;  // part of the description
  } cases[] = {
      {"", "day, a month and a year"},
      {"M/d/yy", "yyyy"},
      {"dd.MM.yy", "yyyy"},
      {"yy-MM-dd", "yyyy"},
      {"d/M-yyyy", "same"},
      {"dd MM yyyy", "separator"},
      {"dd..MM..yyyy", "separator"},
      {"dd.MM.yyyy.", "day, a month and a year"},
      {"/d/M/yyyy", "separated"},
      {"dM/yyyy", "separated"},
      {"ddd/MM/yyyy", "d or dd"},
      {"MMM/d/yyyy", "d or dd"},
      {"d/d/yyyy", "only once"},
      {"yyyy-dd-MM", "order"},
      {"d/yyyy/M", "order"},
      {"x/M/yyyy", "separated"},
  };
  for (const auto& c : cases) {
    try {
      // The object is dropped at once, because the constructor itself must throw and not some
      // later call to Format or Parse.
      Server(c.pattern);
      ADD_FAILURE() << '"' << c.pattern << "\" accepted";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), hx::ErrorCode::InvalidArgument) << c.pattern;
      const std::string what = e.what();
      // The description quotes the pattern as given. For the empty pattern this looks for two
      // quotation marks side by side.
      EXPECT_NE(what.find(std::string("\"") + c.pattern + "\""), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

// Wraps the date in an optional, so that dates and none can stand in the same table columns and be
// compared directly with Parse's result.
std::optional<Date> Ymd(int y, int m, int d) {
  return Date::FromYmd(y, m, d);
}

// When both readings are dates the server's order wins: 1/2/2000 is 2 January month first and 1
// February day first. When only one is a date, both settings agree: 31/12/99 has no month 31, so a
// month-first server exchanges the numbers.
TEST(ServerDatesParse, ReadsNumbersInTheServersOrderAndExchangesWhenOnlyThatIsADate) {
  const ServerDates monthFirst = Server("M/d/yyyy");
  const ServerDates dayFirst = Server("dd.MM.yyyy");
  const std::optional<Date> none;
  const struct {
    // The separator need not be the pattern's own, so 01.02.2000 is read under M/d/yyyy, but both
    // separators must be alike, which rules out 1/2.2000. The number of year digits matters too:
    // 1/1/29 is 2029, while 1/1/0029 means year 29, which lies before the range.
    const char* text;
    std::optional<Date> monthFirst;
    std::optional<Date> dayFirst;
  } cases[] = {
      // The order test's text is 31 December 1999 everywhere.
      {"31/12/99", Ymd(1999, 12, 31), Ymd(1999, 12, 31)},
      {"12/31/99", Ymd(1999, 12, 31), Ymd(1999, 12, 31)},
      {"1/2/2000", Ymd(2000, 1, 2), Ymd(2000, 2, 1)},
      {"01.02.2000", Ymd(2000, 1, 2), Ymd(2000, 2, 1)},
      {"01-02-2000", Ymd(2000, 1, 2), Ymd(2000, 2, 1)},
      {"  1/2/2000\t", Ymd(2000, 1, 2), Ymd(2000, 2, 1)},
      // Two-digit years lie in 1930-2029; one digit counts as two.
      {"1/1/00", Ymd(2000, 1, 1), Ymd(2000, 1, 1)},
      {"1/1/29", Ymd(2029, 1, 1), Ymd(2029, 1, 1)},
      {"1/1/30", Ymd(1930, 1, 1), Ymd(1930, 1, 1)},
      {"1/1/5", Ymd(2005, 1, 1), Ymd(2005, 1, 1)},
      {"1/1/0029", none, none},
      // The range runs from 1 January 100 to 31 December 9999.
      {"1/1/100", Ymd(100, 1, 1), Ymd(100, 1, 1)},
      {"12/31/0099", none, none},
      {"31/12/9999", Ymd(9999, 12, 31), Ymd(9999, 12, 31)},
      {"1/1/10000", none, none},
      {"12/31/099", none, none},
      // A day neither reading has.
      {"29/2/1900", none, none},
      {"2/29/1900", none, none},
      {"2/29/2000", Ymd(2000, 2, 29), Ymd(2000, 2, 29)},
      {"31/4/2000", none, none},
      {"0/1/2000", none, none},
      {"13/13/2000", none, none},
      // A leading year of three or four digits is followed by month and day.
      {"2000-01-02", Ymd(2000, 1, 2), Ymd(2000, 1, 2)},
      {"2000/1/2", Ymd(2000, 1, 2), Ymd(2000, 1, 2)},
      {"2000-13-01", none, none},
      {"2000-1-001", none, none},
      // The English form.
      {"February 29, 2000", Ymd(2000, 2, 29), Ymd(2000, 2, 29)},
      {"february 29,2004", Ymd(2004, 2, 29), Ymd(2004, 2, 29)},
      {"February 29, 1900", none, none},
      {"December 31, 9999", Ymd(9999, 12, 31), Ymd(9999, 12, 31)},
      {"Feb 29, 2000", none, none},
      {"Februar 29, 2000", none, none},
      {"February29, 2000", none, none},
      {"February 29 2000", none, none},
      // Not dates at all.
      {"", none, none},
      {"   ", none, none},
      {"today", none, none},
      {"1/2", none, none},
      {"1/2/", none, none},
      {"1//2000", none, none},
      {"1/2.2000", none, none},
      {"1/2/3/4", none, none},
      {"+1/2/2000", none, none},
      {"1/2/2000x", none, none},
      {"1 /2/2000", none, none},
      {"001/2/2000", none, none},
      {"1/2/99999999999999999999", none, none},
      {"<b>1/2/2000", none, none},
  };
  for (const auto& c : cases) {
    // The text is quoted in the message so that blanks and the empty text can be seen when a case
    // fails.
    EXPECT_EQ(monthFirst.Parse(c.text), c.monthFirst) << '"' << c.text << "\" month first";
    EXPECT_EQ(dayFirst.Parse(c.text), c.dayFirst) << '"' << c.text << "\" day first";
  }
}

// Every date text a server writes reads back as the same date: the control's links rely on it.
TEST(ServerDatesParse, EveryPatternReadsItsOwnTextBack) {
  const char* patterns[] = {"M/d/yyyy",   "MM/dd/yyyy", "d/M/yyyy",   "dd/MM/yyyy",
                            "dd.MM.yyyy", "d.M.yyyy",   "yyyy-MM-dd", "yyyy/M/d"};
  const Date first = Date::FromYmd(100, 1, 1);
  const Date last = Date::FromYmd(9999, 12, 31);
  for (const char* pattern : patterns) {
    const ServerDates dates = Server(pattern);
    // Every day of the years around 2000 and of the range's ends, and a sample in between.
    auto check = [&](Date date) {
      // ASSERT_EQ leaves only this lambda, so the loops go on and a broken pattern reports each
      // date that fails.
      ASSERT_EQ(dates.Parse(dates.Format(date)), date) << pattern << " " << dates.Format(date);
    };
    // These two years include 29 February 2000, so the leap day goes through every pattern.
    for (std::int32_t s = Date::FromYmd(1999, 1, 1).serial; s <= Date::FromYmd(2001, 1, 1).serial;
         ++s) {
      check(Date{s});
    }
    // 400 days are more than a year, so each day and month is written with a year that starts with
    // a zero, such as 0100.
    for (std::int32_t s = first.serial; s <= first.serial + 400; ++s) check(Date{s});
    for (std::int32_t s = last.serial - 400; s <= last.serial; ++s) check(Date{s});
    // A step of 97 days takes roughly 37,000 samples from the whole range, where checking every
    // day would need about 3.6 million for each pattern.
    for (std::int32_t s = first.serial; s <= last.serial; s += 97) check(Date{s});
    check(Date::FromYmd(2030, 1, 15));  // beyond a two-digit year's window
  }
}

// The option is either a known word, with letter case and outer blanks ignored, or a list of
// exactly twelve names.
TEST(ServerDatesOptions, MonthNamesByChoiceOrList) {
  EXPECT_EQ(hx::MonthNamesFromOption("english"), hx::EnglishMonthNames());
  EXPECT_EQ(hx::MonthNamesFromOption(" GERMAN "), hx::GermanMonthNames());
  const hx::MonthNames listed =
      hx::MonthNamesFromOption("jan, feb, mar, apr, may, jun, jul, aug, sep, oct, nov ,dec");
  EXPECT_EQ(listed[0], "jan");
  // The blank before the comma in "nov ,dec" is dropped as well, so names are trimmed on both
  // sides.
  EXPECT_EQ(listed[10], "nov");
  EXPECT_EQ(listed[11], "dec");

  // Besides the empty text and an unknown word, these lists have eleven names, thirteen names, an
  // empty sixth name, and a last comma that opens an empty thirteenth.
  for (const char* bad : {"", "french", "a,b,c,d,e,f,g,h,i,j,k", "a,b,c,d,e,f,g,h,i,j,k,l,m",
                          "a,b,c,d,e,,g,h,i,j,k,l", "a,b,c,d,e,f,g,h,i,j,k,l,"}) {
    try {
      hx::MonthNamesFromOption(bad);
      ADD_FAILURE() << '"' << bad << "\" accepted";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), hx::ErrorCode::InvalidArgument) << bad;
    }
  }
}

// A refused call must change nothing, so that a wrong start-up option cannot leave a setting that
// is half old and half new.
TEST(ServerDatesOptions, ConfigureSetsTheProcessWideSettingOrLeavesIt) {
  hx::ConfigureServerDates("dd.MM.yyyy", "german");
  EXPECT_EQ(hx::CurrentServerDates().Format(Date::FromYmd(2000, 3, 2)), "02.03.2000");
  EXPECT_EQ(hx::CurrentServerDates().MonthName(12), "Dezember");

  EXPECT_THROW(hx::ConfigureServerDates("dd.MM.yy"), hx::AutomationError);
  // The pattern is good here and only the names are wrong, so this fails if the pattern is stored
  // before the names have been checked.
  EXPECT_THROW(hx::ConfigureServerDates("d/M/yyyy", "klingon"), hx::AutomationError);
  EXPECT_EQ(hx::CurrentServerDates().Pattern(), "dd.MM.yyyy");

  // Puts the default back, because tests that run later in the same process would otherwise see
  // the German setting.
  hx::SetServerDates(ServerDates());
  EXPECT_EQ(hx::CurrentServerDates().Format(Date::FromYmd(2000, 3, 2)), "3/2/2000");
}

TEST(ServerDatesToday, InjectedSourceAndTheClock) {
  hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
  EXPECT_EQ(hx::Today(), Date::FromYmd(1999, 9, 15));
  // A null source brings the clock back, which also keeps the fixed day from reaching later tests.
  hx::SetTodaySource(nullptr);
  const Date clock = hx::Today();
  // The real day is not known to the test, so only a plausible range of years can be checked.
  EXPECT_GE(clock.Year(), 2000);
  EXPECT_LE(clock.Year(), 9999);
}

TEST(ServerDatesTexts, EnglishByDefaultAndEveryWordRequired) {
  const hx::CalendarTexts texts = ServerDates().Texts();
  EXPECT_EQ(texts.shortWeekdays.front(), "Mon");
  // The weekday lists start on Monday whatever firstDayOfWeek says. That field counts from 1 for
  // Monday to 7 for Sunday.
  EXPECT_EQ(texts.shortWeekdays.back(), "Sun");
  EXPECT_EQ(texts.weekdays[2], "Wednesday");
  EXPECT_EQ(texts.today, "Today");
  EXPECT_EQ(texts.previousMonth, "Previous month");
  EXPECT_EQ(texts.nextMonth, "Next month");
  EXPECT_EQ(texts.firstDayOfWeek, 1);

  hx::CalendarTexts sunday;
  sunday.firstDayOfWeek = 7;
  EXPECT_EQ(ServerDates("M/d/yyyy", hx::EnglishMonthNames(), sunday).Texts(), sunday);

  // Spoils one field of otherwise default texts and tells whether the constructor refuses them
  // with InvalidArgument. Each call starts from new texts, so a refusal can only come from that
  // one field. The parameter is a plain function pointer, so the lambdas passed in cannot capture
  // anything.
  const auto refused = [](void (*spoil)(hx::CalendarTexts&)) {
    hx::CalendarTexts texts;
    spoil(texts);
    try {
      ServerDates("M/d/yyyy", hx::EnglishMonthNames(), texts);
      return false;
    } catch (const hx::AutomationError& e) {
      return e.Code() == hx::ErrorCode::InvalidArgument;
    }
  };
  EXPECT_TRUE(refused([](hx::CalendarTexts& t) { t.shortWeekdays[6].clear(); }));
  EXPECT_TRUE(refused([](hx::CalendarTexts& t) { t.weekdays[0].clear(); }));
  EXPECT_TRUE(refused([](hx::CalendarTexts& t) { t.today.clear(); }));
  EXPECT_TRUE(refused([](hx::CalendarTexts& t) { t.nextMonth.clear(); }));
  // 0 and 8 are the nearest values outside the range 1 to 7.
  EXPECT_TRUE(refused([](hx::CalendarTexts& t) { t.firstDayOfWeek = 0; }));
  EXPECT_TRUE(refused([](hx::CalendarTexts& t) { t.firstDayOfWeek = 8; }));
}

// A setting with a year-month pattern names a month as the pattern says; without one, as
// "<name> <year>".
TEST(ServerDatesTitle, FollowsTheYearMonthPattern) {
  const struct {
    // MMMM stands for the month's name, M and MM for its number without and with a leading zero,
    // and y for the year. Text in single quotes is copied, and a doubled quote gives one quote
    // inside or outside such text: 'it''s' MMMM y becomes it's June 2027.
    const char* pattern;  // "" for none
    int month, year;
    // Titles leave the year unpadded, so year 100 is "December 100" where Format would write 0100.
    const char* title;
  } cases[] = {
      {"", 1, 2027, "January 2027"},
      {"", 12, 100, "December 100"},
      {"MMMM y", 3, 2027, "March 2027"},
      {"y年M月", 1, 2027, "2027年1月"},
      {"y. MM.", 2, 2027, "2027. 02."},
      {"y 'm'. MMMM", 7, 2027, "2027 m. July"},
      {"MMMM 'de' y", 4, 2027, "April de 2027"},
      {"MMMM ''y", 5, 2027, "May '2027"},
      {"'it''s' MMMM y", 6, 2027, "it's June 2027"},
  };
  for (const auto& c : cases) {
    hx::CalendarTexts texts;
    texts.yearMonthPattern = c.pattern;
    const ServerDates dates("M/d/yyyy", hx::EnglishMonthNames(), texts);
    EXPECT_EQ(dates.MonthTitle(c.month, c.year), c.title) << c.pattern;
  }
  // The title's own names (a format form) take the place of the month names there only.
  hx::CalendarTexts persian;
  persian.yearMonthPattern = "MMMM y";
  // German names differ from the English ones passed to the constructor, so the two checks below
  // show which list each method uses.
  persian.yearMonthNames = hx::GermanMonthNames();
  const ServerDates dates("M/d/yyyy", hx::EnglishMonthNames(), persian);
  EXPECT_EQ(dates.MonthTitle(3, 2027), "M\xC3\xA4rz 2027");
  EXPECT_EQ(dates.MonthName(3), "March");
}

TEST(ServerDatesTitle, RefusesPatternsItCannotWrite) {
  // Refused are a short month name, a two-digit year, a letter with no meaning here, a missing
  // year, a missing month, a quote left open and a day field.
  for (const char* pattern : {"MMM y", "MMMM yy", "G y MMMM", "MMMM", "y", "'MMMM y", "MMMM d y"}) {
    hx::CalendarTexts texts;
    texts.yearMonthPattern = pattern;
    EXPECT_THROW(ServerDates("M/d/yyyy", hx::EnglishMonthNames(), texts), hx::AutomationError)
        << pattern;
  }
  // The title's own names are given for all twelve months or for none. With one filled, eleven
  // months would have no name to show.
  hx::CalendarTexts partial;
  partial.yearMonthPattern = "MMMM y";
  partial.yearMonthNames[0] = "Januar";
  EXPECT_THROW(ServerDates("M/d/yyyy", hx::EnglishMonthNames(), partial), hx::AutomationError);
}

// A setting that also reads other settings' patterns takes a text in exactly its own form first,
// then one in exactly another's, then reads it leniently as before.
TEST(ServerDatesAlsoRead, ReadsTheOtherSettingsLinksAfterItsOwn) {
  ServerDates english = Server("M/d/yyyy");
  english.AlsoRead({"dd.MM.yyyy", "dd/MM/yyyy", "yyyy-MM-dd"});
  const struct {
    const char* text;
    Date date;
  } cases[] = {
      {"05.01.2027", Date::FromYmd(2027, 1, 5)},    // German: no other reading writes it
      {"05/01/2027", Date::FromYmd(2027, 1, 5)},    // French: M/d/yyyy writes no leading zero
      {"12/01/2027", Date::FromYmd(2027, 1, 12)},   // the same
      {"1/2/2027", Date::FromYmd(2027, 1, 2)},      // both could have written it: its own way
      {"12/11/2027", Date::FromYmd(2027, 12, 11)},  // the same
      {"2027-02-03", Date::FromYmd(2027, 2, 3)},
      {" 5.1.2027 ", Date::FromYmd(2027, 5, 1)},  // no setting's form: read as before
      {"31/12/99", Date::FromYmd(1999, 12, 31)},  // the same
      {"March 4, 2027", Date::FromYmd(2027, 3, 4)},
  };
  // For 12/01/2027 the setting's own form would be 12/1/2027, so the text passes to dd/MM/yyyy and
  // is 12 January. 12/11/2027 is exactly what M/d/yyyy writes, so it stays 11 December.
  for (const auto& c : cases) EXPECT_EQ(english.Parse(c.text), c.date) << c.text;
  // No reading helps here: February has no day 31 and there is no month 31.
  EXPECT_EQ(english.Parse("31.02.2027"), std::nullopt);

  // The other way round: a German setting reads an English link, and its own first.
  ServerDates german = Server("dd.MM.yyyy");
  german.AlsoRead({"M/d/yyyy"});
  EXPECT_EQ(german.Parse("1/5/2027"), Date::FromYmd(2027, 1, 5));
  EXPECT_EQ(german.Parse("01.05.2027"), Date::FromYmd(2027, 5, 1));
  // Without AlsoRead the same text gets the lenient day-first reading, 1 May, so the 5 January
  // above comes from the added pattern alone.
  EXPECT_EQ(Server("dd.MM.yyyy").Parse("1/5/2027"), Date::FromYmd(2027, 5, 1));
  // Added patterns must pass the same kind of check as the setting's own, so a two-digit year is
  // refused here too.
  EXPECT_THROW(german.AlsoRead({"yy/M/d"}), hx::AutomationError);
}

}  // namespace
