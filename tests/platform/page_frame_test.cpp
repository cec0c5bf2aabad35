// The frame's binding, output sink and capture mode, through the test control, and its two
// address rules.

#include "hx/frame/page_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "hx/memory_page.h"
#include "test_control.h"

namespace {

using Writes = std::vector<std::string>;

// Checks how a control's render reaches its destination. The test control emits three pieces, the
// page name, the caption in brackets and the width: Show sends each to Response as one write,
// while ViewSource gathers them in a buffer and returns a copy. Both need the host objects that
// OnStartPage takes from the page context and OnEndPage gives up. A context may also be a
// CaptureBudget, which is asked before a capture grows and may refuse. After each failure the
// tests call Show again to prove that capture mode has ended.
class PageFrame : public ::testing::Test {
 protected:
  // Prepares the page without binding it, because some tests need a control that has not yet seen
  // OnStartPage.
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
  // The second call must give one render again and not the first one with another behind it.
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  EXPECT_TRUE(page->response->writes.empty());
  control.Show();  // capture mode is off again: one Write per piece
  EXPECT_EQ(page->response->writes, (Writes{"calendar.asp", "[c]", "<100>"}));
}

// The buffer is cleared only when a new render emits something. The failed render leaves its three
// pieces behind, and the empty render that follows returns them.
TEST_F(PageFrame, FailingViewSourceKeepsItsPiecesAndEndsCapture) {
  control.OnStartPage(page);
  control.Pieces(4);
  EXPECT_THROW(control.ViewSource(), hx::AutomationError);
  control.Pieces(0);  // a render that emits nothing leaves the buffer as it was
  EXPECT_EQ(control.ViewSource(), "calendar.asp[c]<100>");
  control.Pieces(1);
  control.Show();
  // A single write to Response shows that the failed ViewSource did not leave the control
  // capturing.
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
  // The page object is still alive here, so the empty list shows that Show failed before it wrote
  // anything.
  EXPECT_TRUE(page->response->writes.empty());
}

TEST_F(PageFrame, FailingHostObjectStopsOnStartPage) {
  for (bool failResponse : {true, false}) {
    auto failing = std::make_shared<hx::MemoryContext>();
    (failResponse ? failing->responseFailure : failing->requestFailure) =
        hx::ErrorCode::InvalidArgument;
    // A new control starts with width 0, so a width still at 0 proves that OnStartPage stopped
    // before it set the default of 100.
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
    // Noted before the base class is called, so a request that fails is recorded too.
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
    // When Response fails, Request is not asked for at all.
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
    EXPECT_EQ(fresh.Width(), failing ? 0 : 100);
    // Without Request a render fails at PageName, before any piece, though Response is held.
    if (c.failRequest) {
      EXPECT_THROW(fresh.Show(), hx::AutomationError);
      EXPECT_TRUE(context->response->writes.empty());
    }
  }
}

// A page context with a capture budget: what it holds for the controls, each request, and when
// it refuses: past a limit, or at one request whatever its size (as a host whose page ran out of
// time answers).
class BudgetContext : public hx::MemoryContext, public hx::CaptureBudget {
 public:
  // Records every request, refused ones included, and charges only those it grants. The request is
  // added to the list before the comparison, so refuseAt counts from 1, and 0 can never match.
  bool Reserve(std::size_t bytes) override {
    asked.push_back(bytes);
    if (asked.size() == refuseAt || held + static_cast<std::int64_t>(bytes) > limit) return false;
    held += static_cast<std::int64_t>(bytes);
    return true;
  }
  void Release(std::size_t bytes) noexcept override { held -= static_cast<std::int64_t>(bytes); }

