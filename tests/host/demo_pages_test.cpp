// The demo site's page scripts against the real control libraries, through the site as the host
// runs it: every page answers and writes what its C++ version writes, a toggle link leads to the
// opened node, outside input never reaches the markup raw, an edited script is served without a
// restart, and the date setting set through the linked MonthView library is the one the loaded
// library renders with.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <tuple>
#include <utility>

#include "demo_pages.h"
#include "demo_site.h"
#include "fragment_pages.h"
#include "hx/server_dates.h"
#include "hx/variant.h"
#include "site.h"

namespace {

using hx::host::Dispatch;
using hx::host::HttpReply;
using hx::host::Omit;

// The address with the classic markup named: the demo shows the modern markup unless a link
// says markup=classic.
std::string Classic(std::string_view target) {
  return std::string(target) + (target.find('?') == std::string_view::npos ? "?" : "&") +
         "markup=classic";
}

class DemoPages : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* library : {HX_LIST_LIBRARY, HX_TREE_LIBRARY, HX_MONT_LIBRARY}) {
      if (*library) loader.Load(library);
    }
    hx::host::AddDemoPages(cppSite);
  }

  HttpReply Fetch(std::string_view target) const { return site.Handle({"GET", target}); }
  static bool ListBuilt() { return *HX_LIST_LIBRARY != 0; }

  hx::Loader loader;
  // The scripts of site/, as the host serves them.
  hx::host::Site site{loader, HX_SITE_SOURCE};
  // The same pages in C++ (bench/pages).
  hx::host::Site cppSite{loader, "."};
};

TEST_F(DemoPages, ScriptsWriteWhatTheCppPagesWrite) {
  for (const char* target :
       {"/", "/treeview", "/treeview?style=3&lines=0&single=1&scroll=1&class=1",
        "/treeview?sNode=c-users&Exp=Y&Node=computer", "/treeview?style=99&class=x", "/monthview",
        "/monthview?scheme=2&today=0&wide=1&MV=3/31/2024", "/day?MV=2/29/2024", "/day", "/listview",
        "/listview?view=0&folder=c-users-anna-pictures&grid=1",
        "/listview?view=2&folder=computer&headers=1&picture=1&wrap=0",
        "/listview?folder=junk&view=-1", "/listview?folder=d-archive&view=3", "/listview?many=1",
        "/listview?many=1&LVSort=1&LVOrder=D&LVPage=3",
        "/listview?view=0&grid=1&many=1&LVSort=3&LVPage=250",
        "/listview?many=1&LVSort=9&LVOrder=x&LVPage=-1",
        "/listview?many=1&LVSort=2&LVSort=0&LVPage=9999", "/listview?LVSort=1&LVPage=2", "/folders",
        "/folders?style=4&single=1&scroll=1&sNode=review&Exp=Y",
        "/folders?Node=office&Node=Review/PROJECT&sNode=review/project/archive&Exp=Y&Node=gone",
        "/folders?style=0&sNode=REVIEW&Exp=Y&Node=review/&Node=/review&Node=review//font",
        // The classic markup of every control, and the switch's value carried on.
        "/?a11y=0", "/treeview?a11y=0&sNode=c-users&Exp=Y&Node=computer&scroll=1",
        "/listview?a11y=0&view=3&folder=d-archive", "/listview?a11y=0&view=0",
        "/monthview?a11y=0&scheme=1&MV=3/31/2024", "/day?a11y=0&MV=2/29/2024", "/day?a11y=7",
        "/folders?a11y=0&sNode=review&Exp=Y", "/folders?LVSort=1&LVOrder=D&LVPage=2",
        "/folders?sNode=review&Exp=Y&LVSort=2&LVPage=9999&scroll=1",
        "/folders?Node=review&sNode=review/font&Exp=Y&LVSort=0&LVOrder=D&LVPage=2&single=1",
        "/folders?sNode=review/project&Exp=N&LVSort=9&LVOrder=x&LVPage=-1",
        "/folders?LVSort=1&LVSort=2&LVPage=1&LVPage=2&sNode=gone",
        "/folders?a11y=0&sNode=review&Exp=Y&LVSort=1&LVPage=2",
        // The calendar of the folder's changes: a month a link named, a day, a date it cannot
        // read and one at the end of the range.
        "/folders?sNode=review&Exp=Y&MV=2/27/2024&LVSort=2&LVPage=2",
        "/folders?a11y=0&sNode=review%2Ffont&Exp=N&Node=review&MV=6/28/2019",
        "/folders?MV=13/45/2024&style=3", "/folders?MV=12/31/9999&single=1&scroll=1"}) {
    if (!ListBuilt() && (std::string_view(target).starts_with("/listview") ||
                         std::string_view(target).starts_with("/folders"))) {
      continue;
    }
    // Each in the classic markup and in the modern one, the demo's default.
    for (const std::string& address : {Classic(target), std::string(target)}) {
      const HttpReply script = Fetch(address);
      const HttpReply cpp = cppSite.Handle({"GET", address});
      EXPECT_EQ(script.status, 200u) << address << "\n" << script.body;
      EXPECT_EQ(script.body, cpp.body) << address;
    }
  }
}

