// Sorting and paging as a page sees them: the header cells' sort links and the pager as golden
// pieces, the shown page in every view, the request's parameters, StateQuery and QueryString,
// and the control with the new members at their defaults writing exactly what it wrote before.

#include <regex>
#include <string>
#include <vector>

#include "render_support.h"

namespace {

using hx::ErrorCode;
using hx::Variant;
using listtest::FailureOf;
using listtest::Joined;
using listtest::ListRender;

// Stands for an argument left out of Add. With the first two left out, a new item goes to the end
// of its collection, so items are numbered from 1 in the order they are added.
const Variant kNone = Variant::Missing();

class SortPage : public ListRender {
 protected:
  void SetUp() override {
    ListRender::SetUp();
    context->request->url = "/app/files.asp";
  }

  // Items i01, i02, ... with one sub-item each, s01, s02, ...
  void AddItems(int count) {
    for (int i = 1; i <= count; ++i) {
      // Padded to two digits, so that the pattern in ShownTexts finds the text and the order by
      // text is the order by number. This holds up to 99 items.
      const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
      AddItem("i" + number)->ListSubItems()->Add(kNone, kNone, "s" + number);
    }
  }

  void AddColumns(int count) {
    for (int k = 0; k < count; ++k) headers->Add(kNone, kNone, "H" + std::to_string(k));
  }

  // The item texts in the order the markup shows them.
  std::vector<std::string> ShownTexts() {
    // Renders the list anew, so a call also has a render's effects on the control: the request is
    // read where sorting or paging is allowed, and the sizes of the shown items are written back.
    const std::string markup = Joined(Pieces());
    std::vector<std::string> texts;
    const std::regex item("i[0-9][0-9]");
    for (std::sregex_iterator it(markup.begin(), markup.end(), item), end; it != end; ++it) {
      texts.push_back(it->str());
    }
    return texts;
  }

