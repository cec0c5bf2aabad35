// Which configured locale answers an Accept-Language header.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_locales.h"

namespace {

TEST(AcceptLanguage, ChoosesTheBestConfiguredLocale) {
  const std::vector<std::string> tags{"en-US", "de-DE", "fr-FR", "ja-JP", "zh-Hant-TW"};
  const struct {
    const char* header;
    const char* chosen;
  } cases[] = {
      {"de-DE", "de-DE"},
      {"DE-de", "de-DE"},                      // letter case is ignored
      {"fr", "fr-FR"},                         // primary subtag
      {"fr-CA", "fr-FR"},                      // the same, after lookup finds nothing
      {"de-DE-1996", "de-DE"},                 // truncation
      {"zh-Hant-TW-x-private", "zh-Hant-TW"},  // truncation over a single-letter subtag
      {"zh-Hant", "zh-Hant-TW"},               // primary subtag
      {"fr;q=0.5, de;q=0.8", "de-DE"},         // q ordering
      {"ja;q=0.8, fr;q=0.8", "ja-JP"},         // equal q: the header's order
      {"it, fr-CA;q=0.3", "fr-FR"},            // no match for the first range
      {"de;q=0, fr;q=0.1", "fr-FR"},           // q=0 is left out
      {"de;q=0", "en-US"},                     // nothing acceptable: the first
      {"fr-FR;q=0.9, ja-JP;q=0.900, de-DE;q=1", "de-DE"},
      {"en-GB, fr", "en-US"},  // lookup fails, primary subtag finds en-US
      {"*", "en-US"},
      {"*;q=0.9, de;q=0.5", "en-US"},  // "*" before de by q
      {"it, *;q=0.5, de;q=0.4", "en-US"},
      {"", "en-US"},
      {"   ", "en-US"},
      {"de,,fr", "de-DE"},  // empty list elements are allowed
      {"d e", "en-US"},     // malformed
      {"de;q=2", "en-US"},
      {"de;q=0.5555", "en-US"},
      {"de;level=1", "en-US"},
      {"fr, de-;q=0.5", "en-US"},  // one malformed range spoils the header
      {"123", "en-US"},
      {"de-DE-abcdefghi", "en-US"},  // subtag longer than eight
      {"it", "en-US"},               // no match
      {"ja-JP;Q=0.5", "ja-JP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tags[hx::host::MatchAcceptLanguage(c.header, tags)], c.chosen) << c.header;
  }
}

TEST(AcceptLanguage, FindsConfiguredTagsInAnyLetterCase) {
  hx::host::HostLocales locales;
  EXPECT_FALSE(locales.PerRequest());
  locales.Add("en-US", nullptr);
  EXPECT_FALSE(locales.PerRequest());
  locales.Add("de-DE", nullptr);
  EXPECT_TRUE(locales.PerRequest());
  EXPECT_EQ(locales.Find("DE-de"), 1u);
  EXPECT_EQ(locales.Find("de"), std::nullopt);
  EXPECT_EQ(locales.list, "en-US, de-DE");
}

}  // namespace