// "'<x> in every parameter of every page (and as an unknown one) is found nowhere raw.
TEST_F(DemoPages, RequestValuesNeverReachTheMarkupRaw) {
  const std::string marker = "%22%27%3Cx%3E";
  const char* pages[][12] = {
      {"/", "a11y", "x"},
      {"/treeview", "style", "lines", "single", "scroll", "class", "sNode", "Node", "a11y"},
      {"/listview", "folder", "view", "grid", "headers", "picture", "wrap", "a11y", "x", "many"},
      {"/listview?many=1", "LVSort", "LVOrder", "LVPage", "a11y"},
      {"/monthview", "scheme", "today", "wide", "MV", "a11y", "x"},
      {"/day", "scheme", "today", "wide", "MV", "a11y", "x"},
      {"/folders", "style", "single", "scroll", "sNode", "Node", "a11y", "x", "LVSort", "LVOrder",
       "LVPage", "MV"},
  };
  for (const auto& page : pages) {
    if (!ListBuilt() && (std::string_view(page[0]).starts_with("/listview") ||
                         std::string_view(page[0]) == "/folders")) {
      continue;
    }
    std::string target = std::string(page[0]) + (std::strchr(page[0], '?') ? "&Exp=Y" : "?Exp=Y");
    for (std::size_t i = 1; i < std::size(page) && page[i]; ++i)
      target += std::string("&") + page[i] + "=" + marker;
    // The classic markup, and the modern one with the marker as the markup switch's value too.
    for (const std::string& address : {Classic(target), target + "&markup=" + marker}) {
      const HttpReply reply = Fetch(address);
      EXPECT_EQ(reply.status, 200u) << address << "\n" << reply.body;
      for (const char* raw : {"\"'<x>", "<x>", "'<x"}) {
        EXPECT_EQ(reply.body.find(raw), std::string::npos) << raw << " in " << address;
      }
    }
  }
}

// A script is compiled once per version of its file: an edit shows on the next request.
TEST(ScriptSite, EditedScriptIsServedWithoutRestart) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hx-script-site-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* text) {
    std::ofstream(folder / "page.lua", std::ios::trunc) << text;
  };
  hx::Loader loader;
  hx::host::Site site(loader, folder);
  write("Response.Write('first')");
  EXPECT_EQ(site.Handle({"GET", "/page"}).body, "first");
  EXPECT_EQ(site.Handle({"GET", "/page"}).body, "first");
  write("Response.Write('second')");  // the same size: the modification time tells
  EXPECT_EQ(site.Handle({"GET", "/page"}).body, "second");
  write("Response.Write('and longer')");
  EXPECT_EQ(site.Handle({"GET", "/page"}).body, "and longer");
  // The sources are never files to download, and nothing else names a script.
  EXPECT_EQ(site.Handle({"GET", "/page.lua"}).status, 404u);
  EXPECT_EQ(site.Handle({"GET", "/page%2Elua"}).status, 404u);
  EXPECT_EQ(site.Handle({"GET", "/./page"}).status, 400u);  // a dot segment: malformed
  EXPECT_EQ(site.Handle({"GET", "/missing"}).status, 404u);
  // A data module ("_name.lua") is read by pages, never served as one.
  std::ofstream(folder / "_data.lua") << "return {}";
  EXPECT_EQ(site.Handle({"GET", "/_data"}).status, 404u);
  // A failing script gets the 500 page; its message only with --show-errors, always in the log.
  write("local c = 1\nerror('<secret>')");
  std::vector<std::string> logged;
  hx::host::Site quiet(loader, folder,
                       {{}, false, [&](const std::string& line) { logged.push_back(line); }});
  const HttpReply failed = quiet.Handle({"GET", "/page"});
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body.find("secret"), std::string::npos) << failed.body;
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "/page: page.lua:2: <secret>");
  hx::host::Site shown(loader, folder, {{}, true, [](const std::string&) {}});
  EXPECT_NE(shown.Handle({"GET", "/page"}).body.find("page.lua:2: &lt;secret&gt;"),
            std::string::npos);
  // An automation error shows its number and escaped description, as a C++ page's does.
  write("Server.CreateObject('<none>')");
  EXPECT_NE(quiet.Handle({"GET", "/page"}).body.find("Error 429: Cannot create object"),
            std::string::npos);
  std::filesystem::remove_all(folder);
}

