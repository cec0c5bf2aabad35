// The control as a page script sees it: created by name from the library file through the
// loader, its interface in slot order, and driven only by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hx/loader.h"
#include "hx/memory_page.h"
#include "hx/server_dates.h"

namespace {

using hx::InvokeKind;
using hx::Variant;

// Fixture for tests that reach the control only through the loader and hx::Invoke. The date
// setting and the today source are set by free functions, outside the fixture, so both SetUp and
// TearDown put them in a known state.
class MonthViewByName : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::SetServerDates(hx::ServerDates());
    // Today is pinned so that the expected texts do not depend on the clock; the
    // "Today:&nbsp;15.09.1999" check below rests on this date.
    hx::SetTodaySource([] { return hx::Date::FromYmd(1999, 9, 15); });
    loader.Load(HX_MONTHVIEW_LIBRARY);
    control = loader.Create("hxmont.aspmonthview");
  }
  // Runs even after a failed test. DrivenByNameWithTheProgramsDateSetting switches to German
  // dates, and without this reset the setting would reach whatever test runs next in the same
  // process.
  void TearDown() override {
    hx::SetServerDates(hx::ServerDates());
    hx::SetTodaySource(nullptr);
  }

  // Stands in for a script statement: member name, kind of access and arguments. Errors are not
  // caught here, so a test that expects one catches hx::AutomationError itself.
  Variant Call(std::string_view name, InvokeKind kind, std::vector<Variant> args = {}) {
    return hx::Invoke(*control, name, kind, args);
  }

  // Members are destroyed in reverse order, so the control is released while the loader that
  // opened its library still exists. Keep this order.
  hx::Loader loader;
  hx::ObjectRef control;
};

TEST_F(MonthViewByName, RegisteredUnderItsIdentifier) {
  // Fatal on purpose: front() on an empty list would be undefined.
  ASSERT_EQ(loader.Classes().size(), 1u);
  const hx::ClassEntry& entry = loader.Classes().front();
  // SetUp created the control with the identifier in lower case, so the lookup ignores case while
  // the entry keeps this spelling.
  EXPECT_STREQ(entry.programmaticId, "HXMONT.ASPMonthView");
  EXPECT_STREQ(entry.typeLibrary, "HXMONT");
  EXPECT_STREQ(entry.helpString, "Halvex MonthView Component");
  const hx::ClassInfo& info = control->Describe();
  EXPECT_EQ(info.name, "ASPMonthView");
  EXPECT_EQ(info.interfaceName, "_ASPMonthView");
  EXPECT_EQ(info.classId, entry.classId);
  EXPECT_EQ(info.interfaceId, entry.interfaceId);
  EXPECT_NE(info.classId, info.interfaceId);
  // The length of a GUID text in braces: 32 hex digits, 4 hyphens and 2 braces.
  EXPECT_EQ(info.classId.size(), 38u);
}

// The whole list is compared, so a missing, extra, renamed or moved member fails. New members
// belong at the end, because a caller bound by slot position would otherwise reach a different
// member.
TEST_F(MonthViewByName, InterfaceInSlotOrder) {
  const char* let = "let";
  const char* get = "get";
  const char* set = "set";
  const char* method = "method";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"RedirectURL", let},
      {"RedirectURL", get},
      {"RedirectTarget", let},
      {"RedirectTarget", get},
      {"Class", let},
      {"Class", get},
      {"Width", let},
      {"Width", get},
      {"TrailingForeColor", let},
      {"TrailingForeColor", get},
      {"TitleForeColor", let},
      {"TitleForeColor", get},
      {"TitleBackColor", let},
      {"TitleBackColor", get},
      {"Tag", let},
      {"Tag", set},
      {"Tag", get},
      {"ShowToday", let},
      {"ShowToday", get},
      {"MonthBackColor", let},
      {"MonthBackColor", get},
      {"Height", let},
      {"Height", get},
      {"OnStartPage", method},
      {"OnEndPage", method},
      {"Show", method},
      {"ViewSource", method},
      {"DHTML", let},
      {"DHTML", get},
      {"QueryString", let},
      // Added members, after the classic ones.
      {"LocalizedLabels", let},
      {"LocalizedLabels", get},
      {"FirstDayOfWeek", let},
      {"FirstDayOfWeek", get},
      {"MinDate", let},
      {"MinDate", get},
      {"MaxDate", let},
      {"MaxDate", get},
      {"AccessibleMarkup", let},
      {"AccessibleMarkup", get},
      {"ReadState", method},
      {"StateQuery", get},
      {"LinkState", get},
      {"StateParameters", get},
      {"StateName", let},
      {"StateName", get},
      {"PageState", set},
      {"PageState", get},
      {"VisibleMonth", let},
      {"VisibleMonth", get},
      {"Days", get},
      {"EncodeTexts", let},
      {"EncodeTexts", get},
      {"Markup", let},
      {"Markup", get},
  };
  std::vector<std::pair<std::string, std::string>> actual;
  for (const hx::MemberInfo& member : control->Describe().members) {
    // Whatever is not Let, Get or Set is listed as a method.
    const char* kind = member.kind == InvokeKind::Let   ? let
                       : member.kind == InvokeKind::Get ? get
                       : member.kind == InvokeKind::Set ? set
                                                        : method;
    actual.emplace_back(member.name, kind);
    EXPECT_EQ(member.hidden, member.name == "OnStartPage" || member.name == "OnEndPage")
        << member.name;
    EXPECT_FALSE(member.isDefault) << member.name;
  }
  EXPECT_EQ(actual, expected);
}