  std::vector<std::string> Texts(std::initializer_list<int> numbers) {
    std::vector<std::string> texts;
    for (int n : numbers) texts.push_back((n < 10 ? "i0" : "i") + std::to_string(n));
    return texts;
  }
};

// With the new members at their defaults (or given values that only matter with Sorted,
// PageSize, AllowSorting or AllowPaging) every view writes what it wrote before, and the
// control never asks for Request: the context here fails when it is asked.
TEST_F(SortPage, DefaultsWriteEveryPieceAsBeforeAndAskForNoRequest) {
  struct Setup {
    const char* name;
    std::function<void(hx::ASPListView&)> apply;
  };
  const Setup setups[] = {{"defaults", [](hx::ASPListView&) {}},
                          {"members that take effect only with others",
                           [](hx::ASPListView& v) {
                             v.SortKey(1);
                             v.SortOrder(hx::lvwDescending);
                             v.CurrentPage(3);
                             v.StateName("Files");
                             v.QueryString("a=1");
                           }},
                          {"one page", [](hx::ASPListView& v) { v.PageSize(100); }},
                          {"page size below 1", [](hx::ASPListView& v) {
                             // A size below 1 puts the whole list on one page, so asking for page
                             // 2 still shows all four items.
                             v.PageSize(-1);
                             v.CurrentPage(2);
                           }}};
  for (int viewNumber = 0; viewNumber < 5; ++viewNumber) {
    for (const Setup& setup : setups) {
      const auto build = [&](hx::ASPListView& v, const std::shared_ptr<hx::MemoryContext>& page) {
        v.OnStartPage(page);
        v.View(static_cast<hx::lvwASPListView>(viewNumber));
        v.Class("c");
        for (const char* text : {"b", "a", "10", "9"}) {
          v.ListItems()
              ->Add(kNone, kNone, text, "i.gif", "s.gif", "x.asp")
              ->ListSubItems()
              ->Add(kNone, kNone, "sub");
        }
        v.ColumnHeaders()->Add(kNone, kNone, "Name", 100);
        v.ColumnHeaders()->Add(kNone, kNone, "Size", 50, hx::lvwRight, "z.gif");
      };
      hx::ASPListView plain;
      const auto plainPage = std::make_shared<hx::MemoryContext>();
      build(plain, plainPage);
      plain.Show();

      hx::ASPListView changed;
      const auto noRequest = std::make_shared<hx::MemoryContext>();
      noRequest->requestFailure = ErrorCode::InvalidArgument;
      build(changed, noRequest);
      setup.apply(changed);
      changed.Show();
      // Compares the pieces one by one and not the joined text, so a changed split between writes
      // fails too.
      EXPECT_EQ(noRequest->response->writes, plainPage->response->writes)
          << "View " << viewNumber << ", " << setup.name;
      EXPECT_EQ(changed.ViewSource(), Joined(plainPage->response->writes));
      EXPECT_FALSE(changed.Sorted());
      EXPECT_EQ(changed.StateQuery(), "");
    }
  }
}

TEST_F(SortPage, GoldenHeaderCells) {
  view.View(hx::lvwReport);
  view.ImagePath("img");
  view.Class("c");
  view.AllowSorting(true);
  view.QueryString("folder=a");
  headers->Add(kNone, kNone, "Name", 100, hx::lvwCenter, "n.gif");
  headers->Add(kNone, kNone, "Size", 0, hx::lvwRight);
  const std::vector<std::string> unsorted = Pieces();
  ASSERT_EQ(unsorted.size(), 7u) << "with the remainder cell";
  // Pieces 2 and 3 are the header cells of the two columns. The first is written ALIGN=LEFT
  // although it was added with lvwCenter, while the second keeps its own alignment. The link
  // carries the sort, then the order, then the control's QueryString.
  EXPECT_EQ(unsorted[2],
            "<TD CLASS=\"c\" WIDTH=100 ALIGN=LEFT NOWRAP >&nbsp;"
            "<A CLASS=\"c\" HREF=\"files.asp?LVSort=0&LVOrder=A&folder=a\" >"
            "<IMG SRC=\"img/n.gif\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;"
            "Name</A></TD>");
  // A width of 0 leaves out the WIDTH attribute but not the blank around it, hence the two spaces
  // before ALIGN.
  EXPECT_EQ(unsorted[3],
            "<TD CLASS=\"c\"  ALIGN=RIGHT NOWRAP >&nbsp;"
            "<A CLASS=\"c\" HREF=\"files.asp?LVSort=1&LVOrder=A&folder=a\" >Size</A></TD>");

  // The sorted column ascending links to descending; with paging every sort starts on page 1.
  view.Sorted(true);
  view.SortKey(1);
  view.AllowPaging(true);
  view.Class("");
  const std::vector<std::string> sorted = Pieces();
  EXPECT_EQ(sorted[2],
            "<TD  WIDTH=100 ALIGN=LEFT NOWRAP >&nbsp;"
            "<A  HREF=\"files.asp?LVSort=0&LVOrder=A&LVPage=1&folder=a\" >"
            "<IMG SRC=\"img/n.gif\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;"
            "Name</A></TD>");
  EXPECT_EQ(sorted[3],
            "<TD   ALIGN=RIGHT NOWRAP >&nbsp;"
            "<A  HREF=\"files.asp?LVSort=1&LVOrder=D&LVPage=1&folder=a\" >Size</A></TD>");
  view.SortOrder(hx::lvwDescending);
  EXPECT_NE(Pieces()[3].find("LVSort=1&LVOrder=A&"), std::string::npos);

  // Hidden headers: no header cell and no link, but the request is still read.
  view.HideColumnHeaders(true);
  // The query asks for column 0 while the members still hold column 1, so the checks below can
  // tell that the request was taken over into SortKey. SortOrder was descending already.
  context->SetQuery("LVSort=0&LVOrder=D");
  EXPECT_EQ(Joined(Pieces()).find("<A"), std::string::npos);
  EXPECT_TRUE(view.Sorted());
  EXPECT_EQ(view.SortKey(), 0);
  EXPECT_EQ(view.SortOrder(), hx::lvwDescending);
}

TEST_F(SortPage, GoldenPager) {
  view.AllowPaging(true);
  // Six items one to a page make six pages. Around page 4 the pager lists two numbers on either
  // side, 2 to 6, and the shown page is plain text.
  view.PageSize(1);
  view.CurrentPage(4);
  view.QueryString("?x=1");
  AddItems(6);
  std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(pieces[pieces.size() - 2], "</TABLE>");
  EXPECT_EQ(pieces.back(),
            "<TABLE CELLPADDING=2 CELLSPACING=0 ><TR>"
            "<TD  ><A  HREF=\"files.asp?LVPage=1&x=1\" >First</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=3&x=1\" >Previous</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=2&x=1\" >2</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=3&x=1\" >3</A></TD>"
            "<TD  >4</TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=5&x=1\" >5</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=6&x=1\" >6</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=5&x=1\" >Next</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=6&x=1\" >Last</A></TD>"
            "</TR></TABLE>");

  // Sorting in effect rides along; the words come from the library's table.
  view.Class("p");
  // The pager's links now carry the sort, so that turning a page does not lose it. In these links
  // the page comes first, whereas a header link puts the sort first.
  view.AllowSorting(true);
  view.Sorted(true);
  view.SortKey(-3);  // counts as 0
  view.StateName("Files");
  // On the last page the window is cut to 4, 5, 6 and does not reach further back to make five
  // numbers. Next and Last become plain text.
  view.CurrentPage(6);
  // The words are held for the whole process, so they are set just before the render that uses
  // them and put back straight after it; otherwise later tests would see them.
  hx::SetListViewWords({"|<", "<", ">", ">|"});
  pieces = Pieces();
  hx::SetListViewWords({});
  EXPECT_EQ(pieces.back(),
            "<TABLE CELLPADDING=2 CELLSPACING=0 ><TR>"
            "<TD CLASS=\"p\" ><A CLASS=\"p\" HREF=\"files.asp?FilesPage=1&FilesSort=0&FilesOrder=A"
            "&x=1\" >|<</A></TD>"
            "<TD CLASS=\"p\" ><A CLASS=\"p\" HREF=\"files.asp?FilesPage=5&FilesSort=0&FilesOrder=A"
            "&x=1\" ><</A></TD>"
            "<TD CLASS=\"p\" ><A CLASS=\"p\" HREF=\"files.asp?FilesPage=4&FilesSort=0&FilesOrder=A"
            "&x=1\" >4</A></TD>"
            "<TD CLASS=\"p\" ><A CLASS=\"p\" HREF=\"files.asp?FilesPage=5&FilesSort=0&FilesOrder=A"
            "&x=1\" >5</A></TD>"
            "<TD CLASS=\"p\" >6</TD><TD CLASS=\"p\" >></TD><TD CLASS=\"p\" >>|</TD>"
            "</TR></TABLE>");
  EXPECT_EQ(hx::CurrentListViewWords(), hx::ListViewWords{});

  // One page, or a View outside 0 to 3: no pager.
  view.PageSize(6);
  EXPECT_EQ(Pieces().back(), "</TABLE>");
  view.PageSize(1);
  view.View(static_cast<hx::lvwASPListView>(4));
  context->response->writes.clear();
  view.Show();
  EXPECT_TRUE(context->response->writes.empty());
}

// The accessible markup tells which column sorts, and which way, on its header cell alone, and
// makes the pager a named navigation landmark; the links are the classic ones.
TEST_F(SortPage, AccessibleMarkupNamesTheSortAndThePager) {
  view.View(hx::lvwReport);
  view.AccessibleMarkup(true);
  view.AllowSorting(true);
  view.AllowPaging(true);
  view.PageSize(2);
  AddColumns(2);
  AddItems(3);
  context->SetQuery("LVSort=1&LVOrder=D");
  std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(pieces[2],
            "<TH scope=\"col\"   ALIGN=LEFT NOWRAP >&nbsp;"
            "<A  HREF=\"files.asp?LVSort=0&LVOrder=A&LVPage=1\" >H0</A></TH>");
  EXPECT_EQ(pieces[3],
            "<TH scope=\"col\"  aria-sort=\"descending\"  ALIGN=LEFT NOWRAP >&nbsp;"
            "<A  HREF=\"files.asp?LVSort=1&LVOrder=A&LVPage=1\" >H1</A></TH>");
  EXPECT_EQ(pieces.back(),
            "<NAV ARIA-LABEL=\"Pages\" ><TABLE CELLPADDING=2 CELLSPACING=0 ><TR>"
            "<TD  >First</TD><TD  >Previous</TD><TD  >1</TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=2&LVSort=1&LVOrder=D\" >2</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=2&LVSort=1&LVOrder=D\" >Next</A></TD>"
            "<TD  ><A  HREF=\"files.asp?LVPage=2&LVSort=1&LVOrder=D\" >Last</A></TD>"
            "</TR></TABLE></NAV>");

  // Without the option, the same request writes the classic cells and pager.
  view.AccessibleMarkup(false);
  pieces = Pieces();
  EXPECT_EQ(pieces[3].find("aria-sort"), std::string::npos);
  EXPECT_TRUE(pieces.back().starts_with("<TABLE CELLPADDING=2"));
}

// The pager of a list of three items two to a page, shown on page 1 of /app/files.asp.
std::string PagerOn(hx::ASPListView& view, std::shared_ptr<hx::ScriptingContext> context) {
  // The control may have served another page before. Starting a page gives it an empty list, so a
  // second call has three items again and not six.
  view.OnStartPage(std::move(context));
  view.AccessibleMarkup(true);
  view.AllowPaging(true);
  view.PageSize(2);
  for (const char* text : {"a", "b", "c"}) view.ListItems()->Add(kNone, kNone, text);
  // Must come before OnEndPage: with paging allowed the render reads the request, which needs the
  // context that OnEndPage lets go.
  const std::string markup = view.ViewSource();
  view.OnEndPage();
  // The pager is the last thing in the markup, so the rest from NAV on is the pager alone. This
  // needs two pages or more: without a NAV, find gives npos and substr throws std::out_of_range.
  return markup.substr(markup.find("<NAV"));
}

std::shared_ptr<hx::MemoryContext> FilesPage() {
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/app/files.asp";
  return page;
}

// The expected pager for page 1 of 2: First and Previous are plain text, while the number 2, Next
// and Last all lead to page 2.
std::string Pager(const char* pages, const char* first, const char* previous, const char* next,
                  const char* last) {
  return std::string("<NAV ARIA-LABEL=\"") + pages +
         "\" ><TABLE CELLPADDING=2 CELLSPACING=0 ><TR>"
         "<TD  >" +
         first + "</TD><TD  >" + previous +
         "</TD><TD  >1</TD>"
         "<TD  ><A  HREF=\"files.asp?LVPage=2\" >2</A></TD>"
         "<TD  ><A  HREF=\"files.asp?LVPage=2\" >" +
         next +
         "</A></TD>"
         "<TD  ><A  HREF=\"files.asp?LVPage=2\" >" +
         last + "</A></TD></TR></TABLE></NAV>";
}

// One control on one thread, on a German page and then on an English one: each pager speaks
// its page's words, the landmark's name included.
TEST(ListPageSettings, EachPageGivesItsOwnPagerWords) {
  hx::ASPListView view;
  auto german = FilesPage();
  // The literal is split after \xA4 because a hex escape takes in as many hex digits as follow,
  // and the c of chste is one. The fifth word names the navigation landmark.
  german->listWords = std::make_shared<hx::ListViewWords>(hx::ListViewWords{"Erste", "Vorherige",
                                                                            "N\xC3\xA4"
                                                                            "chste",
                                                                            "Letzte", "Seiten"});
  auto english = FilesPage();
  english->listWords = std::make_shared<hx::ListViewWords>();
  EXPECT_EQ(PagerOn(view, german), Pager("Seiten", "Erste", "Vorherige",
                                         "N\xC3\xA4"
                                         "chste",
                                         "Letzte"));
  EXPECT_EQ(PagerOn(view, english), Pager("Pages", "First", "Previous", "Next", "Last"));
  EXPECT_EQ(hx::CurrentListViewWords(), hx::ListViewWords{});
}

// A context compiled before page settings existed: it derives from ScriptingContext only.
class ContextWithoutSettings : public hx::ScriptingContext {
 public:
  std::shared_ptr<hx::Response> Response() override { return inner->Response(); }
  std::shared_ptr<hx::Request> Request() override { return inner->Request(); }
  std::shared_ptr<hx::MemoryContext> inner = FilesPage();
};

// It, and a context that leaves the words unset, get the process's words.
TEST(ListPageSettings, AContextWithoutSettingsGetsTheProcessWords) {
  hx::SetListViewWords({"|<", "<", ">", ">|", "Seiten"});
  hx::ASPListView view;
  const std::string plain = PagerOn(view, std::make_shared<ContextWithoutSettings>());
  const std::string unset = PagerOn(view, FilesPage());
  hx::SetListViewWords({});
  EXPECT_EQ(plain, Pager("Seiten", "|<", "<", ">", ">|"));
  EXPECT_EQ(unset, plain);
}

struct PagingCase {
  const char* name;
  int items;
  std::int32_t pageSize;
  std::int32_t currentPage;
  std::vector<int> shown;
  std::int32_t shownPage;
};

TEST_F(SortPage, OnlyTheShownPageIsRenderedInEveryView) {
  // Page counts round up and the page is brought into range. Five items by 2 give the pages 1-2,
  // 3-4 and 5, so page 9 becomes 3 and shows item 5 alone, and page -4 becomes 1. No items still
  // make one page, and a size of 0 makes one page of the whole list.
  const PagingCase cases[] = {
      {"no items", 0, 2, 1, {}, 1},
      {"page size 1", 3, 1, 2, {2}, 2},
      {"an exact multiple, last page", 4, 2, 2, {3, 4}, 2},
      {"a remainder", 5, 2, 3, {5}, 3},
      {"beyond the last page", 5, 2, 9, {5}, 3},
      {"page 0", 5, 2, 0, {1, 2}, 1},
      {"a page below 0", 5, 2, -4, {1, 2}, 1},
      {"page size 0: everything", 3, 0, 2, {1, 2, 3}, 1},
  };
  for (int viewNumber = 0; viewNumber < 4; ++viewNumber) {
    for (const PagingCase& c : cases) {
      // Gives each case new, empty collections. They must be fetched again, since AddColumns fills
      // headers and the height check reads items. Heights written by an earlier case would
      // otherwise spoil that check.
      view.OnStartPage(context);
      items = view.ListItems();
      headers = view.ColumnHeaders();
      AddColumns(2);
      AddItems(c.items);
      view.View(static_cast<hx::lvwASPListView>(viewNumber));
      // AllowPaging is not set in this test: PageSize alone cuts the list into pages, and
      // AllowPaging adds the pager and the reading of the request.
      view.PageSize(c.pageSize);
      view.CurrentPage(c.currentPage);
      const std::string where = std::string(c.name) + ", View " + std::to_string(viewNumber);
      std::vector<std::string> expected;
      for (int n : c.shown) expected.push_back((n < 10 ? "i0" : "i") + std::to_string(n));
      EXPECT_EQ(ShownTexts(), expected) << where;
      EXPECT_EQ(view.CurrentPage(), c.shownPage) << where;
      // Sizes are written back into the shown items alone.
      for (int i = 1; i <= c.items; ++i) {
        const bool shown = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
        // A new item has height 0 and a render gives it one, so any other height marks an item
        // that was laid out.
        EXPECT_EQ(items->Item(Variant(i))->Height() != 0, shown) << where << ", item " << i;
      }
    }
  }
}

// The page is laid out as if its items were all the items.
TEST_F(SortPage, ThePageHasTheLayoutOfAListOfItsOwn) {
  AddItems(7);
  view.PageSize(4);
  view.CurrentPage(2);
  view.View(hx::lvwList);
  view.Height(48);  // 3 rows: the three items of page 2 fill one column
  const std::string cell = "<TD  WIDTH=155 HEIGHT=16 ALIGN=LEFT NOWRAP >&nbsp;";
  // Rows are 16 high, so 48 gives three. All seven items would need three columns; the three items
  // of page 2 need one, so each row holds a single cell.
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"<TABLE HEIGHT=48 CELLPADDING=0 CELLSPACING=0    >",
                                                "<TR>" + cell + "i05</TD></TR>",
                                                "<TR>" + cell + "i06</TD></TR>",
                                                "<TR>" + cell + "i07</TD></TR>", "</TABLE>"}));
  view.View(hx::lvwIcon);
  view.CurrentPage(1);
  const std::vector<std::string> icon = Pieces();
  ASSERT_EQ(icon.size(), 3u);
  EXPECT_EQ(icon[1].find("i05"), std::string::npos);
  EXPECT_NE(icon[1].find("i04</TD><TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD></TR>"),
            std::string::npos)
      << "four items and one filler cell in a row of five";
}