// A name a page gave may hold any byte: the error answer shows the whole description, its
// control bytes as the log writes them, from a script page as from a C++ page. The log gets the
// line as it stands (the error log escapes it).
TEST(ScriptSite, ErrorAnswersShowTheWholeDescription) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hx-nul-site-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "page.lua") << "Server.CreateObject('HX\\0x\\n')";
  hx::Loader loader;
  std::vector<std::string> logged;
  hx::host::Site site(loader, folder,
                      {{}, true, [&](const std::string& line) { logged.push_back(line); }});
  site.Add({"/cpp", "", {}, [](hx::host::Page&) {
              throw hx::AutomationError(hx::ErrorCode::NotFound, std::string("k\0\x7F", 3));
            }});
  const std::string refused = "Error 429: Cannot create object: no loaded library registers ";
  const HttpReply script = site.Handle({"GET", "/page"});
  EXPECT_NE(script.body.find("<p>" + refused + "&#39;HX\\x00x\\x0A&#39;</p>"), std::string::npos)
      << script.body;
  EXPECT_NE(
      script.body.find("<pre>/page: page.lua:1: " + refused + "&#39;HX\\x00x\\x0A&#39;</pre>"),
      std::string::npos)
      << script.body;
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "/page: page.lua:1: " + refused + std::string("'HX\0x\n'", 7));
  const HttpReply cpp = site.Handle({"GET", "/cpp"});
  EXPECT_NE(cpp.body.find("<p>Error 35601: Element not found: k\\x00\\x7F</p>"), std::string::npos)
      << cpp.body;
  std::filesystem::remove_all(folder);
}

TEST_F(DemoPages, EveryPageAnswers) {
  for (const char* target :
       {"/", "/treeview", "/listview", "/monthview", "/day?MV=2/29/2024", "/folders"}) {
    if (!ListBuilt() &&
        (std::string_view(target) == "/listview" || std::string_view(target) == "/folders")) {
      continue;
    }
    const HttpReply reply = Fetch(Classic(target));
    EXPECT_EQ(reply.status, 200u) << target << "\n" << reply.body;
    EXPECT_NE(reply.body.find("</html>"), std::string::npos) << target;
  }
  if (ListBuilt()) {
    EXPECT_EQ(Fetch("/").body.find("not built"), std::string::npos);
  }
}

TEST_F(DemoPages, SwitchesAndFoldersGiveTheirViews) {
  for (int style = 0; style < 8; ++style) {
    for (const char* lines : {"0", "1"}) {
      const std::string target = "/treeview?style=" + std::to_string(style) + "&lines=" + lines +
                                 "&single=1&scroll=1&class=2&sNode=c-users&Exp=Y";
      EXPECT_EQ(Fetch(Classic(target)).status, 200u) << target;
    }
  }
  for (int view = 0; view < 4 && ListBuilt(); ++view) {
    for (const char* folder : {"computer", "c", "c-users-anna-pictures", "d-archive", "junk"}) {
      const std::string target = "/listview?view=" + std::to_string(view) + "&folder=" + folder +
                                 "&grid=1&headers=1&picture=1";
      EXPECT_EQ(Fetch(Classic(target)).status, 200u) << target;
    }
  }
}

