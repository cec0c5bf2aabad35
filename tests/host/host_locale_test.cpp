// hxhost --locale: one process serves the calendar in its locale; a locale whose short date
// the calendar cannot write stops the start with a message naming it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processes.h"
#include "raw_http.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(HostLocale, ServesTheCalendarInTheLocale) {
  hxtest::HostProcess host(HX_HOST_PROGRAM, {"--locale", "de-DE", "--today", "2026-12-15"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  // The classic markup (a11y=0) first, then the accessible one the demo shows by default.
  const auto plain = hxtest::Exchange(host.Port(), hxtest::Get("/monthview?a11y=0"));
  EXPECT_EQ(plain.status, 200);
  EXPECT_TRUE(Contains(plain.body, ">Dezember 2026</FONT>"));
  EXPECT_TRUE(Contains(plain.body, ">Mon</FONT></TD>"));  // the fixed texts unless asked
  EXPECT_TRUE(Contains(plain.body, "<B>Today:&nbsp;15.12.2026&nbsp;</B>"));

  const auto localized = hxtest::Exchange(
      host.Port(), hxtest::Get("/monthview?labels=1&first=8&MV=01.02.2027&a11y=0"));
  EXPECT_EQ(localized.status, 200);
  EXPECT_TRUE(Contains(localized.body, ">Februar 2027</FONT>"));
  EXPECT_TRUE(Contains(localized.body,
                       "\">Mo.</FONT></TD><TD CLASS=\"mv\" ALIGN=CENTER><FONT "
                       "COLOR=\"#C0C0C0\">Di.</FONT></TD>"));
  EXPECT_TRUE(Contains(localized.body, "<B>Heute:&nbsp;15.12.2026&nbsp;</B>"));
  EXPECT_TRUE(Contains(localized.body, "HREF=\"day?MV=01.02.2027&scheme=0"));

  // The accessible markup names the arrows and weekdays in the locale's words.
  const auto accessible =
      hxtest::Exchange(host.Port(), hxtest::Get("/monthview?labels=1&first=8&MV=01.02.2027"));
  EXPECT_EQ(accessible.status, 200);
  EXPECT_TRUE(Contains(accessible.body,
                       "aria-label=\"N\xC3\xA4"
                       "chsten Monat, M\xC3\xA4rz 2027\""))
      << accessible.body;
  EXPECT_TRUE(Contains(accessible.body, "abbr=\"Montag\"><FONT COLOR=\"#767676\">Mo.</FONT></TH>"));
}

TEST(HostLocale, RefusesALocaleItsCalendarCannotWrite) {
  for (const char* locale : {"ko-KR", "zz-ZZ"}) {
    hxtest::HostProcess host(HX_HOST_PROGRAM, {"--locale", locale});
    EXPECT_EQ(host.Wait(), 1) << locale;
    EXPECT_TRUE(Contains(host.Errors(), std::string("hxhost error: locale ") + locale + ": "))
        << host.Errors();
  }
  // With a short date of the host's own, its names and words serve.
  hxtest::HostProcess korean(HX_HOST_PROGRAM, {"--locale", "ko-KR", "--date-format", "yyyy-MM-dd",
                                               "--today", "2026-12-15"});
  ASSERT_NE(korean.Port(), 0) << korean.Errors();
  const auto reply = hxtest::Exchange(korean.Port(), hxtest::Get("/monthview"));
  EXPECT_TRUE(Contains(reply.body, ">12\xEC\x9B\x94 2026</FONT>")) << reply.body;
}

}  // namespace
