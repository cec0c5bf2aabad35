// Sorting and paging: the list's parameters read from the request, the items of the shown page
// in their sorted order, the header cells' sort links and the pager. With AllowSorting and
// AllowPaging left False nothing here reads the request or writes a piece.
//
// The pieces (StateName "LV" when empty; QueryString without the list's own parameters):
//
//   Report header cell with AllowSorting, one piece:
//     "<TD " ClassAttr " " WidthAttr " " AlignAttr " " NoWrapAttr " >&nbsp;"
//     "<A " ClassAttr " HREF=" "\"" PageName "?" StateName "Sort=" k "&" StateName "Order="
//       ("D" when column k is the sorted one ascending, else "A")
//       ["&" StateName "Page=1" with AllowPaging] QueryString "\"" " >"
//     [column image] Text "</A>" "</TD>"
//
//   Pager after "</TABLE>", with AllowPaging and PageCount above 1, one piece:
//     "<TABLE CELLPADDING=2 CELLSPACING=0 ><TR>" cell... "</TR></TABLE>"
//   for First, Previous, pages shown-2 .. shown+2 (within 1..PageCount), Next, Last; a cell:
//     "<TD " ClassAttr " >"
//     "<A " ClassAttr " HREF=" "\"" PageName "?" StateName "Page=" p
//       ["&" StateName "Sort=" k "&" StateName "Order=" A|D with AllowSorting and Sorted]
//       QueryString "\"" " >" word "</A>"          (or the word alone when p is the shown page)
//     "</TD>"

#include <algorithm>

#include "hx/listview.h"
#include "list_internal.h"
#include "list_links.h"
#include "render.h"
#include "sort_order.h"

