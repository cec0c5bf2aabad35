// Allocation failure anywhere on a page's way: the demo pages of every control, run once for each
// allocation they make with exactly that allocation failing. Each run must end in the page or in
// an error page (500, or 503 for the memory itself), never a crash, a leak or a sanitizer report,
// and the next request must be served as if nothing had happened. The pages reach the controls
// by late binding, so this covers creation, Invoke and its arguments (Nodes.Add, ListItems.Add)
// and every render. A program of its own, because it replaces the global operator new.

#include <gtest/gtest.h>

#include <string>

#include "demo_site.h"
#include "failing_new.h"
#include "hx/loader.h"
#include "hx/memory_page.h"
#include "hx/object.h"
#include "hx/server_dates.h"
#include "site.h"

namespace {

using hx::host::HttpReply;

class PageAllocationFailure : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    hx::SetTodaySource([] { return hx::Date::FromYmd(2024, 2, 15); });
    for (const char* library : {HX_LIST_LIBRARY, HX_TREE_LIBRARY, HX_MONT_LIBRARY}) {
      loader->Load(library);
    }
    site = new hx::host::Site(*loader, ".");
    hx::host::AddDemoPages(*site);
  }
  static void TearDownTestSuite() {
    delete site;
    hx::SetTodaySource({});
  }

  static HttpReply Fetch(std::string_view target) { return site->Handle({"GET", target}); }

  // Libraries stay loaded for the whole program, and so does their class list.
  static inline hx::Loader* loader = new hx::Loader;
  static inline hx::host::Site* site = nullptr;
};

TEST_P(PageAllocationFailure, EveryAllocationMayFail) {
  const std::string target = GetParam();
  const HttpReply clean = Fetch(target);
  ASSERT_EQ(clean.status, 200u) << clean.body;

  std::size_t failures = 0;
  for (std::size_t n = 1;; ++n) {
    HttpReply reply;
    bool thrown = false;
    hxtest::FailAllocationNumber(n);
    try {
      reply = Fetch(target);
    } catch (const std::bad_alloc&) {
      thrown = true;  // the error page itself could not be made; the server closes the connection
    }
    if (!hxtest::ArmedAllocationFailed()) break;  // the page made fewer than n allocations
    ++failures;
    if (!thrown && reply.status == 200) {
      // A failure that was caught and skipped must not change the page.
      EXPECT_EQ(reply.body, clean.body) << "allocation " << n;
    } else if (!thrown) {
      EXPECT_TRUE(reply.status == 500 || reply.status == 503)
          << "allocation " << n << ": " << reply.status;
    }
    const HttpReply after = Fetch(target);
    ASSERT_EQ(after.status, 200u) << "after allocation " << n << " failed:\n" << after.body;
    ASSERT_EQ(after.body, clean.body) << "after allocation " << n << " failed";
  }
  EXPECT_GT(failures, 10u);
  RecordProperty("allocations", static_cast<int>(failures));
}

// The Folders page on a folder of nine entries, sorted: a short run that still goes through the
// sort and both controls' state.
INSTANTIATE_TEST_SUITE_P(DemoPages, PageAllocationFailure,
                         ::testing::Values("/treeview?style=7&sNode=c-users&Exp=Y&Node=computer",
                                           "/listview?view=3&folder=c&grid=1",
                                           "/listview?view=0&folder=c-users-anna-pictures",
                                           "/monthview?MV=3/31/2024", "/day?MV=2/29/2024", "/",
                                           "/folders?sNode=game/cache&Exp=Y&Node=office&LVSort=1"));