TEST_F(MonthViewByName, PropertiesStoreWhatTheyAreGiven) {
  // Markup characters come back unescaped, and the two spellings of the name reach the same
  // property.
  Call("class", InvokeKind::Let, {Variant("<odd \"class\">")});
  EXPECT_EQ(Call("CLASS", InvokeKind::Get).ToText(), "<odd \"class\">");
  // Numeric text is converted on assignment, and a negative width is kept rather than rejected.
  Call("Width", InvokeKind::Let, {Variant("-5")});
  EXPECT_EQ(Call("Width", InvokeKind::Get).ToInt32(), -5);
  // Off while no page has been started; DrivenByNameWithTheProgramsDateSetting finds it on after
  // OnStartPage.
  EXPECT_FALSE(Call("ShowToday", InvokeKind::Get).ToBool());
  Call("ShowToday", InvokeKind::Let, {Variant(true)});
  EXPECT_TRUE(Call("ShowToday", InvokeKind::Get).ToBool());

  // Script error numbers: 438 for a member that does not support the access, 13 for a type
  // mismatch, 6 for overflow. 3e9 is a valid number but exceeds the 32-bit maximum of 2147483647.
  const struct {
    const char* name;
    InvokeKind kind;
    std::vector<Variant> args;
    std::int32_t number;
  } failures[] = {
      {"QueryString", InvokeKind::Get, {}, 438},  // write only
      {"PageName", InvokeKind::Get, {}, 438},
      {"Width", InvokeKind::Let, {Variant("wide")}, 13},
      {"Height", InvokeKind::Let, {Variant(3e9)}, 6},
      {"Tag", InvokeKind::Set, {Variant(5)}, 13},  // by reference takes an object
  };
  for (const auto& f : failures) {
    try {
      Call(f.name, f.kind, f.args);
      // Reached only when the call returns normally; it records the failure and lets the remaining
      // rows run.
      ADD_FAILURE() << f.name << ": no error";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Number(), f.number) << f.name;
    }
  }
}

// A page may give Markup any whole number: it is stored as given, and anything but hxModern
// writes the classic markup.
TEST_F(MonthViewByName, MarkupTakesAnyWholeNumber) {
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/cal.asp";
  Call("OnStartPage", InvokeKind::Method, {Variant(page)});
  // Baseline taken before Markup is first assigned; the loop compares every later rendering with
  // it.
  const std::string classic = Call("ViewSource", InvokeKind::Method).ToText();
  for (const std::int32_t value : {65535, -1, 2, 0x7fffffff}) {
    Call("Markup", InvokeKind::Let, {Variant(value)});
    EXPECT_EQ(Call("Markup", InvokeKind::Get).ToInt32(), value);
    EXPECT_EQ(Call("ViewSource", InvokeKind::Method).ToText(), classic) << value;
  }
}

TEST_F(MonthViewByName, TagByValueAndByReference) {
  EXPECT_TRUE(Call("Tag", InvokeKind::Get).IsEmpty());
  Call("Tag", InvokeKind::Let, {Variant("note")});
  EXPECT_EQ(Call("Tag", InvokeKind::Get).ToText(), "note");
  Call("Tag", InvokeKind::Let, {Variant(42)});
  EXPECT_EQ(Call("Tag", InvokeKind::Get).ToInt32(), 42);

  // A second control serves merely as an object to refer to.
  const hx::ObjectRef other = loader.Create("HXMONT.ASPMonthView");
  Call("Tag", InvokeKind::Set, {Variant(other)});
  EXPECT_EQ(Call("Tag", InvokeKind::Get).ToObject(), other);
  Call("Tag", InvokeKind::Set, {Variant(hx::ObjectRef())});  // Nothing
  const Variant nothing = Call("Tag", InvokeKind::Get);
  // A null object reference is still an object value, unlike the Empty that Tag starts with.
  EXPECT_TRUE(nothing.IsObject());
  EXPECT_EQ(nothing.ToObject(), nullptr);
}

