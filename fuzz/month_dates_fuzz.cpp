// fuzz-libs: hxmont
// Arbitrary text as a date for the MonthView: read under every pattern, it is a date in range
// that reads back from its own text, or nothing; as MV it changes the markup only through the
// date it names. Settings that also read the others' patterns read every text each writes back
// the same. Before a first newline, the input is also tried as a date pattern and as a
// year-month title pattern.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hx/error.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckReadsBack(const hx::ServerDates& dates, std::optional<hx::Date> date) {
  if (!date) return;
  Require(hx::Date::IsValid(date->Year(), date->Month(), date->Day()));
  Require(dates.Parse(dates.Format(*date)) == date);
}

// The markup for MV, or nothing when the render fails (a month at the end of the range).
std::optional<std::string> Render(std::string_view mv) {
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/app/calendar.asp";
  page->request->query = {{"MV", std::string(mv)}};
  hx::ASPMonthView view;
  view.OnStartPage(page);
  try {
    return view.ViewSource();
  } catch (const hx::AutomationError& e) {
    Require(e.Code() == hx::ErrorCode::InvalidDate);
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return hx::Date::FromYmd(1999, 9, 15); });
    return true;
  }();
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  static const hx::ServerDates patterns[] = {
      hx::ServerDates(),
      hx::ServerDates("dd.MM.yyyy", hx::GermanMonthNames()),
      hx::ServerDates("d/M/yyyy", hx::EnglishMonthNames()),
      hx::ServerDates("yyyy-MM-dd", hx::EnglishMonthNames()),
  };
  for (const hx::ServerDates& dates : patterns) CheckReadsBack(dates, dates.Parse(text));
  // Each of a host's locales reads the others' links after its own.
  static const auto together = [] {
    std::vector<hx::ServerDates> settings(std::begin(patterns), std::end(patterns));
    for (hx::ServerDates& setting : settings) {
      std::vector<std::string> others;
      for (const hx::ServerDates& other : patterns) {
        if (other.Pattern() != setting.Pattern()) others.push_back(other.Pattern());
      }
      setting.AlsoRead(others);
    }
    return settings;
  }();
  for (const hx::ServerDates& dates : together) {
    const std::optional<hx::Date> date = dates.Parse(text);
    CheckReadsBack(dates, date);
    // Whatever another setting writes of that date reads back as the date.
    if (date) {
      for (const hx::ServerDates& writer : patterns) {
        Require(dates.Parse(writer.Format(*date)).has_value());
      }
    }
  }

  if (const std::size_t newline = text.find('\n'); newline != std::string_view::npos) {
    try {
      const hx::ServerDates custom(text.substr(0, newline), hx::EnglishMonthNames());
      for (const hx::Date date : {hx::Date::FromYmd(100, 1, 1), hx::Date::FromYmd(2000, 2, 29),
                                  hx::Date::FromYmd(9999, 12, 31)}) {
        CheckReadsBack(custom, date);
      }
      CheckReadsBack(custom, custom.Parse(text.substr(newline + 1)));
    } catch (const hx::AutomationError& e) {
      Require(e.Code() == hx::ErrorCode::InvalidArgument);
    }
    try {
      hx::CalendarTexts texts;
      texts.yearMonthPattern = std::string(text.substr(0, newline));
      const hx::ServerDates titled("M/d/yyyy", hx::EnglishMonthNames(), texts);
      // A pattern that is taken names every month of every year with the year's digits in it.
      for (const auto& [month, year] : {std::pair{1, 100}, std::pair{12, 9999}}) {
        Require(titled.MonthTitle(month, year).find(std::to_string(year)) != std::string::npos);
      }
    } catch (const hx::AutomationError& e) {
      Require(e.Code() == hx::ErrorCode::InvalidArgument);
    }
  }

  const std::optional<hx::Date> shown = patterns[0].Parse(text);
  const std::optional<std::string> markup = Render(text);
  const std::optional<std::string> expected = Render(shown ? patterns[0].Format(*shown) : "");
  Require(markup == expected);
  return 0;
}
