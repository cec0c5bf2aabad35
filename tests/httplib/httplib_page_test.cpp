// The cpp-httplib page context as a server hands it requests: what the controls read of the
// target, and what a page's handler answers.

#include "hx/httplib_page.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hx/monthview.h"
#include "hx/page_scope.h"
#include "hx/treeview.h"

namespace {

// Fills in by hand the three fields these tests rely on. Without a question mark find gives npos,
// and substr then takes the whole target. The params stay empty, so query values the adapter
// returns can come from the target alone.
httplib::Request RequestFor(const std::string& target) {
  httplib::Request request;
  request.method = "GET";
  request.target = target;
  request.path = target.substr(0, target.find('?'));
  return request;
}

struct UrlCase {
  const char* target;
  const char* url;
};

// The controls write the page's name into their links as it is: whatever the client sent, it
// reaches them as a path that cannot leave an attribute, and naming the same resource.
TEST(HttplibRequest, GivesThePathAsSentWithAnyUnfitByteEncoded) {
  // Valid escapes are kept as sent and never encoded twice, while a percent sign that starts none
  // becomes %25: "/100%/%zz/%4" turns into "/100%25/%25zz/%254". The query is cut off before any
  // of this.
  const UrlCase cases[] = {
      {"/files/report.page?x=1", "/files/report.page"},   {"/", "/"},
      {"/caf%C3%A9/a%2Fb", "/caf%C3%A9/a%2Fb"},           {"/a b\"<x>'", "/a%20b%22%3Cx%3E'"},
      {"/\xC3\xA9t\xC3\xA9", "/%C3%A9t%C3%A9"},           {"/100%/%zz/%4", "/100%25/%25zz/%254"},
      {"/keep!$&()*+,;=:@~-._", "/keep!$&()*+,;=:@~-._"}, {"/x?y\"<", "/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const httplib::Request request = RequestFor(c.target);
    hx::HttplibRequest adapted(request);
    EXPECT_EQ(adapted.ServerVariables("URL"), c.url);
    EXPECT_EQ(adapted.ServerVariables("url"), c.url);
    EXPECT_EQ(adapted.ServerVariables("PATH_INFO"), "");
  }
}

TEST(HttplibRequest, ReadsTheTargetsQueryAloneDecodedWithNamesIgnoringCase) {
  httplib::Request request = RequestFor("/p?Node=a&node=b+c%21&Exp=Y&x=%3Cb%3E&empty=");
  request.method = "POST";
  // A posted form's fields are in httplib's params beside the query's: not a query value.
  request.params.emplace("Node", "from the form");
  request.params.emplace("field", "from the form");
  hx::HttplibRequest adapted(request);
  EXPECT_EQ(adapted.QueryStringValues("NODE"), (std::vector<std::string>{"a", "b c!"}));
  EXPECT_EQ(adapted.QueryString("node"), "a, b c!");
  EXPECT_EQ(adapted.QueryString("x"), "<b>");
  EXPECT_EQ(adapted.QueryString("field"), "");
  EXPECT_EQ(adapted.QueryString("empty"), "");
  // QueryString gives an empty text both for an absent name and for an empty value; here the list
  // of values shows that the name is absent.
  EXPECT_TRUE(adapted.QueryStringValues("missing").empty());
}

TEST(ServePage, SendsWhatThePageAndItsControlsWrote) {
  const auto handler = hx::ServePage([](const std::shared_ptr<hx::HttplibPage>& page) {
    hx::PageScope scope(page);
    auto tree = scope.Add(std::make_shared<hx::ASPTreeView>());
    auto calendar = scope.Add(std::make_shared<hx::ASPMonthView>());
    tree->Nodes()->Add({}, {}, "docs", "Documents");
    // A child names its parent by key, so "docs" has to be in the tree before "letters" is added.
    tree->Nodes()->Add("docs", hx::tvwChild, "letters", "Letters");
    page->Write("<p>");
    // Write sends markup through unchanged, while WriteText escapes. The request's "%3Ci%3E" is
    // decoded to "<i>" and must reach the body as "&lt;i&gt;".
    page->WriteText(page->Query("note"));
    page->Write("</p>\n");
    tree->Show();
    calendar->Show();
  });
  const httplib::Request request =
      RequestFor("/pages/two%20words.page?sNode=docs&Exp=Y&MV=2%2F1%2F2024&note=%3Ci%3E");
  httplib::Response response;
  handler(request, response);
  EXPECT_EQ(response.status, -1);  // httplib's "not set": 200 when sent
  EXPECT_EQ(response.get_header_value("Content-Type"), "text/html; charset=utf-8");
  // rfind with position 0 tests just the start of the body, so the page's own text must come
  // before the markup of both controls.
  EXPECT_EQ(response.body.rfind("<p>&lt;i&gt;</p>\n", 0), 0u) << response.body;
  EXPECT_NE(response.body.find("&nbsp;Letters"), std::string::npos) << response.body;  // opened
  // The link keeps the escaped last segment of the request's path. Since the request opened docs
  // with Exp=Y, its link now offers Exp=N.
  EXPECT_NE(response.body.find("HREF=\"two%20words.page?Node=docs&sNode=docs&Exp=N\""),
            std::string::npos)
      << response.body;
  EXPECT_NE(response.body.find("February 2024"), std::string::npos);
}

struct FailureCase {
  const char* what;
  std::function<void()> fail;
  const char* body;
};

// The page writes before it throws, so the handler has to replace what was already written. The
// text of an AutomationError is shown to the client, while that of other exceptions is withheld:
// "secret detail" must not appear.
TEST(ServePage, AnswersAFailedPageWith500AndNoneOfItsMarkup) {
  const FailureCase cases[] = {
      {"automation error", [] { throw hx::AutomationError(hx::ErrorCode::NotFound, "<key>"); },
       "The page failed: Error 35601: Element not found: <key>\n"},
      {"other exception", [] { throw std::runtime_error("secret detail"); }, "The page failed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto handler = hx::ServePage([&](const std::shared_ptr<hx::HttplibPage>& page) {
      page->Write("<p>half a page");
      c.fail();
    });
    httplib::Response response;
    handler(RequestFor("/"), response);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.get_header_value("Content-Type"), "text/plain; charset=utf-8");
    // The error text can contain markup such as "<key>" unescaped. It is sent as plain text, and
    // nosniff keeps a browser from treating it as HTML.
    EXPECT_EQ(response.get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(response.body, c.body);
  }
}

}  // namespace
