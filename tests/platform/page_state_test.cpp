// A page of tree, list and calendar joined in one page state, followed link by link: after each
// click, every link of each control carries the other two controls' state and the kept setting
// exactly (the links' query strings parsed, not compared as text), whatever order the page
// renders its controls in.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "hx/dispatch.h"
#include "hx/listview.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/page_state.h"
#include "hx/treeview.h"

namespace {

using hx::Dispatch;
using hx::Omit;
using Query = std::vector<std::pair<std::string, std::string>>;
using Params = std::map<std::string, std::vector<std::string>>;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

// The query of a link's address, decoded as a server reads it: after "?", before "#".
Query QueryOf(const std::string& address) {
  Query query;
  const std::size_t mark = address.find('?');
  if (mark == std::string::npos) return query;
  std::string text = address.substr(mark + 1, address.find('#') - mark - 1);
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t amp = std::min(text.find('&', from), text.size());
    const std::string parameter = text.substr(from, amp - from);
    if (!parameter.empty()) {
      const std::size_t equals = std::min(parameter.find('='), parameter.size());
      query.emplace_back(PercentDecoded(parameter.substr(0, equals)),
                         PercentDecoded(parameter.substr(std::min(equals + 1, parameter.size()))));
    }
    from = amp + 1;
  }
  return query;
}

// The values of the named parameters in a query, in order; a name the query lacks is absent.
Params Only(const Query& query, const std::vector<std::string>& names) {
  Params params;
  for (const auto& [name, value] : query) {
    for (const std::string& wanted : names) {
      if (name == wanted) params[name].push_back(value);
    }
  }
  return params;
}

std::vector<std::string> LinksIn(const std::string& markup) {
  std::vector<std::string> links;
  static const std::regex href("HREF=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), href);
       it != std::sregex_iterator(); ++it) {
    links.push_back((*it)[1]);
  }
  return links;
}

const std::vector<std::string> kTreeNames = {"sNode", "Exp", "Node"};
const std::vector<std::string> kListNames = {"LVSort", "LVOrder", "LVPage"};
const std::vector<std::string> kCalendarNames = {"MV"};
const std::vector<std::string> kKeptNames = {"style"};

// One request of the page: fresh controls over the request, filled, joined and rendered in the
// order given ("tree", "list", "calendar").
struct Rendered {
  std::map<std::string, std::string> markup;
};

Rendered RenderPage(const Query& query, const std::vector<std::string>& order) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->query = query;
  const hx::Variant page{std::shared_ptr<hx::ScriptingContext>(context)};

  Dispatch tree(hx::Variant(std::make_shared<hx::ASPTreeView>()));
  Dispatch list(hx::Variant(std::make_shared<hx::ASPListView>()));
  Dispatch calendar(hx::Variant(std::make_shared<hx::ASPMonthView>()));
  for (const Dispatch* control : {&tree, &list, &calendar}) control->Call("OnStartPage", page);

  const Dispatch nodes = tree.Get("Nodes");
  nodes.Call("Add", Omit, Omit, "r1", "Root one");
  nodes.Call("Add", "r1", hx::tvwChild, "c1", "Child one");
  nodes.Call("Add", "c1", hx::tvwChild, "g1", "Grandchild");
  nodes.Call("Add", "r1", hx::tvwChild, "c2", "Child two");
  nodes.Call("Add", Omit, Omit, "r2", "Root two");
  nodes.Call("Add", "r2", hx::tvwChild, "d1", "Leaf");
  tree.Let("NodeLinks", true);

  list.Let("View", hx::lvwReport);
  list.Let("AllowSorting", true);
  list.Let("AllowPaging", true);
  list.Let("PageSize", 4);
  for (const char* header : {"Name", "Size"}) {
    list.Get("ColumnHeaders").Call("Add", Omit, Omit, header);
  }
  for (int i = 1; i <= 10; ++i) {
    const Dispatch item = list.Get("ListItems").Call("Add", Omit, Omit, "file" + std::to_string(i));
    item.Get("ListSubItems").Call("Add", Omit, Omit, std::to_string(100 - i));
  }

  auto state = std::make_shared<hx::PageState>(context);
  for (const Dispatch* control : {&tree, &list, &calendar}) state->Add(control->Value());
  state->Keep("style");

  Rendered rendered;
  const std::map<std::string, const Dispatch*> byName = {
      {"tree", &tree}, {"list", &list}, {"calendar", &calendar}};
  for (const std::string& name : order) {
    rendered.markup[name] = byName.at(name)->Call("ViewSource").Text();
  }
  for (const Dispatch* control : {&tree, &list, &calendar}) control->Call("OnEndPage");
  return rendered;
}

// What a step expects each control's state to be after the click, as the other controls' links
// must carry it.
struct Expected {
  Params tree;
  Params list;
  Params calendar;
};

