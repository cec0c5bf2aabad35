// A page script's controls get the settings of the page context the host hands the runtime: the
// runtime's metering context passes them through, and a context without them leaves the process's.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hx/listview.h"
#include "hx/memory_page.h"
#include "hx/tree_texts.h"
#include "page_script.h"
#include "script_test_support.h"

namespace {

// Two items at a page size of 1 make two pages, so the list on its first page has a link onward
// whose word the test can look for.
constexpr const char* kPage =
    "local lv = Server.CreateObject('HXLIST.ASPListView')\n"
    "lv.AccessibleMarkup = true lv.AllowPaging = true lv.PageSize = 1\n"
    "lv.ListItems.Add(nil, 'a', 'A') lv.ListItems.Add(nil, 'b', 'B')\n"
    "local tv = Server.CreateObject('HXTREE.ASPTreeView')\n"
    "tv.AccessibleMarkup = true tv.Nodes.Add(nil, nil, 'r', 'Root')\n"
    "Response.Write(lv.ViewSource(), tv.ViewSource())\n";

// The caller puts its words on the context before the call, since the page runs here and its
// markup is read back from that same context.
std::string RunPage(const std::shared_ptr<hx::MemoryContext>& context) {
  context->request->url = "/app/page";
  const auto script = hx::scripting::CompileScript("page.lua", kPage);
  const auto outcome = hx::scripting::RunScript(*script, hxtest::ScriptLoader(), context, {});
  // A failed expectation does not end the function, so the markup is still returned and shown by
  // the checks that follow.
  EXPECT_TRUE(outcome.message.empty()) << outcome.message;
  return context->response->Body();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ScriptPageSettings, TheContextsWordsReachThePagesControls) {
  auto german = std::make_shared<hx::MemoryContext>();
  // Filled by position: the third word, Weiter, is looked for as a link's text and the fifth,
  // Seiten, as the NAV's label.
  german->listWords = std::make_shared<hx::ListViewWords>(
      hx::ListViewWords{"Erste", "Vorherige", "Weiter", "Letzte", "Seiten"});
  german->treeWords = std::make_shared<hx::TreeTexts>(hx::TreeTexts{.tree = "Baum"});
  const std::string body = RunPage(german);
  EXPECT_TRUE(Contains(body, R"(<NAV ARIA-LABEL="Seiten" >)")) << body;
  EXPECT_TRUE(Contains(body, ">Weiter</A>")) << body;
  EXPECT_TRUE(Contains(body, R"(aria-label="Baum")")) << body;

  // A new context with neither set of words, run after the German page in the same process, so
  // German words left behind would show here.
  const std::string english = RunPage(std::make_shared<hx::MemoryContext>());
  EXPECT_TRUE(Contains(english, R"(<NAV ARIA-LABEL="Pages" >)")) << english;
  EXPECT_TRUE(Contains(english, ">Next</A>")) << english;
  EXPECT_TRUE(Contains(english, R"(aria-label="Tree")")) << english;
}

}  // namespace
