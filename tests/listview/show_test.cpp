// Show and ViewSource around the views: a View outside 0 to 3, capture mode after failures,
// and renders without a page or without collections.

#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::ErrorCode;
using hx::Variant;
using listtest::FailureOf;
using listtest::ListRender;

using ListShow = ListRender;

TEST_F(ListShow, ViewOutsideTheFourRendersNothing) {
  AddItem("a");
  const auto outside = static_cast<hx::lvwASPListView>(7);
  view.View(outside);
  EXPECT_EQ(view.ViewSource(), "") << "nothing captured yet";
  view.View(hx::lvwIcon);
  const std::string icon = view.ViewSource();
  EXPECT_EQ(icon.substr(0, 13), "<TABLE WIDTH=");

  view.View(outside);
  view.Width(0);
  view.Show();
  EXPECT_TRUE(context->response->writes.empty());
  EXPECT_EQ(view.Width(), 350) << "the render defaults are still applied";
  EXPECT_EQ(view.ViewSource(), icon) << "the previous capture";
  view.View(static_cast<hx::lvwASPListView>(-1));
  EXPECT_EQ(view.ViewSource(), icon);

  // The frame never clears the capture, not even when the page ends and the control binds again.
  view.OnEndPage();
  view.OnStartPage(context);
  view.View(outside);
  EXPECT_EQ(view.ViewSource(), icon) << "the capture of the page before";
}

TEST_F(ListShow, ViewSourceTwiceGivesOneRenderEachTime) {
  AddItem("a");
  view.View(hx::lvwReport);
  headers->Add();
  const std::string first = view.ViewSource();
  EXPECT_EQ(view.ViewSource(), first);
  EXPECT_TRUE(context->response->writes.empty());
}

TEST_F(ListShow, CaptureEndsWhenViewSourceFails) {
  AddItem("a");
  view.View(hx::lvwList);
  view.Height(4);
  EXPECT_EQ(FailureOf([&] { view.ViewSource(); }), ErrorCode::DivisionByZero);
  EXPECT_TRUE(context->response->writes.empty());
  // The capture buffer kept the piece emitted before the failure.
  view.View(static_cast<hx::lvwASPListView>(4));
  EXPECT_EQ(view.ViewSource(), "<TABLE HEIGHT=4 CELLPADDING=0 CELLSPACING=0    >");

  view.View(hx::lvwList);
  view.Height(16);
  const std::string source = view.ViewSource();
  view.Show();
  EXPECT_EQ(listtest::Joined(context->response->writes), source);
  EXPECT_EQ(context->response->writes.size(), 3u);
}

TEST_F(ListShow, WithoutAPageShowFailsAndViewSourceWorks) {
  hx::ASPListView unbound;
  unbound.ListItems()->Add(Variant::Missing(), Variant::Missing(), "a");
  unbound.ColumnHeaders();
  EXPECT_EQ(FailureOf([&] { unbound.Show(); }), ErrorCode::ObjectNotSet);
  EXPECT_EQ(unbound.ViewSource(),
            "<TABLE WIDTH=350 CELLPADDING=0 CELLSPACING=0    >"
            "<TR><TD  WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER NOWRAP ><BR>a</TD>"
            "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
            "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
            "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>"
            "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD></TR></TABLE>");
}

TEST_F(ListShow, MissingCollectionsFailAsNotSet) {
  AddItem("a");
  view.OnEndPage();
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::ObjectNotSet);
  EXPECT_EQ(FailureOf([&] { view.ViewSource(); }), ErrorCode::ObjectNotSet);

  hx::ASPListView fresh;
  for (auto v : {hx::lvwIcon, hx::lvwSmallIcon, hx::lvwList, hx::lvwReport}) {
    fresh.View(v);
    EXPECT_EQ(FailureOf([&] { fresh.ViewSource(); }), ErrorCode::ObjectNotSet) << v;
  }
  // Set to none, the control has no collection to render until one is read again.
  view.OnStartPage(context);
  view.ListItems(nullptr);
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::ObjectNotSet);
  view.ListItems();
  context->response->writes.clear();
  view.Show();
  EXPECT_EQ(context->response->writes.size(), 2u);
}

TEST_F(ListShow, SameModelSameMarkupInAnotherControlSharingTheItems) {
  AddItem("shared");
  hx::ASPListView other;
  other.OnStartPage(context);
  other.ListItems(items);
  EXPECT_EQ(other.ViewSource(), view.ViewSource());
  other.OnEndPage();
}

