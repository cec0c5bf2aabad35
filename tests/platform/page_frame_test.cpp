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
  // Leaves OnStartPage to the tests, since some of them check what happens without it. The address
  // supplies the first piece of a render and the caption the second.
  PageFrame() {
    page->request->url = "/app/calendar.asp";
    control.Caption("c");
  }

  std::shared_ptr<hx::MemoryContext> page = std::make_shared<hx::MemoryContext>();
  hxtest::TestControl control;
};

TEST_F(PageFrame, ViewSourceReturnsOneRenderEachTime) {
  control.OnStartPage(page);
  // In capture mode the three pieces are joined into one string instead of being written to
  // Response.
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  // The same text again, not twice as long: a successful call leaves nothing behind in the buffer.
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  EXPECT_TRUE(page->response->writes.empty());
  control.Show();  // capture mode is off again: one Write per piece
  EXPECT_EQ(page->response->writes, (Writes{"calendar.asp", "[c]", "<100>"}));
}

TEST_F(PageFrame, FailingViewSourceKeepsItsPiecesAndEndsCapture) {
  control.OnStartPage(page);
  // Asking for a fourth piece makes the render throw after its first three have already gone into
  // the capture buffer.
  control.Pieces(4);
  EXPECT_THROW(control.ViewSource(), hx::AutomationError);
  control.Pieces(0);  // a render that emits nothing leaves the buffer as it was
  // This render adds nothing, so the text returned is what the failed render had left in the
  // buffer.
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  control.Pieces(1);
  control.Show();
  // The piece went to Response, so the failed ViewSource did switch capture mode off.
  EXPECT_EQ(page->response->writes, (Writes{"calendar.asp"}));
}

TEST_F(PageFrame, RendersNeedTheHostObjects) {
  try {
    // OnStartPage has not been called, so there is no Request or Response to render with.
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
    // A new control for each round, so its width is still 0 unless OnStartPage gets as far as
    // setting defaults.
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

// A page context that notes which host objects it is asked for, in order.
class RecordingContext : public hx::MemoryContext {
 public:
  std::shared_ptr<hx::Response> Response() override {
    // Noted before the base class is called, so a request that then fails is listed too.
    asked.emplace_back("Response");
    return MemoryContext::Response();
  }
  std::shared_ptr<hx::Request> Request() override {
    asked.emplace_back("Request");
    return MemoryContext::Request();
  }
  std::vector<std::string> asked;
};

TEST_F(PageFrame, OnStartPageAsksForResponseThenRequestAndStopsAtAFailure) {
  const struct {
    bool failResponse;
    bool failRequest;
    // A failing Response ends the list at once, while a failing Request comes second and so leaves
    // both names.
    std::vector<std::string> asked;
  } cases[] = {
      {false, false, {"Response", "Request"}},
      {true, false, {"Response"}},
      {false, true, {"Response", "Request"}},
  };
  for (const auto& c : cases) {
    auto context = std::make_shared<RecordingContext>();
    context->request->url = "/app/page.asp";
    if (c.failResponse) context->responseFailure = hx::ErrorCode::InvalidArgument;
    if (c.failRequest) context->requestFailure = hx::ErrorCode::InvalidArgument;
    hxtest::TestControl fresh;
    const bool failing = c.failResponse || c.failRequest;
    if (failing) {
      EXPECT_THROW(fresh.OnStartPage(context), hx::AutomationError);
    } else {
      fresh.OnStartPage(context);
    }
    EXPECT_EQ(context->asked, c.asked);
    // The default width of 100 is set after both host objects have been obtained, so either
    // failure leaves it at 0.
    EXPECT_EQ(fresh.Width(), failing ? 0 : 100);
    // Without Request a render fails at PageName, before any piece, though Response is held.
    if (c.failRequest) {
      EXPECT_THROW(fresh.Show(), hx::AutomationError);
      EXPECT_TRUE(context->response->writes.empty());
    }
  }
}

TEST(PageNameFromUrl, TakesTheLastSegment) {
  // Only the forward slash separates segments: "/a/b\c.asp" gives "b\c.asp". An address without a
  // slash is returned whole, and one that ends in a slash gives empty text.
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
  // Empty stays empty, since a lone "/" would point at the site root. Nothing is trimmed, and a
  // trailing backslash does not count as a slash, so "images\" still gets one.
  const std::pair<const char*, const char*> cases[] = {
      {"images", "images/"},     {"images/", "images/"},    {"", ""},
      {"images\\", "images\\/"}, {" images ", " images /"},
  };
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(hx::frame::NormaliseImagePath(given), stored) << given;
  }
}

}  // namespace
