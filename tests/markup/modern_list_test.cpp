// The ListView's modern markup read back as HTML5: every view, a sorted and paged report, the
// pager, the custom properties and the texts escaped by default.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "html_check.h"
#include "hx/listview.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/page_state.h"

namespace {

using hx::Variant;
using markuptest::Checked;
using markuptest::Element;

// Renders list views in modern markup and checks the element tree that the strict reader builds
// from it. The fixture starts a page on an in-memory context; tests then set view properties, add
// files and call Show, which replaces the request's query and renders. Checked fails a test on any
// markup fault it records before the test looks at single elements. Further tests cover a list and
// a calendar sharing one page state, and the classic markup that a new list starts with.
const Variant kNone = Variant::Missing();

class ModernList : public ::testing::Test {
 protected:
  void SetUp() override {
    // Links are expected to name the page without its folder, so this address yields
    // "files.asp?..." in the checks.
    context->request->url = "/app/files.asp";
    view.OnStartPage(context);
    // A list starts out with classic markup, so the modern one has to be chosen before anything is
    // rendered.
    view.Markup(hx::hxModern);
    view.ImagePath("img");
  }
  void TearDown() override { view.OnEndPage(); }

  // Files "f1" .. "fN" with a size column whose sort values run backwards.
  void AddFiles(int count) {
    const auto columns = view.ColumnHeaders();
    columns->Add(kNone, kNone, "Name", 150);
    columns->Add(kNone, kNone, "Size", 0, hx::lvwRight);
    columns->Add(kNone, kNone, "Type");
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      const auto item = view.ListItems()->Add(kNone, kNone, "f" + n, "file32.gif", "file16.gif",
                                              "open.asp?f=" + n);
      // Only the Size cell is added. The Type column has a header but no sub-item, which gives the
      // report an empty third cell to check.
      const auto size = item->ListSubItems()->Add(kNone, kNone, n + " KB");
      // f1 gets 99 and f10 gets 90, so descending by value keeps the order in which the files were
      // added, while their texts "1 KB" to "10 KB" play no part.
      size->SortValue(Variant(100 - i));
    }
  }

  // The query is replaced whole on each call, so Show() without arguments renders as a first visit
  // with no sort or page request. It is set after OnStartPage, so the view has to pick it up from
  // the shared context later than that.
  std::string Show(std::vector<std::pair<std::string, std::string>> query = {}) {
    context->request->query = std::move(query);
    return view.ViewSource();
  }

  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView view;
};

// An element's text includes that of its descendants, so a list entry gives the same text whether
// its word stands in a link or a span.
std::vector<std::string> Texts(const std::vector<const Element*>& elements) {
  std::vector<std::string> texts;
  for (const Element* element : elements) texts.push_back(element->text);
  return texts;
}

TEST_F(ModernList, SortedPagedReportIsATableWithSortStateAndAPagerNav) {
  view.View(hx::lvwReport);
  view.AllowSorting(true);
  view.AllowPaging(true);
  view.PageSize(3);
  view.StateName("F");
  // Ten files at three to a page make four pages, which is why the pager below lists the numbers 1
  // to 4.
  AddFiles(10);
  // Sorted by size descending: the sort values run backwards, so f1 comes last.
  const auto document = Checked(Show({{"FSort", "1"}, {"FOrder", "D"}, {"FPage", "2"}}));
  const Element& wrapper = *document.root.children.front();
  EXPECT_EQ(wrapper.name, "div");
  EXPECT_TRUE(wrapper.HasClass("hx-list") && wrapper.HasClass("hx-list-report"));

  const auto headers = wrapper.All("th");
  ASSERT_EQ(headers.size(), 3U);
  EXPECT_FALSE(headers[0]->Has("aria-sort"));
  EXPECT_EQ(headers[1]->Attribute("aria-sort"), "descending");
  EXPECT_TRUE(headers[1]->HasClass("hx-end"));
  // A header's link sorts by its column; the sorted one's ascending link turns it around.
  EXPECT_EQ(headers[0]->All("a")[0]->Attribute("href"),
            "files.asp?FSort=0&amp;FOrder=A&amp;FPage=1");
  // Attribute values are kept as written, without decoding, so the expected address contains
  // &amp;amp; in its escaped form. Sorting anew also goes back to page 1.
  EXPECT_EQ(headers[1]->All("a")[0]->Attribute("href"),
            "files.asp?FSort=1&amp;FOrder=A&amp;FPage=1");
  EXPECT_EQ(wrapper.All("thead").size(), 1U);
  EXPECT_EQ(wrapper.All("col")[0]->Attribute("style"), "--hx-column-width: 150px");

  // Page 2 of the items by size descending: their sort values 96, 95, 94 are f4, f5, f6 ...
  // descending by SortValue is ascending by number.
  const auto rows = wrapper.All("tbody")[0]->All("tr");
  // Page 2 skips the three highest values, 99, 98 and 97, and so begins with f4.
  std::vector<std::string> names;
  for (const Element* row : rows) names.push_back(row->All("td")[0]->text);
  EXPECT_EQ(names, (std::vector<std::string>{"f4", "f5", "f6"}));
  EXPECT_EQ(rows[0]->All("a")[0]->Attribute("href"), "open.asp?f=4");
  EXPECT_EQ(rows[0]->All("img")[0]->Attribute("src"), "img/file16.gif");
  EXPECT_EQ(rows[0]->All("td")[2]->text, "");  // no Type sub-item: an empty cell

  const auto navs = wrapper.All("nav");
  ASSERT_EQ(navs.size(), 1U);
  EXPECT_EQ(navs[0]->Attribute("aria-label"), "Pages");
  EXPECT_EQ(Texts(navs[0]->All("li")),
            (std::vector<std::string>{"First", "Previous", "1", "2", "3", "4", "Next", "Last"}));
  const auto links = navs[0]->All("a");
  std::vector<std::string> current;
  for (const Element* link : links) {
    if (link->Has("aria-current"))
      current.push_back(link->text + "=" + link->Attribute("aria-current"));
  }
  EXPECT_EQ(current, (std::vector<std::string>{"2=page"}));
  // From page 2 all four words lead somewhere, so they are links along with the four numbers. The
  // current number is a link too, told apart only by aria-current.
  EXPECT_EQ(links.size(), 8U);
  // Pager links keep the sort column and order of the request; otherwise moving to another page
  // would lose the sorting.
  EXPECT_EQ(links[0]->Attribute("href"), "files.asp?FPage=1&amp;FSort=1&amp;FOrder=D");
}