struct Step {
  std::string name;
  std::string control;                                // whose link is followed
  std::function<bool(const std::string& link)> pick;  // which of its links
  // The expectations after the click; the followed link's query is given for the calendar's
  // dates, which depend on today.
  std::function<Expected(const Query& followed)> expect;
};

bool Has(const std::string& link, const std::string& text) {
  return link.find(text) != std::string::npos;
}

TEST(PageState, EveryLinkCarriesTheOtherControlsState) {
  const Params style = {{"style", {"dark"}}};
  const Params firstPage = {{"LVPage", {"1"}}};
  const Params openRoot = {{"Node", {"r1"}}, {"sNode", {"r1"}}, {"Exp", {"Y"}}};
  const Params childSelected = {{"Node", {"r1"}}, {"sNode", {"c2"}}, {"Exp", {"N"}}};
  const Params sorted = {{"LVSort", {"1"}}, {"LVOrder", {"A"}}, {"LVPage", {"1"}}};
  const Params secondPage = {{"LVSort", {"1"}}, {"LVOrder", {"A"}}, {"LVPage", {"2"}}};
  const auto mvOf = [](const Query& followed) { return Only(followed, kCalendarNames); };

  const Step steps[] = {
      {"toggle", "tree", [](const std::string& l) { return Has(l, "sNode=r1&Exp=Y"); },
       [&](const Query&) {
         return Expected{openRoot, firstPage, {}};
       }},
      {"selection", "tree", [](const std::string& l) { return Has(l, "sNode=c2&Exp=N"); },
       [&](const Query&) {
         return Expected{childSelected, firstPage, {}};
       }},
      {"header click", "list", [](const std::string& l) { return Has(l, "LVSort=1&"); },
       [&](const Query&) {
         return Expected{childSelected, sorted, {}};
       }},
      {"pager click", "list", [](const std::string& l) { return Has(l, "?LVPage=2&"); },
       [&](const Query&) {
         return Expected{childSelected, secondPage, {}};
       }},
      // The first link of the calendar is the previous month's arrow.
      {"month step", "calendar", [](const std::string&) { return true; },
       [&](const Query& followed) {
         return Expected{childSelected, secondPage, mvOf(followed)};
       }},
      // Any day link will do: the tenth link of the calendar is a day's.
      {"day click", "calendar", [](const std::string&) { return true; },
       [&](const Query& followed) {
         return Expected{childSelected, secondPage, mvOf(followed)};
       }},
  };

  const std::vector<std::string> order = {"tree", "list", "calendar"};
  const std::vector<std::string> reversed = {"calendar", "list", "tree"};
  Query query = {{"style", "dark"}};
  Rendered page = RenderPage(query, order);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::vector<std::string> links = LinksIn(page.markup[step.control]);
    std::string followed;
    const std::size_t skip = step.name == "day click" ? 9 : 0;
    std::size_t seen = 0;
    for (const std::string& link : links) {
      if (step.pick(link) && seen++ == skip) {
        followed = link;
        break;
      }
    }
    ASSERT_FALSE(followed.empty()) << page.markup[step.control];
    query = QueryOf(followed);
    const Expected expected = step.expect(query);

    page = RenderPage(query, order);
    // The order the page renders its controls in changes nothing.
    const Rendered other = RenderPage(query, reversed);
    EXPECT_EQ(page.markup, other.markup);

    const std::map<std::string,
                   std::vector<std::pair<const std::vector<std::string>*, const Params*>>>
        carried = {
            {"tree", {{&kListNames, &expected.list}, {&kCalendarNames, &expected.calendar}}},
            {"list", {{&kTreeNames, &expected.tree}, {&kCalendarNames, &expected.calendar}}},
            {"calendar", {{&kTreeNames, &expected.tree}, {&kListNames, &expected.list}}},
        };
    for (const auto& [control, others] : carried) {
      const std::vector<std::string> controlLinks = LinksIn(page.markup[control]);
      ASSERT_FALSE(controlLinks.empty()) << control;
      for (const std::string& link : controlLinks) {
        const Query linkQuery = QueryOf(link);
        for (const auto& [names, params] : others) {
          EXPECT_EQ(Only(linkQuery, *names), *params) << control << " link " << link;
        }
        EXPECT_EQ(Only(linkQuery, kKeptNames), style) << control << " link " << link;
      }
    }
  }
}

