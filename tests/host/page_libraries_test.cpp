// Which paths a page library may register: a path a client sends as it stands, so that the
// site's lookup by the path as sent finds it.

#include <gtest/gtest.h>

#include "page_libraries.h"

namespace {

TEST(PageLibraries, PagePathsAreSentAsTheyStand) {
  const struct {
    const char* path;
    bool page;
  } cases[] = {
      {"/", true},
      {"/hello", true},
      {"/cpp/", true},
      {"/cpp/monthview", true},
      {"/a-b_c.d~e/F9", true},
      {"", false},
      {"hello", false},
      {"//", false},
      {"/cpp//form", false},
      {"/./form", false},
      {"/cpp/..", false},
      {"/cpp/../form", false},
      {"/cpp/form?x=1", false},
      {"/cpp/%3Cx%3E", false},
      {"/cpp/<x>", false},
      {"/cpp/a b", false},
      {"/cpp/\xC3\xA9", false},
      {"/cpp\\form", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hx::host::IsPagePath(c.path), c.page) << c.path;
  EXPECT_TRUE(hx::host::IsPagePath("/" + std::string(199, 'a')));
  EXPECT_FALSE(hx::host::IsPagePath("/" + std::string(200, 'a')));
}

}  // namespace
