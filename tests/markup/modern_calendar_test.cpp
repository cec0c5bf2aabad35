// The MonthView's modern markup read back as HTML5: the caption and its named month links, the
// weekday head, each day a time element in its link with its hooks, the page's days, the month
// shown without a request, the state name, a right-to-left setting with its own digits.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "html_check.h"
#include "hx/error.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

using hx::Date;
using hx::Variant;
using markuptest::Checked;
using markuptest::Element;

// Today is Wednesday 15 September 1999, the page /app/calendar.asp.
class ModernCalendar : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource([] { return Date::FromYmd(1999, 9, 15); });
    page->request->url = "/app/calendar.asp";
    view->Markup(hx::hxModern);
  }
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  std::string Show(std::vector<std::pair<std::string, std::string>> query = {}) {
    page->request->query = std::move(query);
    view->OnStartPage(page);
    return view->ViewSource();
  }

  // The day cells of the shown month and its neighbours, by their datetime.
  static const Element* Cell(const markuptest::Document& document, const std::string& date) {
    for (const Element* time : document.root.All("time")) {
      if (time->Attribute("datetime") == date && time->parent->name != "p") {
        return time->parent->name == "a" ? time->parent->parent : time->parent;
      }
    }
    return nullptr;
  }

  // The caption's title.
  static std::string Title(const markuptest::Document& document) {
    for (const Element* span : document.root.All("span")) {
      if (span->HasClass("hx-title")) return span->text;
    }
    return "(none)";
  }

  std::shared_ptr<hx::MemoryContext> page = std::make_shared<hx::MemoryContext>();
  std::shared_ptr<hx::ASPMonthView> view = std::make_shared<hx::ASPMonthView>();
};

TEST_F(ModernCalendar, CaptionWeekdaysAndDays) {
  const auto document = Checked(Show());
  const Element& wrapper = *document.root.children.front();
  EXPECT_TRUE(wrapper.HasClass("hx-month"));
  EXPECT_FALSE(wrapper.Has("dir"));
  EXPECT_FALSE(wrapper.Has("style"));  // nothing set: the theme's colours and width

  const Element& caption = *wrapper.All("caption")[0];
  EXPECT_EQ(Title(document), "September 1999");
  const auto months = caption.All("a");
  ASSERT_EQ(months.size(), 2U);
  EXPECT_EQ(months[0]->Attribute("href"), "calendar.asp?MV=8/15/1999");
  EXPECT_EQ(months[0]->All("span")[1]->text, "Previous month, August 1999");
  EXPECT_EQ(months[1]->All("span")[1]->text, "Next month, October 1999");
  // A text browser reads the caption as text: the links and the title stand apart by a blank.
  const std::string markup = Show();
  EXPECT_NE(markup.find("</a> <span class=\"hx-title\">"), std::string::npos) << markup;
  EXPECT_NE(markup.find("</span> <a class=\"hx-next\""), std::string::npos) << markup;

  const auto weekdays = wrapper.All("th");
  ASSERT_EQ(weekdays.size(), 7U);
  EXPECT_EQ(weekdays[0]->text, "Mon");
  EXPECT_EQ(weekdays[0]->Attribute("abbr"), "Monday");
  EXPECT_EQ(weekdays[6]->Attribute("abbr"), "Sunday");

  // September 1999 starts on a Wednesday: two August days lead, three October days close.
  EXPECT_EQ(wrapper.All("td").size(), 35U);
  const Element* august30 = Cell(document, "1999-08-30");
  ASSERT_NE(august30, nullptr);
  EXPECT_TRUE(august30->HasClass("hx-trailing"));
  EXPECT_EQ(august30->All("a")[0]->Attribute("href"), "calendar.asp?MV=8/30/1999");
  const Element* today = Cell(document, "1999-09-15");
  ASSERT_NE(today, nullptr);
  EXPECT_TRUE(today->HasClass("hx-today"));
  EXPECT_EQ(today->Attribute("aria-current"), "date");
  EXPECT_EQ(today->text, "15");
  EXPECT_EQ(Cell(document, "1999-09-14")->Attribute("class"), "");
  EXPECT_TRUE(Cell(document, "1999-10-03")->HasClass("hx-trailing"));

  const Element& line = *wrapper.All("p")[0];
  EXPECT_EQ(line.text, "Today: 9/15/1999");
  EXPECT_EQ(line.All("time")[0]->Attribute("datetime"), "1999-09-15");
}