// ReadState lets the tree's LinkFor answer before any render, with the other members as they
// stand when it is asked: the list's items first, then the links, as a page sets its items' URLs.
TEST(PageState, LinkForBeforeTheRenderCarriesTheOthers) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/files.page";
  context->request->query = {{"sNode", "b"}, {"Exp", "Y"}, {"LVPage", "2"}, {"MV", "3/15/2024"}};
  auto tree = std::make_shared<hx::ASPTreeView>();
  auto list = std::make_shared<hx::ASPListView>();
  auto calendar = std::make_shared<hx::ASPMonthView>();
  tree->OnStartPage(context);
  list->OnStartPage(context);
  calendar->OnStartPage(context);
  auto state = std::make_shared<hx::PageState>(context);
  for (const hx::ObjectRef& control :
       {hx::ObjectRef(tree), hx::ObjectRef(list), hx::ObjectRef(calendar)}) {
    state->Add(control);
  }
  tree->Nodes()->Add(hx::NodeSpec{.key = "a", .text = "A"});
  tree->Nodes()->Add(hx::NodeSpec{.relative = "a", .key = "b", .text = "B"});
  tree->Nodes()->Add(hx::NodeSpec{.relative = "b", .key = "c", .text = "C"});
  list->AllowPaging(true);
  list->PageSize(1);
  for (const char* name : {"x", "y", "z"}) list->ListItems()->Add({}, {}, name);

  tree->ReadState();
  const std::string before = tree->LinkFor("c");
  EXPECT_EQ(before, "files.page?Node=b&LVPage=2&MV=3%2F15%2F2024&sNode=c&Exp=N");
  list->ListItems()->Item(1)->URL(before);
  EXPECT_EQ(tree->ViewSource().find("LVPage=1"), std::string::npos);
  EXPECT_EQ(tree->LinkFor("c"), before);
  const std::string listMarkup = list->ViewSource();
  EXPECT_NE(listMarkup.find("HREF=\"files.page?LVPage=1&Node=b&sNode=b&Exp=Y&MV=3%2F15%2F2024\""),
            std::string::npos)
      << listMarkup;
}

// LinkFor's second argument leaves the named parameters out of that one link (the list's page,
// so that a newly selected folder starts at page 1), in a page state and outside one; the
// tree's own parameters always stay.
TEST(PageState, LinkForLeavesOutWhatThePageNames) {
  struct Case {
    bool joined;
    std::vector<std::pair<std::string, std::string>> query;
    std::string without;
    std::string link;
  };
  const std::vector<Case> cases = {
      {true,
       {{"sNode", "b"}, {"Exp", "Y"}, {"LVSort", "1"}, {"LVPage", "2"}, {"style", "3"}},
       "",
       "files.page?Node=b&LVSort=1&LVOrder=A&LVPage=2&style=3&id=5&sNode=c&Exp=N"},
      {true,
       {{"sNode", "b"}, {"Exp", "Y"}, {"LVSort", "1"}, {"LVPage", "2"}, {"style", "3"}},
       "LVPage",
       "files.page?Node=b&LVSort=1&LVOrder=A&style=3&id=5&sNode=c&Exp=N"},
      {true,
       {{"sNode", "b"}, {"Exp", "Y"}, {"LVSort", "1"}, {"LVPage", "2"}, {"style", "3"}},
       "lvpage,,STYLE,id",
       "files.page?Node=b&LVSort=1&LVOrder=A&sNode=c&Exp=N"},
      {true,
       {{"sNode", "b"}, {"Exp", "Y"}, {"LVPage", "2"}},
       "Node,sNode,Exp",
       "files.page?Node=b&LVPage=2&id=5&sNode=c&Exp=N"},
      // No Node value: the link's first parameter is the one left out.
      {true, {{"LVPage", "2"}}, "LVPage", "files.page?id=5&sNode=c&Exp=N"},
      {true, {{"LVPage", "2"}}, "LVPage,id", "files.page?sNode=c&Exp=N"},
      {false, {{"sNode", "b"}, {"Exp", "Y"}}, "LVPage", "files.page?Node=b&id=5&sNode=c&Exp=N"},
      {false, {}, "LVPage", "files.page?id=5&sNode=c&Exp=N"},
  };
  for (const Case& c : cases) {
    auto context = std::make_shared<hx::MemoryContext>();
    context->request->url = "/files.page";
    context->request->query = c.query;
    auto tree = std::make_shared<hx::ASPTreeView>();
    auto list = std::make_shared<hx::ASPListView>();
    tree->OnStartPage(context);
    list->OnStartPage(context);
    auto state = std::make_shared<hx::PageState>(context);
    if (c.joined) {
      state->Add(hx::Variant(tree));
      state->Add(hx::Variant(list));
      state->Keep("style");
    } else {
      tree->QueryString(c.query.empty() ? "LVPage=2&id=5" : "id=5");
    }
    if (c.joined) tree->QueryString("id=5");
    tree->Nodes()->Add(hx::NodeSpec{.key = "a", .text = "A"});
    tree->Nodes()->Add(hx::NodeSpec{.relative = "a", .key = "b", .text = "B"});
    tree->Nodes()->Add(hx::NodeSpec{.relative = "b", .key = "c", .text = "C"});
    list->AllowSorting(true);
    list->AllowPaging(true);
    list->PageSize(1);
    for (const char* column : {"Name", "Size"}) {
      Dispatch(list).Get("ColumnHeaders").Call("Add", Omit, Omit, column);
    }
    for (const char* name : {"x", "y", "z"}) list->ListItems()->Add({}, {}, name);
    tree->ReadState();
    if (!c.joined) tree->ViewSource();  // outside a page state the render builds StateQuery
    EXPECT_EQ(tree->LinkFor("c", c.without), c.link) << c.without;
    EXPECT_EQ(Dispatch(tree).Call("LinkFor", "c", c.without).Text(), c.link) << c.without;
    EXPECT_EQ(Dispatch(tree).Call("LinkFor", "c").Text(), tree->LinkFor("c"));
  }
}