namespace hx::list {
namespace {

// The list's parameters in one request; a value that is absent or malformed gives nothing.
struct RequestedState {
  std::optional<std::int32_t> sortColumn;
  bool descending = false;
  std::optional<std::int32_t> page;
};

std::int32_t HeldCount(const ASPColumnHeaders* headers) {
  return headers ? headers->Count() : 0;
}

RequestedState ReadRequestedState(hx::Request& request, const ASPListView& view,
                                  std::string_view stateName) {
  const std::string name(stateName);
  RequestedState requested;
  if (view.AllowSorting()) {
    const std::int32_t columns = HeldCount(Internal::HeldColumnHeaders(view).get());
    const auto column = SortParameter(request.QueryString(name + "Sort"), columns);
    const auto descending = DescendingParameter(request.QueryString(name + "Order"));
    if (column && descending && SortableColumn(view, *column)) {
      requested.sortColumn = column;
      requested.descending = *descending;
    }
  }
  if (view.AllowPaging()) requested.page = PageParameter(request.QueryString(name + "Page"));
  return requested;
}

bool SortingInLinks(const ASPListView& view) {
  return view.AllowSorting() && view.Sorted();
}

// StateName "Sort=" k "&" StateName "Order=" A|D
void AppendSortParameters(frame::MarkupWriter& out, std::string_view stateName, std::int32_t column,
                          bool descending) {
  out.Raw(stateName, "Sort=");
  out.Number(column);
  out.Raw("&", stateName, "Order=", descending ? "D" : "A");
}

// The cell an item sorts by: its Text, or the text of its n-th sub-item (empty without one),
// with the SortValue that stands for it.
struct SortCell {
  std::string_view text;
  const Variant* sortValue = nullptr;
};

SortCell SortCellOf(const ASPListItem& item, std::int32_t column) {
  // The fields themselves: a public getter would turn each stored text into a string of its own.
  const auto sortValueOf = [](const auto& fields) {
    return fields.extras ? &fields.extras->sortValue : nullptr;
  };
  if (column == 0) return {Internal::Of(item).text, sortValueOf(Internal::Of(item))};
  const std::shared_ptr<ASPListSubItems>& subItems = Internal::Of(item).listSubItems;
  if (!subItems || subItems->Count() < column) return {};
  const ASPListSubItem::State& subItem = Internal::Of(Internal::At(*subItems, column - 1));
  return {subItem.text, sortValueOf(subItem)};
}

// <TD CLASS >, then <A CLASS HREF="PageName?LVPage=p&LVSort=k&LVOrder=X QueryString" >word</A>,
// or the word alone for the shown page, then </TD>.
void AppendPagerCell(frame::MarkupWriter& out, const Render& render, const PagerEntry& entry) {
  const ListLinks& links = render.links;
  const Attributes& attr = render.attr;
  out.Raw("<TD ", attr.classAttr, " >");
  if (entry.link) {
    out.Raw("<A ", attr.classAttr, " HREF=\"", links.pageName, "?", links.stateName, "Page=");
    out.Number(entry.page);
    if (SortingInLinks(render.view)) {
      out.Raw("&");
      AppendSortParameters(out, links.stateName, *SortedColumn(render.view),
                           SortsDescending(render.view));
    }
    AppendBoundary(out, links, entry.kind, "&");
    out.Raw(links.queryString, "\" >");
  }
  if (entry.kind == PagerEntry::Kind::Number) {
    out.Number(entry.page);
  } else {
    out.Raw(PagerWord(entry.kind, render.words));
  }
  if (entry.link) out.Raw("</A>");
  out.Raw("</TD>");
}

}  // namespace

lvwASPSortType ColumnSortType(const Render& render, std::int32_t column) {
  const auto& headers = Internal::HeldColumnHeaders(render.view);
  if (!headers || headers->Count() <= column) return lvwSortNumber;
  const lvwASPSortType type = Internal::At(*headers, column).SortType();
  return type == lvwSortText || type == lvwSortDate ? type : lvwSortNumber;
}

std::vector<PagerEntry> ShownPagerEntries(const ListLinks& links) {
  std::vector<PagerEntry> entries = PagerEntries(links.shownPage, links.pageCount);
  if (!links.totalKnown)
    std::erase_if(entries,
                  [](const PagerEntry& entry) { return entry.kind == PagerEntry::Kind::Last; });
  return entries;
}

void AppendBoundary(frame::MarkupWriter& out, const ListLinks& links, PagerEntry::Kind kind,
                    std::string_view ampersand) {
  if (!links.keyset) return;
  const bool next = kind == PagerEntry::Kind::Next;
  if (!next && kind != PagerEntry::Kind::Previous) return;
  const std::string& boundary = next ? links.lastBoundary : links.firstBoundary;
  if (boundary.empty()) return;
  out.Raw(ampersand, links.stateName, next ? "After=" : "Before=").UrlComponent(boundary);
}

std::optional<std::int32_t> SortedColumn(const ASPListView& view) {
  if (!view.Sorted()) return std::nullopt;
  return std::max(view.SortKey(), 0);
}

bool SortsDescending(const ASPListView& view) {
  return view.SortOrder() == lvwDescending;
}

ListLinks ReadListLinks(ASPListView& view, bool forRender) {
  auto& state = Internal::Of(view);
  state.queryString = NormalisedQueryString(std::move(state.queryString));
  ListLinks links;
  links.allowSorting = view.AllowSorting();
  links.allowPaging = view.AllowPaging();
  if (!links.allowSorting && !links.allowPaging) return links;

  const std::shared_ptr<hx::Request> request = Internal::Sink(view).AskRequest();
  links.pageName = frame::PageNameFromUrl(request->ServerVariables("URL"));
  links.stateName = EffectiveStateName(view.StateName());
  const std::string handed = forRender ? Internal::Sink(view).HandedQuery(view) : std::string();
  const RequestedState requested = ReadRequestedState(*request, view, links.stateName);
  if (requested.sortColumn) {
    view.Sorted(true);
    view.SortKey(*requested.sortColumn);
    view.SortOrder(requested.descending ? lvwDescending : lvwAscending);
  }
  links.requestedPage = requested.page;
  links.keyset = KeysetPaging(view);
  if (links.keyset) {
    links.requestedAfter = request->QueryString(links.stateName + "After");
    links.requestedBefore = request->QueryString(links.stateName + "Before");
  }
  links.queryString =
      WithoutStateParameters(handed + state.queryString, links.stateName, links.keyset);
  return links;
}

void ReadListState(ASPListView& view) {
  const ListLinks links = ReadListLinks(view);
  if (!links.requestedPage) return;
  view.CurrentPage(ClampToRows(*links.requestedPage, RowTotal(view), view.PageSize()));
}

std::vector<ASPListItem*> ShownItems(Render& render) {
  ASPListView& view = render.view;
  if (IsBound(view)) return ShownRows(render);
  std::vector<ASPListItem*> items = InOrder(render.ListItems());
  const auto count = static_cast<std::int32_t>(items.size());
  ListLinks& links = render.links;
  links.pageCount = PageCount(count, view.PageSize());
  links.shownPage = ClampPage(links.requestedPage.value_or(view.CurrentPage()), links.pageCount);
  view.CurrentPage(links.shownPage);

  const std::int64_t first =
      view.PageSize() < 1 ? 0 : std::int64_t{links.shownPage - 1} * view.PageSize();
  const std::int64_t shownCount =
      view.PageSize() < 1 ? count : std::min<std::int64_t>(view.PageSize(), count - first);
  const auto begin = static_cast<std::size_t>(first);
  const auto end = static_cast<std::size_t>(first + shownCount);
  if (const auto column = SortedColumn(view)) {
    SortValues values(items.size());
    const lvwASPSortType type = ColumnSortType(render, *column);
    for (const ASPListItem* item : items) {
      const SortCell cell = SortCellOf(*item, *column);
      if (cell.sortValue) {
        values.Add(*cell.sortValue, cell.text, type);
      } else {
        values.Add(cell.text, type);
      }
    }
    const std::vector<std::int32_t> order =
        values.SortedPositions(SortsDescending(view), static_cast<std::int32_t>(first),
                               static_cast<std::int32_t>(shownCount));
    std::vector<ASPListItem*> shown;
    shown.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      shown.push_back(items[static_cast<std::size_t>(order[i])]);
    }
    return shown;
  }
  if (begin == 0 && end == items.size()) return items;
  return std::vector<ASPListItem*>(items.begin() + static_cast<std::ptrdiff_t>(begin),
                                   items.begin() + static_cast<std::ptrdiff_t>(end));
}