TEST_F(ModernCalendar, DaysVisibleMonthStateNameAndRange) {
  view->StateName("A");
  view->VisibleMonth(Variant(Date::FromYmd(2027, 3, 10)));
  view->MinDate(Variant(Date::FromYmd(2027, 3, 5)));
  const auto day = view->Days()->Add(Variant(Date::FromYmd(2027, 3, 20)));
  day->URL("event.asp?id=<7>");
  day->Class("event");
  day->ToolTipText("Spring & more");
  day->Marked(true);
  const auto document = Checked(Show());
  EXPECT_EQ(Title(document), "March 2027");
  // MinDate 5 March: no month link back, the days before it without links.
  EXPECT_EQ(document.root.All("caption")[0]->All("a").size(), 1U);
  const Element* fourth = Cell(document, "2027-03-04");
  EXPECT_TRUE(fourth->HasClass("hx-out"));
  EXPECT_TRUE(fourth->All("a").empty());
  EXPECT_EQ(Cell(document, "2027-03-05")->All("a")[0]->Attribute("href"),
            "calendar.asp?AMV=3/5/2027");
  const Element* chosen = Cell(document, "2027-03-20");
  EXPECT_TRUE(chosen->HasClass("hx-marked"));
  const Element& link = *chosen->All("a")[0];
  EXPECT_EQ(link.Attribute("href"), "event.asp?id=&lt;7&gt;");
  EXPECT_EQ(link.Attribute("class"), "event");
  EXPECT_EQ(link.Attribute("title"), "Spring &amp; more");

  // The request's month wins over VisibleMonth.
  const auto requested = Checked(Show({{"AMV", "4/1/2027"}}));
  EXPECT_EQ(Title(requested), "April 2027");
}

// A shown day's link carries the target, the query string and DHTML; a neighbouring day's link
// the query string alone, to this page.
TEST_F(ModernCalendar, DayLinksWithTargetQueryStringAndDhtml) {
  view->RedirectURL("day.asp");
  view->RedirectTarget("_top");
  view->QueryString("lang=en&MV=1/1/2000");
  view->DHTML("onclick=\"go()\"");
  const std::string markup = Show();
  for (const char* cell :
       {"<td><a TARGET=\"_top\" href=\"day.asp?MV=9/14/1999&amp;lang=en\" onclick=\"go()\">"
        "<time datetime=\"1999-09-14\">14</time></a></td>",
        "<td class=\"hx-trailing\"><a href=\"calendar.asp?MV=10/1/1999&amp;lang=en\">"
        "<time datetime=\"1999-10-01\">1</time></a></td>"}) {
    EXPECT_NE(markup.find(cell), std::string::npos) << cell << "\n" << markup;
  }
}

TEST_F(ModernCalendar, CustomPropertiesOnlyForCssValues) {
  view->TitleBackColor("navy");
  view->TitleForeColor("red; background:url(x)");
  view->TrailingForeColor("#12345");
  view->MonthBackColor("expression(alert(1))");
  view->Width(220);
  const auto document = Checked(Show());
  EXPECT_EQ(document.root.children.front()->Attribute("style"),
            "--hx-title-back: navy; --hx-width: 220px");
  EXPECT_EQ(view->TitleForeColor(), "red; background:url(x)");
}

// Arabic as spoken in Egypt: right to left, with the Arabic-Indic digits.
hx::ServerDates ArabicDates() {
  hx::CalendarTexts texts;
  texts.digits = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
  texts.rightToLeft = true;
  texts.previousMonth = "الشهر الماضي";
  texts.nextMonth = "الشهر القادم";
  return hx::ServerDates("d/M/yyyy", hx::EnglishMonthNames(), texts);
}

TEST_F(ModernCalendar, RightToLeftWithTheLocaleDigits) {
  hx::SetServerDates(ArabicDates());
  view->VisibleMonth(Variant(Date::FromYmd(2027, 1, 12)));
  const std::string modern = Show();
  const auto document = Checked(modern);
  const Element& wrapper = *document.root.children.front();
  EXPECT_EQ(wrapper.Attribute("dir"), "rtl");
  const Element& caption = *wrapper.All("caption")[0];
  EXPECT_EQ(Title(document), "January ٢٠٢٧");
  EXPECT_EQ(caption.All("a")[0]->All("span")[1]->text, "الشهر الماضي, December ٢٠٢٦");
  // Addresses and datetime values keep ASCII digits; the day numbers are the locale's.
  EXPECT_EQ(caption.All("a")[0]->Attribute("href"), "calendar.asp?MV=12/12/2026");
  const Element* twelfth = Cell(document, "2027-01-12");
  ASSERT_NE(twelfth, nullptr);
  EXPECT_EQ(twelfth->text, "١٢");
  EXPECT_EQ(twelfth->All("a")[0]->Attribute("href"), "calendar.asp?MV=12/1/2027");

  view->Markup(hx::hxClassic);
  const std::string classic = Show();
  EXPECT_NE(classic.find("January 2027"), std::string::npos);
  EXPECT_EQ(classic.find("٢"), std::string::npos);
  EXPECT_EQ(classic.find("rtl"), std::string::npos);
}

TEST_F(ModernCalendar, DigitsAreAllOrNone) {
  hx::CalendarTexts texts;
  texts.digits[0] = "٠";
  EXPECT_THROW(hx::ServerDates("M/d/yyyy", hx::EnglishMonthNames(), texts), hx::AutomationError);
}

}  // namespace
