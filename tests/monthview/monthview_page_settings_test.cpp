// The date setting a page context offers: each page's calendar formats, names and reads its
// dates with it, and a context offering none gets the process's setting.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;
using hx::Variant;

hx::ServerDates GermanDates() {
  hx::CalendarTexts texts;
  texts.shortWeekdays = {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."};
  texts.previousMonth = "Vorheriger Monat";
  texts.nextMonth = "Folgender Monat";
  return hx::ServerDates("dd.MM.yyyy", hx::GermanMonthNames(), texts);
}

std::shared_ptr<hx::MemoryContext> Page(const std::string& mv) {
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/app/calendar.asp";
  page->request->query = {{"MV", mv}};
  return page;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A context compiled before page settings existed: it derives from ScriptingContext only.
class ContextWithoutSettings : public hx::ScriptingContext {
 public:
  std::shared_ptr<hx::Response> Response() override { return inner->Response(); }
  std::shared_ptr<hx::Request> Request() override { return inner->Request(); }
  std::shared_ptr<hx::MemoryContext> inner;
};

// Today is Wednesday 15 September 1999; the process's setting is the English default.
class CalendarPageSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
    view->AccessibleMarkup(true);
    view->LocalizedLabels(true);
  }
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  std::string Render(std::shared_ptr<hx::ScriptingContext> context) {
    view->OnStartPage(std::move(context));
    const std::string markup = view->ViewSource();
    view->OnEndPage();
    return markup;
  }

  Date MinDateRead(const char* text) {
    view->MinDate(Variant(text));
    const Variant min = view->MinDate();
    return min.Get<Date>() ? *min.Get<Date>() : Date{};
  }

  std::shared_ptr<hx::ASPMonthView> view = std::make_shared<hx::ASPMonthView>();
};

struct Expected {
  const char* title;
  const char* dayLink;
  const char* previousMonth;
  const char* weekday;
};

void ExpectCalendar(const std::string& markup, const Expected& expected) {
  EXPECT_TRUE(Contains(markup, expected.title)) << markup;
  EXPECT_TRUE(Contains(markup, expected.dayLink)) << markup;
  EXPECT_TRUE(Contains(markup, expected.previousMonth)) << markup;
  EXPECT_TRUE(Contains(markup, expected.weekday)) << markup;
}

const Expected kGerman{">Dezember 1999<", R"(HREF="calendar.asp?MV=01.12.1999")",
                       R"(aria-label="Vorheriger Monat, November 1999")", ">Mo.<"};
const Expected kEnglish{">December 1999<", R"(HREF="calendar.asp?MV=12/1/1999")",
                        R"(aria-label="Previous month, November 1999")", ">Mon<"};

// One control on one thread: a German page, an English one, the German one again. Each reads
// its MV and writes its links, month names and words in its own setting.
TEST_F(CalendarPageSettings, EachPageShowsItsOwnDateSetting) {
  auto german = Page("15.12.1999");
  german->dates = std::make_shared<hx::ServerDates>(GermanDates());
  auto english = Page("12/15/1999");
  english->dates = std::make_shared<hx::ServerDates>();
  const std::string first = Render(german);
  ExpectCalendar(first, kGerman);
  EXPECT_FALSE(Contains(first, "December")) << first;
  ExpectCalendar(Render(english), kEnglish);
  EXPECT_EQ(Render(german), first);
  EXPECT_EQ(hx::CurrentServerDates().Pattern(), "M/d/yyyy");
}

// MinDate's text is read with the setting of the page the control is bound to.
TEST_F(CalendarPageSettings, MinDateTextIsReadWithThePageSetting) {
  auto german = Page("");
  german->dates = std::make_shared<hx::ServerDates>(GermanDates());
  view->OnStartPage(german);
  EXPECT_EQ(MinDateRead("10.11.1999"), Date::FromYmd(1999, 11, 10));
  view->OnEndPage();
  view->OnStartPage(Page(""));
  EXPECT_EQ(MinDateRead("10.11.1999"), Date::FromYmd(1999, 10, 11));
}

// A context without settings, and one that leaves them unset, get the process's setting.
TEST_F(CalendarPageSettings, AContextWithoutSettingsGetsTheProcessSetting) {
  hx::SetServerDates(GermanDates());
  auto plain = std::make_shared<ContextWithoutSettings>();
  plain->inner = Page("15.12.1999");
  ExpectCalendar(Render(plain), kGerman);
  ExpectCalendar(Render(Page("15.12.1999")), kGerman);
}

}  // namespace
