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

}  // namespace