// Icon, SmallIcon and List views count their items before the table start, so a control whose
// ListItems is none fails before anything is written or captured. The Report view counts them
// only when its item rows start.
TEST_F(ListShow, ItemsAreCountedBeforeTheTableStart) {
  const std::string icon = view.ViewSource();
  view.ListItems(nullptr);
  for (auto v : {hx::lvwIcon, hx::lvwSmallIcon, hx::lvwList}) {
    SCOPED_TRACE(v);
    view.View(v);
    context->response->writes.clear();
    EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::ObjectNotSet);
    EXPECT_TRUE(context->response->writes.empty());
    EXPECT_EQ(FailureOf([&] { view.ViewSource(); }), ErrorCode::ObjectNotSet);
    view.View(static_cast<hx::lvwASPListView>(9));
    EXPECT_EQ(view.ViewSource(), icon) << "the capture is untouched";
  }
  view.View(hx::lvwReport);
  headers->Add(Variant::Missing(), Variant::Missing(), "H");
  context->response->writes.clear();
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::ObjectNotSet);
  EXPECT_EQ(context->response->writes,
            (std::vector<std::string>{"<TABLE WIDTH=350 CELLPADDING=1 CELLSPACING=1    >",
                                      "<TR BGCOLOR=C0C0C0 >",
                                      "<TD   ALIGN=LEFT NOWRAP >&nbsp;H</TD>", "</TR>"}));
}

// A page whose Response refuses the n-th Write.
class RefusingResponse : public hx::Response {
 public:
  explicit RefusingResponse(std::size_t refused) : refused_(refused) {}
  void Write(std::string_view text) override {
    if (++count_ == refused_) throw hx::AutomationError(hx::ErrorCode::InvalidArgument);
    writes.emplace_back(text);
  }
  std::vector<std::string> writes;

 private:
  std::size_t refused_;
  std::size_t count_ = 0;
};

class RefusingContext : public hx::MemoryContext {
 public:
  explicit RefusingContext(std::shared_ptr<RefusingResponse> refusing)
      : refusing_(std::move(refusing)) {}
  std::shared_ptr<hx::Response> Response() override { return refusing_; }

 private:
  std::shared_ptr<RefusingResponse> refusing_;
};

// The item that finds a row full is sized before that row goes out, so a Write that fails on
// the row leaves that item sized and the items after it untouched.
TEST(ListShowFailures, ItemThatFindsTheRowFullIsSizedBeforeTheRowGoesOut) {
  struct Case {
    hx::lvwASPListView view;
    std::int32_t width;
    int sized;  // the item that found the first row full
    std::int32_t itemWidth, itemHeight;
  };
  const Case cases[] = {
      {hx::lvwIcon, 160, 3, 75, 75},        // two to a row
      {hx::lvwIcon, 1, 1, 75, 75},          // none to a row: the empty first row
      {hx::lvwSmallIcon, 310, 3, 155, 16},  // two to a row
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.view << ", Width " << test.width);
    const auto response = std::make_shared<RefusingResponse>(2);
    hx::ASPListView view;
    view.OnStartPage(std::make_shared<RefusingContext>(response));
    view.View(test.view);
    view.Width(test.width);
    for (int i = 0; i < 4; ++i) view.ListItems()->Add();
    EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(response->writes.size(), 1u) << "the table start";
    const auto sized = view.ListItems()->Item(test.sized);
    EXPECT_EQ(sized->Width(), test.itemWidth);
    EXPECT_EQ(sized->Height(), test.itemHeight);
    EXPECT_EQ(view.ListItems()->Item(test.sized + 1)->Height(), 0);
    view.OnEndPage();
  }
}

}  // namespace

// The items outlive the control that made them and render the same in another one: every
// field, the seldom-set ones and an item's sub-items on both sides of the in-place limit.
TEST(ListShowElsewhere, ItemsOutlivingTheirControlRenderTheSameInAnother) {
  const Variant none = Variant::Missing();
  std::shared_ptr<hx::ASPListItems> items;
  std::shared_ptr<hx::ASPColumnHeaders> headers;
  std::string first;
  {
    auto context = std::make_shared<hx::MemoryContext>();
    hx::ASPListView view;
    view.OnStartPage(context);
    view.View(hx::lvwReport);
    items = view.ListItems();
    headers = view.ColumnHeaders();
    for (int column = 0; column < 7; ++column) headers->Add();
    const auto plain = items->Add(none, "p", "plain");
    plain->ListSubItems()->Add(none, none, "one");
    const auto full = items->Add(none, "f", "full", "i.gif", "s.gif", "f.asp", "_top", "tip");
    full->DHTML("onclick=\"go()\"");
    full->ForeColor("red");
    const auto cells = full->ListSubItems();
    for (int i = 1; i <= 6; ++i) {
      const auto cell = cells->Add(none, "k" + std::to_string(i), "cell " + std::to_string(i),
                                   "r.gif", "cell tip");
      if (i % 2 == 0) cell->ForeColor("blue");
      cell->Bold(i == 3);
    }
    cells->Remove(2);
    first = view.ViewSource();
  }
  auto context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView other;
  other.OnStartPage(context);
  other.View(hx::lvwReport);
  other.ListItems(items);
  other.ColumnHeaders(headers);
  EXPECT_EQ(other.ViewSource(), first);
  for (const char* piece :
       {"TARGET=\"_top\"", "onclick=\"go()\"", "red", "blue", "cell 6", "ALT=\"cell tip\""}) {
    EXPECT_NE(first.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(first.find("cell 2"), std::string::npos);
}