// Two trees and two calendars on one page keep apart by StateName, and each carries the other.
TEST(PageState, TwoControlsOfOneKindKeepApart) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/two.page";
  context->request->query = {
      {"BsNode", "b"}, {"BExp", "Y"}, {"MV", "1/5/2024"}, {"CMV", "7/4/2024"}};
  auto state = std::make_shared<hx::PageState>(context);
  std::vector<std::shared_ptr<hx::ASPTreeView>> trees;
  std::vector<std::shared_ptr<hx::ASPMonthView>> calendars;
  for (const char* name : {"A", "B"}) {
    trees.push_back(std::make_shared<hx::ASPTreeView>());
    trees.back()->OnStartPage(context);
    trees.back()->StateName(name);
    trees.back()->Nodes()->Add(hx::NodeSpec{.key = "a", .text = "A"});
    trees.back()->Nodes()->Add(hx::NodeSpec{.relative = "a", .key = "b", .text = "B"});
    trees.back()->Nodes()->Add(hx::NodeSpec{.relative = "b", .key = "c", .text = "C"});
    state->Add(hx::Variant(trees.back()));
  }
  for (const char* name : {"", "C"}) {
    calendars.push_back(std::make_shared<hx::ASPMonthView>());
    calendars.back()->OnStartPage(context);
    calendars.back()->StateName(name);
    state->Add(hx::Variant(calendars.back()));
  }
  trees[0]->ReadState();
  EXPECT_EQ(trees[0]->LinkFor("a"),
            "two.page?BNode=b&BsNode=b&BExp=Y&MV=1%2F5%2F2024&CMV=7%2F4%2F2024&AsNode=a&AExp=N");
  const std::string second = trees[1]->ViewSource();
  EXPECT_NE(
      second.find("HREF=\"two.page?BNode=b&MV=1%2F5%2F2024&CMV=7%2F4%2F2024&BsNode=b&BExp=N\""),
      std::string::npos)
      << second;
  const std::string first = calendars[0]->ViewSource();
  EXPECT_NE(first.find(">January 2024</FONT>"), std::string::npos);
  EXPECT_NE(first.find("HREF=\"two.page?MV=1/4/2024&BNode=b&BsNode=b&BExp=Y&CMV=7%2F4%2F2024\""),
            std::string::npos)
      << first;
  EXPECT_NE(calendars[1]->ViewSource().find(">July 2024</FONT>"), std::string::npos);
}

// The kept settings: every value of the request, encoded, in the order kept; a name a member
// owns (ignoring letter case) or one kept before is left out.
TEST(PageState, KeepsThePagesOwnSettings) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->query = {{"style", "a&b c"}, {"MV", "1/2/2000"}, {"style", "2"}, {"id", "7"}};
  auto calendar = std::make_shared<hx::ASPMonthView>();
  calendar->OnStartPage(context);
  auto owned = std::make_shared<hx::PageState>(context);
  owned->Add(hx::Variant(calendar));
  owned->Add(hx::Variant(calendar));
  EXPECT_EQ(owned->Count(), 1);
  for (const char* name : {"id", "style", "mv", "ID", ""}) owned->Keep(name);
  const hx::Variant none;
  EXPECT_EQ(owned->QueryFor(hx::Variant(calendar)), "&id=7&style=a%26b%20c&style=2");
  // A control that is no member gets every member's state too.
  EXPECT_EQ(owned->QueryFor(none), "&MV=1%2F2%2F2000&id=7&style=a%26b%20c&style=2");
  try {
    owned->Add(hx::Variant(hx::ObjectRef()));
    ADD_FAILURE() << "Nothing joined";
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::ObjectNotSet);
  }
  EXPECT_EQ(Dispatch(hx::Variant(calendar)).Get("PageState").Value().ToObject(), owned);
}

}  // namespace