// The first plus toggle of a fresh tree opens the first root: its minus image and its children.
TEST_F(DemoPages, FirstPlusToggleLeadsToTheOpenedNode) {
  const HttpReply first = Fetch(Classic("/treeview"));
  ASSERT_EQ(first.status, 200u);
  std::smatch toggle;
  const std::regex plusToggle(R"re(HREF="([^"]*)" ><IMG [^>]*SRC="images/tv_plus)re");
  ASSERT_TRUE(std::regex_search(first.body, toggle, plusToggle)) << first.body;
  EXPECT_EQ(first.body.find("System (C:)"), std::string::npos);

  // As a browser reads the attribute, so the markup switch it carries is read back.
  const HttpReply opened =
      Fetch("/" + std::regex_replace(toggle[1].str(), std::regex("&amp;"), "&"));
  ASSERT_EQ(opened.status, 200u) << toggle[1];
  EXPECT_NE(opened.body.find("images/tv_minusdotst.gif"), std::string::npos);
  EXPECT_NE(opened.body.find("System (C:)"), std::string::npos);
  EXPECT_NE(opened.body.find("Data (D:)"), std::string::npos);
  EXPECT_NE(opened.body.find("<dd id=\"full-path\">Computer</dd>"), std::string::npos);
}

// Opening three levels of the Folders tree, then following a folder of the list: the tree
// keeps the three open, and the list's folder is selected below them. Only the open branches
// are in the tree.
TEST_F(DemoPages, FoldersListLinkKeepsTheTreeOpen) {
  if (!ListBuilt()) GTEST_SKIP() << "the ListView library is not built";
  const auto follow = [&](const std::string& href) {
    std::string target = "/" + std::regex_replace(href, std::regex("&amp;"), "&");
    const HttpReply reply = Fetch(target.substr(0, target.find('#')));
    EXPECT_EQ(reply.status, 200u) << target;
    return reply.body;
  };
  std::string body = Fetch(Classic("/folders")).body;
  std::string opened;  // the encoded path of the folder opened last
  for (int level = 1; level <= 3; ++level) {
    std::smatch toggle;
    const std::regex plus("HREF=\"(folders\\?[^\"]*sNode=(" +
                          (opened.empty() ? "" : opened + "%2F") +
                          "[^\"&%]*)&Exp=Y)\" ><IMG [^>]*tv_plus");
    ASSERT_TRUE(std::regex_search(body, toggle, plus)) << level << "\n" << body;
    opened = toggle[2].str();
    body = follow(toggle[1].str());
    EXPECT_NE(body.find("sNode=" + opened + "&Exp=N"), std::string::npos) << opened;
  }
  std::smatch entry;
  const std::regex listLink("<A CLASS=\"lv\" HREF=\"([^\"]*sNode=(" + opened +
                            "%2F[^\"&]*)&(?:amp;)?Exp=N)\"");
  ASSERT_TRUE(std::regex_search(body, entry, listLink)) << body;
  const std::string chosen = entry[2].str();
  body = follow(entry[1].str());
  // The three levels are still open (minus boxes), the chosen folder is selected and closed.
  std::string ancestor;
  for (std::size_t at = 0; at != std::string::npos && at < opened.size();) {
    const std::size_t slash = opened.find("%2F", at);
    ancestor = opened.substr(0, slash);
    // The demo's accessible markup names the minus image after its toggle.
    EXPECT_TRUE(std::regex_search(
        body,
        std::regex("sNode=" + ancestor +
                   "&Exp=N\" ><IMG ALT=\"Close [^\"]+\" ALIGN=ABSMIDDLE SRC=\"images/tv_minus")))
        << ancestor << "\n"
        << body;
    at = slash == std::string::npos ? slash : slash + 3;
  }
  EXPECT_NE(body.find("sNode=" + chosen + "&Exp=Y"), std::string::npos) << chosen;
  EXPECT_NE(body.find("<p class=\"crumbs\" id=\"crumbs\"><a href="), std::string::npos);
  const std::smatch count = [&] {
    std::smatch m;
    std::regex_search(body, m, std::regex("<p class=\"note\">([0-9]+) of 1,000,000"));
    return m;
  }();
  ASSERT_FALSE(count.empty());
  EXPECT_LT(std::stoi(count[1].str()), 100);
}

// The Folders page's tree and sorted, paged list each carry the other's state: following a
// header link, the pager's Next and then a tree toggle, each taken from the markup, keeps the
// order, the page and the open folders.
TEST_F(DemoPages, FoldersKeepTheListsOrderPageAndTheOpenFolders) {
  if (!ListBuilt()) GTEST_SKIP() << "the ListView library is not built";
  const auto follow = [&](const std::string& href) {
    const std::string target = "/" + std::regex_replace(href, std::regex("&amp;"), "&");
    const HttpReply reply = Fetch(target.substr(0, target.find('#')));
    EXPECT_EQ(reply.status, 200u) << target;
    return reply.body;
  };
  const auto link = [](const std::string& body, const std::string& pattern) {
    std::smatch found;
    return std::regex_search(body, found, std::regex(pattern)) ? found[1].str() : std::string();
  };
  const auto isOpen = [](const std::string& body, const std::string& key) {
    return std::regex_search(body, std::regex("sNode=" + key + "&Exp=N\" ><IMG [^>]*tv_minus"));
  };
  // The Size column of the shown rows: numbers ascending, then the folders' empty cells.
  const auto sizesAscend = [](const std::string& body) {
    const std::regex size("<TD CLASS=\"lv\" ALIGN=RIGHT NOWRAP >&nbsp;([0-9]*)</TD>");
    std::vector<std::string> sizes;
    for (std::sregex_iterator at(body.begin(), body.end(), size), end; at != end; ++at) {
      sizes.push_back((*at)[1].str());
    }
    const auto before = [](const std::string& a, const std::string& b) {
      if (a.empty() || b.empty()) return !a.empty() && b.empty();
      return std::stoi(a) < std::stoi(b);
    };
    return !sizes.empty() && std::is_sorted(sizes.begin(), sizes.end(), before);
  };
  const auto shownPage = [&](const std::string& body) {
    return link(body, "<p class=\"note\" id=\"page\">(Page [0-9]+ of [0-9]+)\\.");
  };
  // Follows the plus toggles of the children of an open folder (its encoded key) in turn, up to
  // the first whose page's note matches; gives that child's key and its page.
  const auto openChild = [&](const std::string& body, const std::string& parent,
                             const std::string& note) {
    const std::regex toggle("HREF=\"(folders\\?[^\"]*sNode=(" + parent +
                            "%2F[^\"&]*)&Exp=Y)\" ><IMG [^>]*tv_plus");
    for (std::sregex_iterator at(body.begin(), body.end(), toggle), end; at != end; ++at) {
      std::string opened = follow((*at)[1].str());
      if (std::regex_search(shownPage(opened), std::regex(note))) {
        return std::pair((*at)[2].str(), std::move(opened));
      }
    }
    return std::pair(std::string(), std::string());
  };
  const auto selected = [](const std::string& body, const std::string& key) {
    const std::size_t slash = key.rfind("%2F");
    const std::string name = slash == std::string::npos ? key : key.substr(slash + 3);
    return body.find("<b>" + name + "</b></p>") != std::string::npos;
  };

  // In the accessible markup and in the classic one.
  for (const std::string& start : {Classic("/folders"), Classic("/folders?a11y=0")}) {
    SCOPED_TRACE(start);
    // Open the first root, then a child of it whose list has more than one page.
    std::string body = Fetch(start).body;
    const std::string root = link(body, "sNode=([^\"&%]*)&Exp=Y\" ><IMG [^>]*tv_plus");
    ASSERT_FALSE(root.empty()) << body;
    body = follow(link(body, "HREF=\"(folders\\?[^\"]*sNode=" + root + "&Exp=Y)\""));
    ASSERT_TRUE(isOpen(body, root)) << body;
    std::string folder;
    std::tie(folder, body) = openChild(body, root, "of ([2-9]|[0-9]{2,})$");
    ASSERT_FALSE(folder.empty()) << "no child of " << root << " with two pages";
    const auto expectTreeKept = [&](const std::string& after) {
      EXPECT_TRUE(isOpen(body, root) && isOpen(body, folder)) << after << " closed the tree";
      EXPECT_TRUE(selected(body, folder)) << after << " lost the selection";
    };

    const std::string header = link(body, "HREF=\"([^\"]*)\" >Size \\(KB\\)</A>");
    ASSERT_FALSE(header.empty()) << body;
    body = follow(header);
    EXPECT_TRUE(sizesAscend(body)) << body;
    expectTreeKept("the header link");

    const std::string next = link(body, "HREF=\"([^\"]*)\" >Next</A>");
    ASSERT_FALSE(next.empty()) << body;
    body = follow(next);
    EXPECT_EQ(shownPage(body).substr(0, 7), "Page 2 ");
    EXPECT_TRUE(sizesAscend(body)) << body;
    expectTreeKept("the pager");

    // A toggle opens a child of the folder and selects it: its list is in the same order, on
    // page 2 when it has one, and the folders above stay open.
    const std::regex toggles("HREF=\"([^\"]*)\" ><IMG [^>]*tv_(plus|minus)");
    for (std::sregex_iterator at(body.begin(), body.end(), toggles), end; at != end; ++at) {
      const std::string toggle = std::regex_replace((*at)[1].str(), std::regex("&amp;"), "&");
      EXPECT_NE(toggle.find("LVSort=1&LVOrder=A&LVPage=2&"), std::string::npos) << toggle;
    }
    const auto [child, opened] = openChild(body, folder, "^Page 2 ");
    ASSERT_FALSE(child.empty()) << "no child of " << folder << " opened on page 2";
    EXPECT_TRUE(sizesAscend(opened)) << opened;
    EXPECT_TRUE(isOpen(opened, root) && isOpen(opened, folder) && isOpen(opened, child)) << opened;
    EXPECT_TRUE(selected(opened, child)) << opened;

    // A link to another folder (here the crumb of the folder above) keeps the order and the open
    // folders, and starts that folder's list at page 1.
    const std::string crumb =
        link(opened, "<a href=\"(folders\\?[^\"]*sNode=" + folder + "&amp;Exp=Y)\">");
    ASSERT_FALSE(crumb.empty()) << opened;
    EXPECT_EQ(crumb.find("LVPage"), std::string::npos) << crumb;
    body = follow(crumb);
    EXPECT_EQ(shownPage(body).substr(0, 7), "Page 1 ");
    EXPECT_TRUE(sizesAscend(body)) << body;
    EXPECT_TRUE(isOpen(body, child)) << body;
    expectTreeKept("a crumb");
  }
}

// Quotes and angle brackets a client puts in the path or in Node and sNode never reach the
// markup raw: the path stays percent-encoded, the values name no node. %22zq%3Cxss%3E is the
// marker "zq<xss>; the pages' own markup has neither "zq nor <xss.
TEST_F(DemoPages, OutsideInputNeverReachesTheMarkupRaw) {
  const auto expectNoMarker = [](const HttpReply& reply, std::string_view target) {
    EXPECT_EQ(reply.status, 200u) << target;
    EXPECT_EQ(reply.body.find("<xss"), std::string::npos) << target;
    EXPECT_EQ(reply.body.find("\"zq"), std::string::npos) << target;
  };
  site.Add({"/tree%22zq%3Cxss%3E", "", {"HXTREE.ASPTreeView"}, hx::host::demo::TreeViewPage});
  const std::string encodedPath = Classic("/tree%22zq%3Cxss%3E?sNode=computer&Exp=Y");
  const HttpReply tree = Fetch(encodedPath);
  expectNoMarker(tree, encodedPath);
  EXPECT_NE(tree.body.find("HREF=\"tree%22zq%3Cxss%3E?"), std::string::npos);

  for (const char* target : {
           "/treeview?Node=%22zq%3Cxss%3E&sNode=%22zq%3Cxss%3E&Exp=Y",
           "/treeview?scroll=1&Node=computer&Node=%22zq%3Cxss%3E&sNode=%22zq%3Cxss%3E&Exp=N",
           "/treeview?single=1&Node=%22zq%3Cxss%3E&sNode=computer&Exp=Y",
           "/monthview?MV=%22zq%3Cxss%3E&scheme=%22zq",
           "/day?MV=%22zq%3Cxss%3E",
       }) {
    expectNoMarker(Fetch(Classic(target)), target);
    expectNoMarker(Fetch(target), target);
  }
  if (ListBuilt()) {
    expectNoMarker(Fetch(Classic("/listview?folder=%22zq%3Cxss%3E&view=%22zq")), "/listview");
    expectNoMarker(Fetch("/listview?folder=%22zq%3Cxss%3E&view=%22zq"), "/listview");
  }
  EXPECT_NE(Fetch(Classic("/day?MV=%22zq%3Cxss%3E")).body.find("&quot;zq&lt;xss&gt;"),
            std::string::npos);
}

// Keys holding a quote or angle brackets, opened and carried forward in Node values.
TEST_F(DemoPages, AwkwardKeysTravelEncoded) {
  site.Add({"/keys", "", {"HXTREE.ASPTreeView"}, [](hx::host::Page& page) {
              Dispatch tree = page.Create("HXTREE.ASPTreeView");
              tree.Let("AutoScrolling", true);
              Dispatch nodes = tree.Get("Nodes");
              nodes.Call("Add", Omit, Omit, "a\"b", "A");
              nodes.Call("Add", "a\"b", 4, "<c>", "C");
              nodes.Call("Add", "<c>", 4, "d'&", "D");
              nodes.Call("Add", "d'&", 4, "e", "E");
              tree.Call("Show");
            }});
  const HttpReply reply = Fetch("/keys?Node=a%22b&sNode=%3Cc%3E&Exp=Y");
  ASSERT_EQ(reply.status, 200u);
  EXPECT_NE(reply.body.find("&nbsp;D"), std::string::npos) << reply.body;  // <c> is open
  EXPECT_NE(reply.body.find("sNode=d%27%26&Exp=Y"), std::string::npos);
  for (const char* raw : {"a\"b", "<c>"}) {
    EXPECT_EQ(reply.body.find(raw), std::string::npos) << raw << " in\n" << reply.body;
  }
}

// A client that picks a month at the edge of the date range gets today's month, not an error.
TEST_F(DemoPages, CalendarAtTheEdgeOfTheDateRangeAnswers) {
  for (const char* target : {"/monthview?MV=1/15/100", "/monthview?MV=12/15/9999"}) {
    const HttpReply reply = Fetch(Classic(target));
    EXPECT_EQ(reply.status, 200u) << target << "\n" << reply.body;
    EXPECT_NE(reply.body.find("</html>"), std::string::npos) << target;
  }
}

// The host sets the date setting through the linked library; the loader opened the same file,
// so the calendar the page creates by name renders with it.
TEST_F(DemoPages, DateSettingReachesTheLoadedCalendar) {
  hx::ConfigureServerDates("dd.MM.yyyy", "german");
  hx::SetTodaySource([] { return hx::Date::FromYmd(2024, 2, 15); });
  const HttpReply reply = Fetch(Classic("/monthview"));
  hx::ConfigureServerDates("M/d/yyyy", "english");
  hx::SetTodaySource({});
  ASSERT_EQ(reply.status, 200u);
  EXPECT_NE(reply.body.find("Februar 2024"), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("MV=15.03.2024"), std::string::npos);
  EXPECT_NE(reply.body.find("day?MV=29.02.2024"), std::string::npos);
}

// A page of a host with several locales answers in the one its request's Accept-Language
// matches, or the one it chooses with Server.Locale before it creates its calendar; a tag not
// configured is the page's error, naming the tags there are.
TEST_F(DemoPages, PageChoosesItsLocale) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hx-locale-site-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "page.lua")
      << "local to = Request.QueryString('to')\n"
         "if to ~= '' then Server.Locale = to end\n"
         "Server.Note = 'kept'\n"
         "local c = Server.CreateObject('HXMONT.ASPMonthView')\n"
         "Response.Write(tostring(Server.Locale), ' ', #Server.Locales, ' ', Server.Note)\n"
         "c.Show()\n";
  hx::CalendarTexts texts;
  texts.yearMonthPattern = "y年M月";
  const hx::ServerDates english, japanese("yyyy/MM/dd", hx::EnglishMonthNames(), texts);
  hx::host::SiteOptions options{{}, true, [](const std::string&) {}};
  options.locales.Add("en-US", &english);
  options.locales.Add("ja-JP", &japanese);
  hx::host::Site site(loader, folder, options);
  hx::SetTodaySource([] { return hx::Date::FromYmd(2027, 1, 5); });
  const auto fetch = [&](std::string_view target, std::string_view language) {
    return site.Handle({.method = "GET", .target = target, .acceptLanguage = language});
  };
  const HttpReply asked = fetch("/page", "ja");
  EXPECT_EQ(asked.body.rfind("ja-JP 2 kept", 0), 0u) << asked.body;
  EXPECT_NE(asked.body.find(">2027年1月</FONT>"), std::string::npos) << asked.body;
  EXPECT_EQ(asked.locale, "ja-JP");
  const HttpReply chosen = fetch("/page?to=EN-us", "ja");
  EXPECT_EQ(chosen.body.rfind("en-US 2 kept", 0), 0u) << chosen.body;
  EXPECT_NE(chosen.body.find(">January 2027</FONT>"), std::string::npos);
  EXPECT_EQ(chosen.locale, "en-US");
  const HttpReply refused = fetch("/page?to=de-DE%3Cb%3E", "ja");
  EXPECT_EQ(refused.status, 500u);
  EXPECT_NE(refused.body.find("Server.Locale: &quot;de-DE&lt;b&gt;&quot; is none of this "
                              "host&#39;s locales (en-US, ja-JP)"),
            std::string::npos)
      << refused.body;

  // A host of one language: nothing to choose, and no locale to show.
  hx::host::Site single(loader, folder, {{}, true, [](const std::string&) {}});
  const HttpReply plain =
      single.Handle({.method = "GET", .target = "/page", .acceptLanguage = "ja"});
  EXPECT_EQ(plain.body.rfind("nil 0 kept", 0), 0u) << plain.body;
  EXPECT_TRUE(plain.locale.empty());
  EXPECT_NE(single.Handle({.method = "GET", .target = "/page?to=en-US", .acceptLanguage = "ja"})
                .body.find("Server.Locale: this host answers in one language"),
            std::string::npos);
  hx::SetTodaySource({});
  std::filesystem::remove_all(folder);
}