TEST_F(SortPage, SortedRendersInOrderAndKeepsTheCollection) {
  view.View(hx::lvwReport);
  AddColumns(3);
  // Item texts and their sizes: i01 "10", i02 "9", i03 none (no second sub-item), i04 "abc",
  // i05 "" , i06 "9".
  const char* sizes[] = {"10", "9", nullptr, "abc", "", "9"};
  for (int i = 1; i <= 6; ++i) {
    const auto item = AddItem("i0" + std::to_string(i));
    item->ListSubItems()->Add(kNone, kNone, "x");
    if (sizes[i - 1]) item->ListSubItems()->Add(kNone, kNone, sizes[i - 1]);
  }
  view.Sorted(true);
  view.SortKey(2);
  // Key 0 is the item's own text and key 2 its second sub-item. Numbers come first by value, 9, 9,
  // 10, then the empty texts of i03 and i05, then abc. Equal values keep collection order, so i02
  // stands before i06.
  EXPECT_EQ(ShownTexts(), Texts({2, 6, 1, 3, 5, 4}));
  view.SortOrder(hx::lvwDescending);
  // Not the exact reverse: i03 still stands before i05 and i02 before i06, since ties keep
  // collection order in this direction too.
  EXPECT_EQ(ShownTexts(), Texts({4, 3, 5, 1, 2, 6}));
  view.SortKey(7);  // beyond every item's sub-items: all empty, collection order
  EXPECT_EQ(ShownTexts(), Texts({1, 2, 3, 4, 5, 6}));
  view.SortKey(0);
  EXPECT_EQ(ShownTexts(), Texts({6, 5, 4, 3, 2, 1}));
  view.PageSize(4);
  view.CurrentPage(2);
  // The sort comes before the cut into pages. The whole order is 6 to 1, and the second page of
  // four holds its last two.
  EXPECT_EQ(ShownTexts(), Texts({2, 1}));
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(items->Item(Variant(i))->Index(), i);
    EXPECT_EQ(items->Item(Variant(i))->Text(), "i0" + std::to_string(i));
  }

  // An item without a sub-item collection sorts by empty text in the views that do not need
  // one.
  view.View(hx::lvwIcon);
  view.PageSize(0);
  view.SortOrder(hx::lvwAscending);
  view.SortKey(1);
  // Item 4 now has no sub-items at all and counts as empty, i02 gets "a", and the other four still
  // have "x". Hence 4, then 2, then the rest in collection order.
  items->Item(Variant(4))->ListSubItems(nullptr);
  items->Item(Variant(2))->ListSubItems()->Item(Variant(1))->Text("a");
  EXPECT_EQ(ShownTexts(), Texts({4, 2, 1, 3, 5, 6}));
}