// Controls that live on while their renders fail: after each failed ViewSource the same
// control renders exactly as before, and it ends and is destroyed cleanly.
TEST(ControlAllocationFailure, FailedRenderLeavesTheControlAsItWas) {
  hx::SetTodaySource([] { return hx::Date::FromYmd(2024, 2, 15); });
  hx::Loader loader;
  for (const char* library : {HX_LIST_LIBRARY, HX_TREE_LIBRARY, HX_MONT_LIBRARY}) {
    loader.Load(library);
  }
  const auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/app/page.asp";
  page->SetQuery("sNode=b&Exp=Y&MV=3/31/2024");
  using Args = std::vector<hx::Variant>;
  const auto call = [](const hx::Variant& object, std::string_view member, hx::InvokeKind kind,
                       Args args = {}) { return hx::Invoke(object, member, kind, args); };
  const hx::Variant omit = hx::Variant::Missing();
  constexpr auto Get = hx::InvokeKind::Get;
  constexpr auto Let = hx::InvokeKind::Let;
  constexpr auto Method = hx::InvokeKind::Method;

  std::vector<hx::Variant> controls;
  const hx::Variant tree(loader.Create("HXTREE.ASPTreeView"));
  call(tree, "OnStartPage", Method, {hx::Variant(page)});
  const hx::Variant nodes = call(tree, "Nodes", Get);
  call(nodes, "Add", Method, {omit, omit, "a", "A node with a long text to copy"});
  call(nodes, "Add", Method, {"a", 4, "b", "A child node with a long text to copy"});
  call(nodes, "Add", Method, {"b", 4, "c", "A grandchild node with a long text"});
  call(nodes, "Add", Method, {omit, omit, "d", "Another root"});
  controls.push_back(tree);

  const hx::Variant list(loader.Create("HXLIST.ASPListView"));
  call(list, "OnStartPage", Method, {hx::Variant(page)});
  call(list, "View", Let, {3});
  call(call(list, "ColumnHeaders", Get), "Add", Method, {omit, "name", "Name of the file", 200});
  call(call(list, "ColumnHeaders", Get), "Add", Method, {omit, "size", "Size", 80});
  const hx::Variant item =
      call(call(list, "ListItems", Get), "Add", Method, {omit, "k", "An item text to copy"});
  call(call(item, "ListSubItems", Get), "Add", Method, {omit, "s", "A sub-item text to copy"});
  controls.push_back(list);

  // Sorted and paged: the sort values, the order and the pager allocate too.
  const hx::Variant sorted(loader.Create("HXLIST.ASPListView"));
  call(sorted, "OnStartPage", Method, {hx::Variant(page)});
  call(sorted, "View", Let, {3});
  for (const char* member : {"AllowSorting", "AllowPaging", "Sorted"}) {
    call(sorted, member, Let, {true});
  }
  call(sorted, "PageSize", Let, {1});
  call(sorted, "QueryString", Let, {"a=1&LVPage=7"});
  call(call(sorted, "ColumnHeaders", Get), "Add", Method, {omit, "name", "Name of the file"});
  for (const char* text : {"A longer item text to fold", "another item text to fold"}) {
    call(call(sorted, "ListItems", Get), "Add", Method, {omit, omit, text});
  }
  controls.push_back(sorted);

  const hx::Variant month(loader.Create("HXMONT.ASPMonthView"));
  call(month, "OnStartPage", Method, {hx::Variant(page)});
  controls.push_back(month);

  for (const hx::Variant& control : controls) {
    const std::string clean = call(control, "ViewSource", Method).ToText();
    std::size_t failures = 0;
    for (std::size_t n = 1;; ++n) {
      hxtest::FailAllocationNumber(n);
      try {
        call(control, "ViewSource", Method);
      } catch (const std::bad_alloc&) {
      }
      if (!hxtest::ArmedAllocationFailed()) break;
      ++failures;
      ASSERT_EQ(call(control, "ViewSource", Method).ToText(), clean) << "allocation " << n;
    }
    // Renders build each piece in one reused buffer, so a small control allocates only a few
    // times (the buffer as it grows, the capture buffer, the copy returned); each must count.
    EXPECT_GE(failures, 3u);
    call(control, "OnEndPage", Method);
  }
  hx::SetTodaySource({});
}

}  // namespace