TEST_F(ModernList, PagerWordsThatLeadNowhereAreText) {
  view.View(hx::lvwReport);
  view.AllowPaging(true);
  view.PageSize(4);
  // Six files at four to a page make two pages, and without a query the first is shown: nothing
  // lies before it, so First and Previous become spans.
  AddFiles(6);
  const auto document = Checked(Show());
  const Element& nav = *document.root.All("nav")[0];
  EXPECT_EQ(Texts(nav.All("a")), (std::vector<std::string>{"1", "2", "Next", "Last"}));
  EXPECT_EQ(Texts(nav.All("span")), (std::vector<std::string>{"First", "Previous"}));
  EXPECT_EQ(nav.All("a")[0]->Attribute("aria-current"), "page");
}

struct ViewCase {
  hx::lvwASPListView view;
  const char* wrapperClass;
  const char* listClass;
  // The number of figure elements expected, and of figcaption elements as well. It is 0 for the
  // list view, whose entries are plain list items.
  std::size_t figures;
  const char* imageWidth;
};

TEST_F(ModernList, IconSmallIconAndListViewsAreLists) {
  const ViewCase cases[] = {
      {hx::lvwIcon, "hx-list-icon", "hx-figures", 3, "32"},
      {hx::lvwSmallIcon, "hx-list-smallicon", "hx-figures", 3, "16"},
      {hx::lvwList, "hx-list-list", "hx-columns", 0, "16"},
  };
  // The files are added once, outside the loop, so the three views render the same items and only
  // the markup around them may differ.
  AddFiles(3);
  view.ListItems()->Item(Variant(2))->Ghosted(true);
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.wrapperClass);
    view.View(c.view);
    const auto document = Checked(Show());
    const Element& wrapper = *document.root.children.front();
    EXPECT_TRUE(wrapper.HasClass(c.wrapperClass));
    const auto lists = wrapper.All("ul");
    // An assertion rather than an expectation, because the next lines index the first list and
    // would read past the end if there were none.
    ASSERT_EQ(lists.size(), 1U);
    EXPECT_TRUE(lists[0]->HasClass(c.listClass));
    const auto entries = lists[0]->All("li");
    EXPECT_EQ(Texts(entries), (std::vector<std::string>{"f1", "f2", "f3"}));
    EXPECT_EQ(wrapper.All("figure").size(), c.figures);
    EXPECT_EQ(wrapper.All("figcaption").size(), c.figures);
    EXPECT_EQ(wrapper.All("img")[0]->Attribute("width"), c.imageWidth);
    // The ghosted item: greyed by its class, without its link.
    EXPECT_TRUE(entries[1]->HasClass("hx-ghosted"));
    EXPECT_TRUE(entries[1]->All("a").empty());
    EXPECT_EQ(entries[0]->All("a").size(), 1U);
  }
}

