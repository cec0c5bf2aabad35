/*
 * Checks the two encodings that text needs in a link, percent-encoding of a URL component's bytes
 * and escaping of markup characters, each through a table of inputs and expected outputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "hx/escape.h"
#include "hx/frame/markup_writer.h"

namespace {

TEST(LinkText, PercentEncodesAllButUnreservedBytes) {
  // The last input states its length, 3, because a plain literal would end at its leading zero
  // byte and repeat the empty case.
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Az09-._~", "Az09-._~"},
      {"a&b", "a%26b"},
      {"a b", "a%20b"},
      {"#\"'<>", "%23%22%27%3C%3E"},
      {"?=/%+", "%3F%3D%2F%25%2B"},
      {"\xC3\xA9", "%C3%A9"},  // é as UTF-8: every byte, uppercase digits
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(hx::PercentEncodeComponent(c.in), c.out) << c.in;
}

TEST(LinkText, EscapesMarkupCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain key", "plain key"},           {"a&b", "a&amp;b"},     {"<b>", "&lt;b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"}, {"&amp;", "&amp;amp;"}, {"it's #1", "it's #1"},
  };
  for (const auto& c : cases) {
    std::string escaped;
    hx::frame::MarkupWriter(escaped).Escaped(c.in);
    EXPECT_EQ(escaped, c.out) << c.in;
  }
}

}  // namespace