struct RequestCase {
  const char* query;
  bool sorted;
  std::int32_t sortKey;
  hx::lvwASPSortOrder sortOrder;
  std::int32_t currentPage;
};

TEST_F(SortPage, RequestValues) {
  // Each case starts unsorted, with key 2, ascending, on page 2. Ten items by 2 make five pages
  // and there are three columns, so LVSort may be 0 to 2 and LVPage=99 becomes 5. Parameter names
  // match in either letter case but the order's value does not: d is refused. A bad or repeated
  // LVSort or LVOrder leaves all the sort members alone, and an unusable LVPage leaves page 2. A
  // missing LVOrder means ascending.
  const RequestCase cases[] = {
      {"", false, 2, hx::lvwAscending, 2},
      {"LVSort=1&LVOrder=D&LVPage=3", true, 1, hx::lvwDescending, 3},
      {"lvsort=0&lvpage=1", true, 0, hx::lvwAscending, 1},
      {"LVSort=0&LVOrder=A", true, 0, hx::lvwAscending, 2},
      {"LVSort=3", false, 2, hx::lvwAscending, 2},
      {"LVSort=1&LVOrder=d", false, 2, hx::lvwAscending, 2},
      {"LVSort=1&LVSort=2&LVPage=1&LVPage=2", false, 2, hx::lvwAscending, 2},
      {"LVSort=1&LVOrder=A&LVOrder=D", false, 2, hx::lvwAscending, 2},
      {"LVPage=99", false, 2, hx::lvwAscending, 5},
      {"LVPage=0", false, 2, hx::lvwAscending, 1},
      {"LVPage=99999999999999999999", false, 2, hx::lvwAscending, 5},
      {"LVSort=%22%3E%3Cx%3E&LVOrder=<x>&LVPage=\"><x>", false, 2, hx::lvwAscending, 2},
      {"LVSort=1<x>&LVPage=2'<x>", false, 2, hx::lvwAscending, 2},
      {"FilesSort=1&FilesPage=4", false, 2, hx::lvwAscending, 2},
  };
  for (const RequestCase& c : cases) {
    view.OnStartPage(context);
    items = view.ListItems();
    headers = view.ColumnHeaders();
    AddColumns(3);
    AddItems(10);
    view.View(hx::lvwReport);
    view.AllowSorting(true);
    view.AllowPaging(true);
    view.PageSize(2);
    view.CurrentPage(2);
    // Set back for each case, because an accepted query overwrites these members.
    view.Sorted(false);
    view.SortKey(2);
    view.SortOrder(hx::lvwAscending);
    context->SetQuery(c.query);
    const std::string markup = Joined(Pieces());
    EXPECT_EQ(view.Sorted(), c.sorted) << c.query;
    EXPECT_EQ(view.SortKey(), c.sortKey) << c.query;
    EXPECT_EQ(view.SortOrder(), c.sortOrder) << c.query;
    EXPECT_EQ(view.CurrentPage(), c.currentPage) << c.query;
    // The links are written from the values read, not from the query's own text, so neither its
    // raw nor its encoded form may turn up in the markup.
    EXPECT_EQ(markup.find("<x"), std::string::npos) << c.query;
    EXPECT_EQ(markup.find("%3C"), std::string::npos) << c.query;
  }
  // Another StateName reads its own parameters only.
  view.StateName("Files");
  context->SetQuery("FilesSort=1&FilesPage=4&LVSort=2&LVPage=1");
  Pieces();
  EXPECT_TRUE(view.Sorted());
  EXPECT_EQ(view.SortKey(), 1);
  EXPECT_EQ(view.CurrentPage(), 4);
}