  std::int64_t limit = std::numeric_limits<std::int64_t>::max();
  std::size_t refuseAt = 0;  // 1 for the first request; 0 for none
  // Signed, so that giving back more than was reserved shows as a negative number instead of
  // wrapping round to a huge one.
  std::int64_t held = 0;
  std::vector<std::size_t> asked;
};

TEST_F(PageFrame, ViewSourceIsTheSameWithOrWithoutABudget) {
  const std::string longCaption(1000, 'x');
  auto budget = std::make_shared<BudgetContext>();
  budget->request->url = page->request->url;
  // The first context has no budget and the second has one without a limit. The same checks on
  // both show that the accounting leaves the output alone.
  const std::shared_ptr<hx::MemoryContext> contexts[] = {page, budget};
  for (const auto& context : contexts) {
    hxtest::TestControl fresh;
    fresh.OnStartPage(context);
    fresh.Caption(longCaption);
    EXPECT_EQ(fresh.ViewSource(), "calendar.asp[" + longCaption + "]<100>");
    fresh.Caption("c");  // a shorter render replaces the longer one
    EXPECT_EQ(fresh.ViewSource(), "calendar.asp[c]<100>");
    fresh.Show();
    EXPECT_EQ(context->response->writes, (Writes{"calendar.asp", "[c]", "<100>"}));
  }
}

TEST_F(PageFrame, BudgetChargesFollowTheCapture) {
  auto budget = std::make_shared<BudgetContext>();
  budget->request->url = page->request->url;
  control.OnStartPage(budget);
  control.Caption(std::string(10000, 'x'));
  const std::int64_t size = static_cast<std::int64_t>(control.ViewSource().size());
  // The budget is asked once for each piece, even where the buffer may already have room, and once
  // more for the returned copy.
  EXPECT_EQ(budget->asked.size(), 4U) << "each of the three pieces and the copy is asked for";
  // The buffer's capacity (at most twice its size) and the copy returned.
  EXPECT_GE(budget->held, 2 * size);
  // The capture is 12 + 10,002 + 5 = 10,019 bytes. A buffer of up to 20,038 and a copy of 10,019
  // make at most 30,057.
  EXPECT_LE(budget->held, 3 * size);

  control.Caption("c");
  control.ViewSource();
  EXPECT_GT(budget->held, 0);
  // The short capture has 20 bytes, so by the same reckoning at most 60 are held. Anything near
  // 10,000 would mean that the old charge was kept.
  EXPECT_LT(budget->held, 100) << "the longer capture and its copy were given back";

  const std::size_t asked = budget->asked.size();
  control.Show();
  EXPECT_EQ(budget->asked.size(), asked) << "Show's pieces go to Response, not to the budget";
  control.OnEndPage();
  // OnEndPage gives back the charge for both the buffer and the last copy, so nothing stays
  // reserved after the page.
  EXPECT_EQ(budget->held, 0);
}

TEST_F(PageFrame, RefusedCaptureFailsWithOutOfMemoryAndEndsCapture) {
  const struct {
    std::size_t refuseAt;
    // The capture is 10,019 bytes long. 5000 is too little for the first two pieces, 15000 has
    // room for them but not for the doubled buffer, and 25000 takes that buffer but not the copy
    // beside it.
    std::int64_t limit;
  } cases[] = {
      {1, std::numeric_limits<std::int64_t>::max()},  // each piece, and the copy
      {2, std::numeric_limits<std::int64_t>::max()},
      {3, std::numeric_limits<std::int64_t>::max()},
      {4, std::numeric_limits<std::int64_t>::max()},
      // A capture past the limit: its first growth, its doubling, its copy.
      {0, 5000},
      {0, 15000},
      {0, 25000},
  };
  for (const auto& c : cases) {
    auto budget = std::make_shared<BudgetContext>();
    budget->request->url = page->request->url;
    budget->refuseAt = c.refuseAt;
    budget->limit = c.limit;
    hxtest::TestControl fresh;
    fresh.OnStartPage(budget);
    fresh.Caption(std::string(10000, 'x'));
    try {
      fresh.ViewSource();
      ADD_FAILURE() << c.refuseAt << " " << c.limit;
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Code(), hx::ErrorCode::OutOfMemory);
    }
    EXPECT_LE(budget->held, c.limit);
    fresh.Caption("c");
    // Show must write straight to Response again, with none of the refused capture in front.
    fresh.Show();
    EXPECT_EQ(budget->response->writes, (Writes{"calendar.asp", "[c]", "<100>"}))
        << "capture mode ended";
    fresh.OnEndPage();
    // What was granted before the refusal must be given back as well, so a failed capture leaves
    // no charge behind.
    EXPECT_EQ(budget->held, 0) << c.refuseAt << " " << c.limit;
  }
}

TEST(PageNameFromUrl, TakesTheLastSegment) {
  // Only the forward slash separates segments, so a backslash stays in the name. A URL that ends
  // in a slash has an empty page name.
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
  // A backslash at the end does not count as the slash, and blanks are kept, so " images " becomes
  // " images /". An empty path stays empty, because a lone slash would point at the site's root.
  const std::pair<const char*, const char*> cases[] = {
      {"images", "images/"},     {"images/", "images/"},    {"", ""},
      {"images\\", "images\\/"}, {" images ", " images /"},
  };
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(hx::frame::NormaliseImagePath(given), stored) << given;
  }
}

}  // namespace
