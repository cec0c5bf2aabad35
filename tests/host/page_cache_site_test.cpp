// The page cache as the site uses it for a C++ page: Page::CacheFor keeps the answer for its
// path and query, GET and HEAD alike, so the page runs once per address; without room it runs
// for every request.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "hx/loader.h"
#include "site.h"

namespace {

hx::host::HttpRequest Request(std::string_view method, std::string_view target) {
  hx::host::HttpRequest request;
  request.method = method;
  request.target = target;
  return request;
}

TEST(PageCacheSite, ACppPageThatAsksRunsOncePerAddress) {
  hx::Loader loader;
  std::vector<std::string> logged;
  hx::host::SiteOptions options;
  options.log = [&logged](const std::string& line) { logged.push_back(line); };
  hx::host::Site site(loader, std::filesystem::temp_directory_path() / "hxhost-no-site", options);
  int runs = 0;
  site.Add({"/counted", "Counted", {}, [&runs](hx::host::Page& page) {
              ++runs;
              page.CacheFor(60);
              page.Write("run " + std::to_string(runs) + " for " + page.Query("q"));
            }});
  for (const char* method : {"GET", "HEAD", "GET"}) {
    const auto reply = site.Handle(Request(method, "/counted?q=1"));
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "run 1 for 1") << method;
    EXPECT_TRUE(reply.fromPage);
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(site.Handle(Request("GET", "/counted?q=2")).body, "run 2 for 2");
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(logged.empty());
}

TEST(PageCacheSite, WithoutRoomEveryRequestRunsThePage) {
  hx::Loader loader;
  hx::host::SiteOptions options;
  options.pageCacheBytes = 0;
  hx::host::Site site(loader, std::filesystem::temp_directory_path() / "hxhost-no-site", options);
  int runs = 0;
  site.Add({"/counted", "Counted", {}, [&runs](hx::host::Page& page) {
              ++runs;
              page.CacheFor(60);
            }});
  for (int i = 0; i < 3; ++i) site.Handle(Request("GET", "/counted"));
  EXPECT_EQ(runs, 3);
}

}  // namespace
