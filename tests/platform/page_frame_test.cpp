// The frame's binding, output sink and capture mode, through the test control, and its two
// address rules.

#include "hx/frame/page_frame.h"

#include <gtest/gtest.h>

#include "hx/memory_page.h"
#include "test_control.h"

namespace {

using Writes = std::vector<std::string>;

class PageFrame : public ::testing::Test {
 protected:
  PageFrame() {
    page->request->url = "/app/calendar.asp";
    control.Caption("c");
  }

  std::shared_ptr<hx::MemoryContext> page = std::make_shared<hx::MemoryContext>();
  hxtest::TestControl control;
};

TEST_F(PageFrame, ViewSourceReturnsOneRenderEachTime) {
  control.OnStartPage(page);
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  EXPECT_TRUE(page->response->writes.empty());
  control.Show();  // capture mode is off again: one Write per piece
  EXPECT_EQ(page->response->writes, (Writes{"calendar.asp", "[c]", "<100>"}));
}

TEST_F(PageFrame, FailingViewSourceKeepsItsPiecesAndEndsCapture) {
  control.OnStartPage(page);
  control.Pieces(4);
  EXPECT_THROW(control.ViewSource(), hx::AutomationError);
  control.Pieces(0);  // a render that emits nothing leaves the buffer as it was
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  control.Pieces(1);
  control.Show();
  EXPECT_EQ(page->response->writes, (Writes{"calendar.asp"}));
}

TEST_F(PageFrame, RendersNeedTheHostObjects) {
  try {
    control.ViewSource();
    FAIL();
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::ObjectNotSet);
  }
  control.OnStartPage(page);
  control.OnEndPage();
  EXPECT_THROW(control.Show(), hx::AutomationError);
  EXPECT_TRUE(page->response->writes.empty());
}

TEST_F(PageFrame, FailingHostObjectStopsOnStartPage) {
  for (bool failResponse : {true, false}) {
    auto failing = std::make_shared<hx::MemoryContext>();
    (failResponse ? failing->responseFailure : failing->requestFailure) =
        hx::ErrorCode::InvalidArgument;
    hxtest::TestControl fresh;
    try {
      fresh.OnStartPage(failing);
      FAIL();
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), hx::ErrorCode::InvalidArgument);
    }
    EXPECT_EQ(fresh.Width(), 0) << "defaults are not set after the failure";
  }
}

TEST(PageNameFromUrl, TakesTheLastSegment) {
  const std::pair<const char*, const char*> cases[] = {
      {"/app/calendar.asp", "calendar.asp"},
      {"calendar.asp", "calendar.asp"},
      {"/", ""},
      {"/app/", ""},
      {"", ""},
      {"/a/b\\c.asp", "b\\c.asp"},
  };
  for (const auto& [url, page] : cases) EXPECT_EQ(hx::frame::PageNameFromUrl(url), page) << url;
}

TEST(NormaliseImagePath, AppendsOneSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"images", "images/"},     {"images/", "images/"},    {"", ""},
      {"images\\", "images\\/"}, {" images ", " images /"},
  };
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(hx::frame::NormaliseImagePath(given), stored) << given;
  }
}

}  // namespace
