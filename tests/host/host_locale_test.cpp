// hxhost --locale: one process serves the calendar in its locale, or in each request's own from a
// list; a locale whose short date the calendar cannot write stops the start with a message
// naming it.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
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
  const auto plain = hxtest::Exchange(host.Port(), hxtest::Get("/monthview?a11y=0&markup=classic"));
  EXPECT_EQ(plain.status, 200);
  EXPECT_TRUE(Contains(plain.body, ">Dezember 2026</FONT>"));
  EXPECT_TRUE(Contains(plain.body, ">Mon</FONT></TD>"));  // the fixed texts unless asked
  EXPECT_TRUE(Contains(plain.body, "<B>Today:&nbsp;15.12.2026&nbsp;</B>"));
  EXPECT_FALSE(Contains(plain.head, "Vary"));  // one locale: answers as without --locale

  const auto localized = hxtest::Exchange(
      host.Port(), hxtest::Get("/monthview?labels=1&first=8&MV=01.02.2027&a11y=0&markup=classic"));
  EXPECT_EQ(localized.status, 200);
  EXPECT_TRUE(Contains(localized.body, ">Februar 2027</FONT>"));
  EXPECT_TRUE(Contains(localized.body,
                       "\">Mo.</FONT></TD><TD CLASS=\"mv\" ALIGN=CENTER><FONT "
                       "COLOR=\"#C0C0C0\">Di.</FONT></TD>"));
  EXPECT_TRUE(Contains(localized.body, "<B>Heute:&nbsp;15.12.2026&nbsp;</B>"));
  EXPECT_TRUE(Contains(localized.body, "HREF=\"day?MV=01.02.2027&amp;scheme=0"));

  // The accessible markup names the arrows and weekdays in the locale's words.
  const auto accessible = hxtest::Exchange(
      host.Port(), hxtest::Get("/monthview?labels=1&first=8&MV=01.02.2027&markup=classic"));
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
  const auto reply = hxtest::Exchange(korean.Port(), hxtest::Get("/monthview?markup=classic"));
  EXPECT_TRUE(Contains(reply.body, ">2026\xEB\x85\x84 12\xEC\x9B\x94</FONT>")) << reply.body;
}

hxtest::RawReply GetIn(std::uint16_t port, const std::string& target, const std::string& language) {
  return hxtest::Exchange(port, hxtest::Get(target, "Accept-Language: " + language + "\r\n"));
}