// The comparison's fragment site (tools/compare/site) serves each control of a demo page alone:
// the very bytes the control writes on the demo page with the classic markup, from the demo's
// data, so that the peers of tools/load_compare.sh can be held to them with cmp.
// The C++ fragment pages (tools/compare/cpp_pages) added to a site, as `--pages` adds them.
class SiteRegistry : public hx::PageRegistry {
 public:
  explicit SiteRegistry(hx::host::Site& site) : site_(site) {}
  void Add(std::string_view path, hx::PageHandler handler) override {
    site_.Add({std::string(path), std::string(path), {}, std::move(handler)});
  }

 private:
  hx::host::Site& site_;
};

TEST_F(DemoPages, FragmentSiteServesTheDemoPagesControlsAlone) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hx-fragment-site-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(HX_FRAGMENT_SITE)) {
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  std::filesystem::copy_file(std::filesystem::path(HX_SITE_SOURCE) / "_demo_data.lua",
                             folder / "_demo_data.lua");
  hx::host::Site fragments(loader, folder);
  SiteRegistry registry(fragments);
  hx::host::fragments::RegisterFragmentPages(registry, "/cpp");
  hx::SetTodaySource([] { return hx::Date::FromYmd(2026, 12, 24); });
  const std::tuple<const char*, const char*, const char*> pages[] = {
      {"/monthview?a11y=0", "<TABLE WIDTH=\"180\" HEIGHT=\"180\"", "</TABLE>"},
      {"/monthview?a11y=0&MV=2/29/2024", "<TABLE WIDTH=\"180\"", "</TABLE>"},
      {"/treeview?Node=computer&Node=c&Node=d&Node=net&a11y=0", "<NOBR><SPAN", "</NOBR>"},
      {"/treeview?Node=fav&Node=c-users-anna&Node=gone&a11y=0", "<NOBR><SPAN", "</NOBR>"},
      {"/treeview?Node=NET&Node=%22%3E%3Cb%3E&sNode=net-print&a11y=1", "<NOBR><SPAN", "</NOBR>"},
      {"/listview?a11y=0", "<TABLE WIDTH=620", "</TABLE>"},
      {"/listview?a11y=1&LVSort=2&LVOrder=1", "<TABLE WIDTH=620", "</TABLE>"},
  };
  for (const auto& [target, opening, closing] : pages) {
    if (std::string_view(target).starts_with("/listview") && !ListBuilt()) continue;
    const HttpReply fragment = fragments.Handle({"GET", target});
    ASSERT_EQ(fragment.status, 200u) << target << fragment.body;
    EXPECT_TRUE(fragment.body.starts_with(opening)) << target << fragment.body;
    EXPECT_TRUE(fragment.body.ends_with(closing)) << target << fragment.body;
    const HttpReply page = Fetch(Classic(target));
    EXPECT_NE(page.body.find(fragment.body), std::string::npos) << target;
    // The C++ fragment page writes the Lua one's bytes.
    EXPECT_EQ(fragments.Handle({"GET", "/cpp" + std::string(target)}).body, fragment.body)
        << target;
    // The tree populated from its data writes what the page adding every node from Lua writes,
    // but for the page's name in its links.
    if (std::string_view(target).starts_with("/treeview")) {
      const std::string adding = "/treeview_adding" + std::string(target).substr(9);
      std::string added = fragments.Handle({"GET", adding}).body;
      for (std::size_t at = 0; (at = added.find("\"treeview_adding?", at)) != std::string::npos;) {
        added.replace(at, 17, "\"treeview?");
      }
      EXPECT_EQ(added, fragment.body) << adding;
    }
  }
  hx::SetTodaySource({});
  std::filesystem::remove_all(folder);
}

}  // namespace
