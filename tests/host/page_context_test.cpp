// The page context the host hands the controls, and the page framework over the test control.

#include <gtest/gtest.h>

#include "host_context.h"
#include "hx/loader.h"
#include "page.h"

namespace {

using hx::host::Dispatch;
using hx::host::HostContext;
using hx::host::Omit;

TEST(HostRequest, QueryStringAsOneTextOrValueByValue) {
  // Node and node are two spellings of one parameter, so their values are collected in order;
  // sNode must stay apart although it ends in the same letters.
  hx::host::HostRequest request("/app/tree%22%3E",
                                {{"Node", "a"}, {"sNode", "b c"}, {"node", "d, e"}, {"Exp", ""}});
  EXPECT_EQ(request.QueryString("Node"), "a, d, e");  // names ignore letter case
  // The value "d, e" contains the joining separator, so the joined text looks like three values
  // and only this form shows there were two.
  EXPECT_EQ(request.QueryStringValues("NODE"), (std::vector<std::string>{"a", "d, e"}));
  EXPECT_EQ(request.QueryString("sNode"), "b c");
  EXPECT_EQ(request.QueryString("Exp"), "");
  EXPECT_EQ(request.QueryString("absent"), "");
  EXPECT_TRUE(request.QueryStringValues("absent").empty());
  EXPECT_EQ(request.ServerVariables("URL"), "/app/tree%22%3E");  // as sent, still escaped
  EXPECT_EQ(request.ServerVariables("url"), "/app/tree%22%3E");
  EXPECT_EQ(request.ServerVariables("QUERY_STRING"), "");
}

TEST(HostRequest, ReachableByNameAsTheControlsReachIt) {
  auto context = std::make_shared<HostContext>("/p", hx::host::QueryParameters{{"a", "1"}});
  const Dispatch request(hx::Variant(context->Request()));
  EXPECT_EQ(request.Get("QueryString", "a").Text(), "1");
  EXPECT_EQ(request.Get("ServerVariables", "URL").Text(), "/p");
  // The Response is wrapped afresh for each call, yet both writes reach the context's one buffer,
  // in call order.
  Dispatch(hx::Variant(context->Response())).Call("Write", "<b>");
  Dispatch(hx::Variant(context->Response())).Call("Write", "x</b>");
  EXPECT_EQ(context->Buffer().Body(), "<b>x</b>");
}

class PageFramework : public ::testing::Test {
 protected:
  // The library must be loaded before a test asks the page to create one of its controls by name.
  void SetUp() override { loader.Load(HX_TEST_CONTROL_LIBRARY); }

  hx::Loader loader;
  std::shared_ptr<HostContext> context =
      std::make_shared<HostContext>("/demo/page", hx::host::QueryParameters{});
};

TEST_F(PageFramework, CreateBindsTheControlAndEndUnbindsIt) {
  hx::host::Page page(loader, context);
  Dispatch control = page.Create("HXTEST.TestControl");
  EXPECT_EQ(control.Get("Width").Int(), 100);  // OnStartPage set its default
  control.Let("Caption", "hi");
  page.Write("<p>");
  control.Call("Show");
  page.WriteText("<&>");
  // Write leaves <p> as it is and WriteText escapes its three characters. The control's output
  // lands between them: page from /demo/page, then the caption, then the width.
  EXPECT_EQ(context->Buffer().Body(), "<p>page[hi]<100>&lt;&amp;&gt;");
  page.End();
  // OnEndPage dropped the page context: a render now has no Request.
  try {
    control.Call("Show");
    ADD_FAILURE() << "Show worked after OnEndPage";
  } catch (const hx::AutomationError& error) {
    // In Visual Basic, 91 is "Object variable or With block variable not set".
    EXPECT_EQ(error.Number(), 91);
  }
}

TEST_F(PageFramework, LateBoundCallsPassOmittedArgumentsAndErrors) {
  hx::host::Page page(loader, context);
  Dispatch control = page.Create("HXTEST.TestControl");
  EXPECT_EQ(control.Call("Greet", "Ann").Text(), "Hello, Ann!");
  // Omit must act like an argument left out, so the default "!" applies here too.
  EXPECT_EQ(control.Call("Greet", "Ann", Omit).Text(), "Hello, Ann!");
  EXPECT_EQ(control.Call("Greet", "Ann", "?").Text(), "Hello, Ann?");
  control.Set("Tag", Dispatch(hx::Variant(context->Response())));
  EXPECT_FALSE(control.Get("Tag").IsNothing());
  EXPECT_TRUE(Dispatch().IsNothing());
  // An unknown member and an unknown class name both surface as the same exception type.
  EXPECT_THROW(control.Call("Nonsense"), hx::AutomationError);
  EXPECT_THROW(page.Create("HXTEST.Missing"), hx::AutomationError);
  page.End();
}

}  // namespace