// The address of the accessible calendar's next-month arrow.
std::string NextMonthLink(const std::string& body) {
  std::smatch match;
  if (!std::regex_search(
          body, match,
          std::regex(
              R"re(HREF="(monthview\?MV=[^"]*)" aria-label="(Nächsten Monat|Le mois prochain|Next month),)re"))) {
    return "";
  }
  // As a browser reads the attribute: the page's calendar escapes the "&" between parameters.
  return "/" + std::regex_replace(match[1].str(), std::regex("&amp;"), "&");
}

// One request thread answers a German and a French request one after the other, each whole in
// its own language; a link read back stays in its language, and a German link on an English
// request finds its month.
TEST(HostLocale, AnswersEachRequestInItsOwnLanguage) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hx-locales-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string log = (folder / "access.log").string();
  hxtest::HostProcess host(
      HX_HOST_PROGRAM, {"--locale", "en-US,de-DE,fr-FR", "--threads", "1", "--today", "2026-12-05",
                        "--access-log", log, "--metrics-path", "/metrics", "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const std::string page = "/monthview?labels=1&first=8&markup=classic";

  const auto german = GetIn(host.Port(), page, "de-DE");
  EXPECT_EQ(german.status, 200);
  EXPECT_TRUE(Contains(german.head, "\r\nVary: Accept-Language\r\n")) << german.head;
  for (const char* part : {">Dezember 2026</FONT>", "aria-label=\"Letzten Monat, November 2026\"",
                           "aria-label=\"Nächsten Monat, Januar 2027\"",
                           "abbr=\"Montag\"><FONT COLOR=\"#767676\">Mo.</FONT>",
                           "<B>Heute:&nbsp;05.12.2026&nbsp;</B>", "MV=05.01.2027&"}) {
    EXPECT_TRUE(Contains(german.body, part)) << part;
  }

  const auto french = GetIn(host.Port(), page, "fr-CA, en;q=0.5");
  EXPECT_EQ(french.status, 200);
  EXPECT_TRUE(Contains(french.head, "\r\nVary: Accept-Language\r\n")) << french.head;
  for (const char* part : {">décembre 2026</FONT>", "aria-label=\"Le mois dernier, novembre 2026\"",
                           "aria-label=\"Le mois prochain, janvier 2027\"",
                           "abbr=\"lundi\"><FONT COLOR=\"#767676\">lun.</FONT>",
                           "<B>Aujourd’hui:&nbsp;05/12/2026&nbsp;</B>", "MV=05/01/2027&"}) {
    EXPECT_TRUE(Contains(french.body, part)) << part;
  }
  for (const char* german_part : {"Dezember", "Heute", "Mo."}) {
    EXPECT_FALSE(Contains(french.body, german_part)) << german_part;
  }

  // The next-month links read back: the next month, in the same language.
  const std::string germanNext = NextMonthLink(german.body);
  const std::string frenchNext = NextMonthLink(french.body);
  ASSERT_FALSE(germanNext.empty());
  ASSERT_FALSE(frenchNext.empty());
  EXPECT_TRUE(Contains(GetIn(host.Port(), germanNext, "de-DE").body, ">Januar 2027</FONT>"));
  EXPECT_TRUE(Contains(GetIn(host.Port(), frenchNext, "fr").body, ">janvier 2027</FONT>"));
  // Each read on an English request: the German link's 05.01.2027 and the French 05/01/2027
  // both name 5 January, which the English reading alone would take for 1 May.
  const auto english = GetIn(host.Port(), germanNext, "en-US");
  EXPECT_TRUE(Contains(english.body, ">January 2027</FONT>")) << english.body;
  EXPECT_TRUE(Contains(english.body, "MV=2/5/2027&"));
  EXPECT_TRUE(Contains(GetIn(host.Port(), frenchNext, "en").body, ">January 2027</FONT>"));

  // The demo's language switch: a page may choose (Server.Locale) whatever the browser asks.
  const auto chosen = GetIn(host.Port(), page + "&lang=de-DE", "fr");
  EXPECT_TRUE(Contains(chosen.body, ">Dezember 2026</FONT>"));
  EXPECT_TRUE(Contains(chosen.body, "<b class=\"current\">de-DE</b>"));
  // No header, "*" or one that matches nothing: the first of the list.
  EXPECT_TRUE(Contains(hxtest::Exchange(host.Port(), hxtest::Get(page)).body, ">December 2026<"));
  EXPECT_TRUE(Contains(GetIn(host.Port(), page, "it, *;q=0.1").body, ">December 2026<"));
  // Static files do not vary by language (a text file varies by its coding alone).
  const auto style = hxtest::Exchange(host.Port(), hxtest::Get("/style.css"));
  EXPECT_TRUE(Contains(style.head, "\r\nVary: Accept-Encoding\r\n"));
  EXPECT_FALSE(Contains(style.head, "Accept-Language"));

  // The metrics count page answers by configured locale only.
  const auto metrics = hxtest::Exchange(host.Port(), hxtest::Get("/metrics"));
  EXPECT_TRUE(
      Contains(metrics.body, "hxhost_http_page_answers_by_locale_total{locale=\"de-DE\"} 3"))
      << metrics.body;
  EXPECT_TRUE(
      Contains(metrics.body, "hxhost_http_page_answers_by_locale_total{locale=\"fr-FR\"} 2"));
  EXPECT_TRUE(
      Contains(metrics.body, "hxhost_http_page_answers_by_locale_total{locale=\"en-US\"} 4"));

  // The access log's lines end with the answer's locale, "-" for a static file.
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  std::stringstream lines;
  lines << std::ifstream(log).rdbuf();
  const std::string text = lines.str();
  EXPECT_TRUE(Contains(text, "GET " + page + " HTTP/1.1\" 200 ")) << text;
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(first=8&markup=classic HTTP/1.1" 200 \d+ "-" "-" \d+ "de-DE" "[^"]+"\n)")))
      << text;
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(style.css HTTP/1.1" 200 \d+ "-" "-" \d+ "-" "[^"]+"\n)")))
      << text;
  std::filesystem::remove_all(folder);
}

}  // namespace