TEST_F(ModernList, TextsAreEscapedUnlessThePageTurnsItOff) {
  view.View(hx::lvwList);
  const auto item =
      view.ListItems()->Add(kNone, kNone, "<b>x</b> & y", kNone, kNone, "javascript:alert(1)");
  item->ToolTipText("\"quoted\"");
  const std::string escaped = Show();
  const auto document = Checked(escaped);
  const Element& link = *document.root.All("a")[0];
  // The script address given to the item is not written out; the link leads to "#" instead.
  EXPECT_EQ(link.Attribute("href"), "#");
  EXPECT_EQ(link.Attribute("title"), "&quot;quoted&quot;");
  EXPECT_NE(escaped.find("&lt;b&gt;x&lt;/b&gt; &amp; y"), std::string::npos);
  EXPECT_TRUE(view.EncodeTexts());
  view.EncodeTexts(false);
  // This render is searched as plain text and not passed to Checked, which would report the
  // unescaped ampersand as a fault.
  EXPECT_NE(Show().find("<b>x</b> & y"), std::string::npos);
}

// A colour or width the page set reaches the wrapper only as a CSS value.
TEST_F(ModernList, CustomPropertiesOnlyForCssValues) {
  struct Case {
    const char* backColor;
    // The whole style attribute is compared, so a rejected colour must leave no trace. The width
    // appears in each row although the test sets none: 350px is the list's default.
    const char* style;
  };
  const Case cases[] = {
      {"", "--hx-width: 350px"},
      {"#CC0000", "--hx-back: #CC0000; --hx-width: 350px"},
      {"red", "--hx-back: red; --hx-width: 350px"},
      {"rgb(10, 20, 30)", "--hx-back: rgb(10, 20, 30); --hx-width: 350px"},
      {"red; background:url(x)", "--hx-width: 350px"},
      {"expression(alert(1))", "--hx-width: 350px"},
      {"#12345", "--hx-width: 350px"},
      {"\"><script>", "--hx-width: 350px"},
  };
  view.View(hx::lvwIcon);
  AddFiles(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backColor);
    view.BackColor(c.backColor);
    const auto document = Checked(Show());
    EXPECT_EQ(document.root.children.front()->Attribute("style"), c.style);
  }
  // An item's colour goes on its text, under the same rule.
  view.ListItems()->Item(Variant(1))->ForeColor("10vh");
  // "10vh" is no colour, so the item's text gets no span at all, rather than one with an empty
  // style.
  EXPECT_TRUE(Checked(Show()).root.All("span").empty());
  view.ListItems()->Item(Variant(1))->ForeColor("hsl(120, 50%, 25%)");
  EXPECT_EQ(Checked(Show()).root.All("span")[0]->Attribute("style"),
            "--hx-fore: hsl(120, 50%, 25%)");
}

// A list and a calendar in one page state: each one's links carry the other's state, escaped.
TEST(ModernPageState, EachLinkCarriesTheOthersState) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/files.page";
  // The two controls use different names in the query, LVPage for the list and MV for the
  // calendar, so one request can hold the state of both.
  context->request->query = {{"LVPage", "2"}, {"MV", "3/15/2024"}};
  auto list = std::make_shared<hx::ASPListView>();
  auto calendar = std::make_shared<hx::ASPMonthView>();
  list->OnStartPage(context);
  calendar->OnStartPage(context);
  auto state = std::make_shared<hx::PageState>(context);
  // Both controls join the state before either is rendered, since each one's links have to include
  // what the other was asked to show.
  state->Add(hx::ObjectRef(list));
  state->Add(hx::ObjectRef(calendar));
  list->Markup(hx::hxModern);
  calendar->Markup(hx::hxModern);
  list->View(hx::lvwList);
  list->AllowPaging(true);
  list->PageSize(1);
  for (const char* name : {"x", "y", "z"}) list->ListItems()->Add(kNone, kNone, name);
  // The first pager link is First, hence LVPage=1. The calendar's date is carried along with its
  // slashes percent-encoded, while the calendar writes them plain in its own links.
  const auto listDocument = Checked(list->ViewSource());
  EXPECT_EQ(listDocument.root.All("nav")[0]->All("a")[0]->Attribute("href"),
            "files.page?LVPage=1&amp;MV=3%2F15%2F2024");
  // The first caption link goes back a month, from 3/15/2024 to 2/15/2024, and keeps the list on
  // page 2.
  const auto calendarDocument = Checked(calendar->ViewSource());
  EXPECT_EQ(calendarDocument.root.All("caption")[0]->All("a")[0]->Attribute("href"),
            "files.page?MV=2/15/2024&amp;LVPage=2");
}

TEST_F(ModernList, ClassicMarkupStaysTheDefault) {
  hx::ASPListView classic;
  EXPECT_EQ(classic.Markup(), hx::hxClassic);
  // Escaping follows the markup: it is off for a new classic list, while the modern one above
  // reports it on without being told.
  EXPECT_FALSE(classic.EncodeTexts());
  view.Markup(hx::hxClassic);
  view.View(hx::lvwIcon);
  AddFiles(1);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the markup begins with this table tag.
  EXPECT_EQ(Show().rfind("<TABLE WIDTH=350", 0), 0U);
}

}  // namespace