void EncodeLinkTexts(ListLinks& links, frame::PageValues values) {
  if (values == frame::PageValues::AsSet) return;
  links.stateName = frame::PageAttributeText(links.stateName, values);
  links.queryString = frame::PageAttributeText(links.queryString, values);
}

void AppendSortLinkOpening(frame::MarkupWriter& out, const Render& render, std::int32_t column) {
  const ListLinks& links = render.links;
  const bool sortedAscending = SortedColumn(render.view) == column && !SortsDescending(render.view);
  out.Raw("<A ", render.attr.classAttr, " HREF=\"", links.pageName, "?");
  AppendSortParameters(out, links.stateName, column, sortedAscending);
  if (links.allowPaging) out.Raw("&", links.stateName, "Page=1");
  out.Raw(links.queryString, "\" >");
}

void EmitPager(Render& render) {
  const ListLinks& links = render.links;
  if (!links.allowPaging || links.pageCount <= 1) return;
  // The accessible markup makes the pager a named navigation landmark.
  const bool accessible = render.attr.accessible;
  frame::MarkupWriter piece(render.piece);
  render.piece.clear();
  if (accessible) piece.Raw("<NAV ARIA-LABEL=\"", render.words.pages, "\" >");
  piece.Raw("<TABLE CELLPADDING=2 CELLSPACING=0 ><TR>");
  for (const PagerEntry& entry : ShownPagerEntries(links)) {
    AppendPagerCell(piece, render, entry);
  }
  piece.Raw("</TR></TABLE>");
  if (accessible) piece.Raw("</NAV>");
  render.sink.Emit(render.piece);
}

std::string StateQueryOf(ASPListView& view) {
  if (!view.AllowSorting() && !view.AllowPaging()) return {};
  const std::shared_ptr<hx::Request> request = Internal::Sink(view).AskRequest();
  const std::string_view stateName = EffectiveStateName(view.StateName());
  const RequestedState requested = ReadRequestedState(*request, view, stateName);
  std::string query;
  frame::MarkupWriter out(query);
  const bool sorted = requested.sortColumn || view.Sorted();
  if (view.AllowSorting() && sorted) {
    out.Raw("&");
    AppendSortParameters(out, stateName, requested.sortColumn.value_or(std::max(view.SortKey(), 0)),
                         requested.sortColumn ? requested.descending : SortsDescending(view));
  }
  if (view.AllowPaging()) {
    out.Raw("&", stateName, "Page=");
    out.Number(
        ClampToRows(requested.page.value_or(view.CurrentPage()), RowTotal(view), view.PageSize()));
  }
  return query;
}

}  // namespace hx::list

namespace hx {
namespace {

ListViewWords& Words() {
  static ListViewWords words;
  return words;
}

}  // namespace

const ListViewWords& CurrentListViewWords() {
  return Words();
}

void SetListViewWords(ListViewWords words) {
  Words() = std::move(words);
}

}  // namespace hx