TEST_F(MonthViewByName, StateNamePrefixesTheMonthParameter) {
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/cal.asp";
  // Two calendars share this request: MV belongs to the unnamed one, c1MV to the one named c1.
  page->SetQuery("MV=1/5/2000&c1MV=3/15/2024");
  Call("OnStartPage", InvokeKind::Method, {Variant(page)});
  EXPECT_EQ(Call("StateQuery", InvokeKind::Get).ToText(), "&MV=1%2F5%2F2000");
  // The new name takes effect without another OnStartPage: the state properties below switch from
  // MV to c1MV at once.
  Call("StateName", InvokeKind::Let, {Variant("c1")});
  EXPECT_EQ(Call("StateParameters", InvokeKind::Get).ToText(), "c1MV");
  EXPECT_EQ(Call("StateQuery", InvokeKind::Get).ToText(), "&c1MV=3%2F15%2F2024");
  EXPECT_EQ(Call("LinkState", InvokeKind::Get).ToText(), "&c1MV=3%2F15%2F2024");
  // The calendar's own parameter leaves the page's text; another calendar's MV stays.
  Call("QueryString", InvokeKind::Let, {Variant("MV=1/5/2000&C1MV=1/1/1999&x=1")});
  // Called after StateName is set, so the month comes from c1MV (March 2024) and not from MV
  // (January 2000).
  Call("ReadState", InvokeKind::Method);
  const std::string body = Call("ViewSource", InvokeKind::Method).ToText();
  EXPECT_NE(body.find(">March 2024</FONT>"), std::string::npos) << body;
  // The calendar's own parameter leads and the page's text follows. Slashes stay plain in these
  // links, whereas StateQuery writes them as %2F.
  EXPECT_NE(body.find("HREF=\"cal.asp?c1MV=3/7/2024&MV=1/5/2000&x=1\"  >7</A>"), std::string::npos)
      << body;
  EXPECT_EQ(body.find("?MV="), std::string::npos);
  // C1MV was removed from the page's text although its case differs from the state name.
  EXPECT_EQ(body.find("1/1/1999"), std::string::npos);

  // Without MV in the request the calendar has no state to carry.
  page->SetQuery("x=2");
  EXPECT_EQ(Call("StateQuery", InvokeKind::Get).ToText(), "");
}

TEST_F(MonthViewByName, DrivenByNameWithTheProgramsDateSetting) {
  // The setting the program made reaches the library the loader opened.
  hx::ConfigureServerDates("dd.MM.yyyy", "german");
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/de/kalender.asp";
  // Day first: 2 January 2000. Read month first it would be 1 February, and the title and the
  // previous month's link below would differ.
  page->SetQuery("MV=02.01.2000");
  Call("OnStartPage", InvokeKind::Method, {Variant(page)});
  EXPECT_TRUE(Call("ShowToday", InvokeKind::Get).ToBool());
  Call("QueryString", InvokeKind::Let, {Variant("x=1")});
  Call("RedirectURL", InvokeKind::Let, {Variant("tag.asp")});

  EXPECT_TRUE(Call("Show", InvokeKind::Method).IsEmpty());
  // Show sends its output in three writes. The count is checked again below to prove that later
  // calls add nothing.
  ASSERT_EQ(page->response->writes.size(), 3u);
  const std::string body = page->response->Body();
  EXPECT_NE(body.find(">Januar 2000</FONT>"), std::string::npos);
  // Day links go to RedirectURL, while the month arrows stay on the page itself, named by the last
  // part of its url.
  EXPECT_NE(body.find("HREF=\"tag.asp?MV=02.01.2000&x=1\"  >2</A>"), std::string::npos);
  EXPECT_NE(body.find("HREF=\"kalender.asp?MV=02.12.1999&x=1\""), std::string::npos);
  EXPECT_NE(body.find("Today:&nbsp;15.09.1999&nbsp;"), std::string::npos);
  EXPECT_EQ(Call("Width", InvokeKind::Get).ToInt32(), 180);

  // ViewSource returns the same markup as Show but leaves the response alone.
  EXPECT_EQ(Call("ViewSource", InvokeKind::Method).ToText(), body);
  EXPECT_EQ(page->response->writes.size(), 3u);

  Call("OnEndPage", InvokeKind::Method);
  try {
    Call("Show", InvokeKind::Method);
    ADD_FAILURE() << "rendered after OnEndPage";
  } catch (const hx::AutomationError& e) {
    // 91 is the script error for an object that is not set: OnEndPage has ended the control's use
    // of the page, and the failed Show must not leave partial output.
    EXPECT_EQ(e.Number(), 91);
  }
  EXPECT_EQ(page->response->writes.size(), 3u);
}

}  // namespace