TEST_F(SortPage, TheRequestComesFromTheKeptContext) {
  AddItems(3);
  view.AllowPaging(true);
  context->requestFailure = ErrorCode::TypeMismatch;
  EXPECT_EQ(FailureOf([&] { view.Show(); }), ErrorCode::TypeMismatch);
  EXPECT_TRUE(context->response->writes.empty()) << "asked before any piece";
  EXPECT_EQ(FailureOf([&] { view.StateQuery(); }), ErrorCode::TypeMismatch);
  context->requestFailure.reset();
  // With paging allowed the page is named even when it is page 1. No sort is in effect, so LVSort
  // and LVOrder are left out.
  EXPECT_EQ(view.StateQuery(), "&LVPage=1");

  view.OnEndPage();
  view.ListItems();
  // OnEndPage has dropped the context, so there is no request to ask, and the call fails rather
  // than falling back on the members.
  EXPECT_EQ(FailureOf([&] { view.ViewSource(); }), ErrorCode::ObjectNotSet);
  EXPECT_EQ(FailureOf([&] { view.StateQuery(); }), ErrorCode::ObjectNotSet);
  hx::ASPListView unbound;
  unbound.AllowSorting(true);
  EXPECT_EQ(FailureOf([&] { unbound.ViewSource(); }), ErrorCode::ObjectNotSet);
  unbound.AllowSorting(false);
  EXPECT_EQ(unbound.StateQuery(), "") << "no request needed";
  view.OnStartPage(context);
}

TEST_F(SortPage, StateQueryAndAnotherControlsQueryString) {
  AddColumns(3);
  AddItems(10);
  view.View(hx::lvwReport);
  view.AllowSorting(true);
  EXPECT_EQ(view.StateQuery(), "") << "nothing sorted and no paging: no parameter";
  view.AllowPaging(true);
  view.PageSize(2);
  context->SetQuery("LVSort=2&LVOrder=D&LVPage=3&Node=a");
  // Another control's whole state query, holding an older state of the list.
  view.QueryString("?Node=a&sNode=b&Exp=Y&LVSort=1&LVOrder=A&lvpage=9");
  // StateQuery reads the request itself, so it need not wait for a render. The text begins with an
  // ampersand, so it can be joined to the end of another control's query.
  EXPECT_EQ(view.StateQuery(), "&LVSort=2&LVOrder=D&LVPage=3") << "before the render";
  const std::string markup = Joined(Pieces());
  EXPECT_EQ(view.StateQuery(), "&LVSort=2&LVOrder=D&LVPage=3") << "after it";
  // The header link of column 0. The three old parameters, lvpage in lower case among them, are
  // gone from the QueryString, and the rest keeps its order.
  EXPECT_NE(markup.find("HREF=\"files.asp?LVSort=0&LVOrder=A&LVPage=1&Node=a&sNode=b&Exp=Y\""),
            std::string::npos);
  EXPECT_NE(markup.find("HREF=\"files.asp?LVPage=4&LVSort=2&LVOrder=D&Node=a&sNode=b&Exp=Y\""),
            std::string::npos);
  EXPECT_EQ(markup.find("Exp=Y&"), std::string::npos) << "none of the older list state";

  // The page clamps to the items as they stand; the members speak when the request does not.
  context->SetQuery("");
  items->Remove(Variant(1));
  view.CurrentPage(7);
  view.SortKey(-1);
  view.SortOrder(hx::lvwAscending);
  // Nine items by 2 make five pages, so page 7 becomes 5, and key -1 counts as 0. Sorted is still
  // true from the earlier query.
  EXPECT_EQ(view.StateQuery(), "&LVSort=0&LVOrder=A&LVPage=5");
  // Without a sort in effect the two sort parameters go and the page stays, although AllowSorting
  // is still on.
  view.Sorted(false);
  EXPECT_EQ(view.StateQuery(), "&LVPage=5");
}

}  // namespace
