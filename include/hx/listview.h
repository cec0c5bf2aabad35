#pragma once

// The ListView control, HXLIST.ASPListView: a list of items shown as large icons, small icons,
// a column-filled list or a report table with column headers and sub-items. A page fills it
// through its properties and the Add methods of its three collections and asks it to render.
// The items, sub-items, column headers and their collections are in hx/listview_items.h. The
// control holds a pointer to its state, whose layout stays inside the library.
//
// Sorting and paging keep their state in the links, as the tree does. With AllowSorting each
// Report-view header cell wraps the column's image and Text in
//   "<A " ClassAttr " HREF=" "\"" PageName "?" StateName "Sort=" k "&" StateName "Order=" A|D
//   ["&" StateName "Page=1" with AllowPaging] QueryString "\"" " >" ... "</A>"
// (D when column k is the sorted one ascending). With AllowPaging and more than one page, one
// piece follows "</TABLE>":
//   "<TABLE CELLPADDING=2 CELLSPACING=0 ><TR>" then for First, Previous, the pages from the shown
//   one less 2 to it plus 2, Next and Last: "<TD " ClassAttr " >" and either the word alone (the
//   shown page) or "<A " ClassAttr " HREF=" "\"" PageName "?" StateName "Page=" p
//   ["&" StateName "Sort=" k "&" StateName "Order=" A|D when sorted] QueryString "\"" " >" word
//   "</A>", then "</TD>"; and "</TR></TABLE>".
// StateName counts as "LV" when empty; QueryString loses the list's own parameters first.
// With AccessibleMarkup the sorted column's TH adds aria-sort="ascending|descending" after
// scope="col", and the pager's table stands inside "<NAV ARIA-LABEL=\"" pages "\" >" ... "</NAV>".

#include <concepts>
#include <cstdint>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/list_rows.h"
#include "hx/listview_items.h"
#include "hx/markup.h"
#include "hx/memory_rows.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"

namespace hx {

/// One column of a bound list (ASPListView::Bind): the source's field it shows, and the column
/// header made for it.
struct ListColumn {
  /// The source's field: one of its FieldNames (letter case ignored when none matches exactly).
  std::string field;
  /// The header's Text.
  std::string text{};
  /// The header's Width.
  std::int32_t width = 0;
  /// The header's Alignment.
  lvwASPAlignment alignment = lvwLeft;
  /// The header's SortType, which an in-memory source sorts by.
  lvwASPSortType sortType = lvwSortNumber;
};

/// The creatable ListView control.
class HX_API ASPListView : public Object {
 public:
  /// The control's properties, page binding and collections; defined inside the library.
  struct State;

  /// A control with no collections; OnStartPage sets the page defaults.
  ASPListView();
  ~ASPListView() override;

  /// Folder of every image file name; a "/" is appended to a non-empty value without one.
  ///@{
  const std::string& ImagePath() const;
  void ImagePath(std::string value);
  ///@}
  /// Outer table width in pixels; a render replaces 0 with 350 and keeps it.
  ///@{
  std::int32_t Width() const;
  void Width(std::int32_t value);
  ///@}
  /// Outer table height in pixels; a render replaces 0 with 200 and keeps it.
  ///@{
  std::int32_t Height() const;
  void Height(std::int32_t value);
  ///@}
  /// Which layout Show writes; any value is stored, and one outside 0 to 3 renders nothing.
  ///@{
  lvwASPListView View() const;
  void View(lvwASPListView value);
  ///@}
  /// A free slot for the page script, a plain value or an object reference; never read here.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// File name of the background image, after ImagePath.
  ///@{
  const std::string& Picture() const;
  void Picture(std::string value);
  ///@}
  /// The items. Reading without a collection creates an empty one and keeps it; setting takes
  /// the collection (possibly one another control holds too, or none).
  ///@{
  std::shared_ptr<ASPListItems> ListItems();
  void ListItems(std::shared_ptr<ASPListItems> items);
  ///@}
  /// False keeps every item cell on one line (NOWRAP).
  ///@{
  bool LabelWrap() const;
  void LabelWrap(bool value);
  ///@}
  /// Adds what assistive technology and style sheets need to the same markup: header cells as
  /// TH with scope="col", ALT on every image (the ToolTipText, else empty), ghosted items marked
  /// with aria-disabled and the class hx-ghosted and greyed in a colour that meets 4.5:1 on
  /// BackColor. False, the default, writes the markup exactly as without it.
  ///@{
  bool AccessibleMarkup() const;
  void AccessibleMarkup(bool value);
  ///@}
  /// Report view without the header row; the item cells then carry the column widths.
  ///@{
  bool HideColumnHeaders() const;
  void HideColumnHeaders(bool value);
  ///@}
  /// A grey table border.
  ///@{
  bool GridLines() const;
  void GridLines(bool value);
  ///@}
  /// Style-sheet class written on cells and links.
  ///@{
  const std::string& Class() const;
  void Class(std::string value);
  ///@}
  /// The Report view's columns. Reading without a collection creates an empty one and keeps it.
  ///@{
  std::shared_ptr<ASPColumnHeaders> ColumnHeaders();
  void ColumnHeaders(std::shared_ptr<ASPColumnHeaders> headers);
  ///@}
  /// Background colour of the outer table, written as given.
  ///@{
  const std::string& BackColor() const;
  void BackColor(std::string value);
  ///@}

  /// Renders the items ordered by SortKey and SortOrder; ListItems and every Index keep their
  /// order. A sort parameter of the request sets it for the render and after it.
  ///@{
  bool Sorted() const;
  void Sorted(bool value);
  ///@}
  /// What a sort orders by: 0 the item's Text, n the text of its n-th sub-item by position
  /// (empty for an item without one); below 0 counts as 0.
  ///@{
  std::int32_t SortKey() const;
  void SortKey(std::int32_t value);
  ///@}
  /// lvwAscending or lvwDescending; any other value sorts ascending.
  ///@{
  lvwASPSortOrder SortOrder() const;
  void SortOrder(lvwASPSortOrder value);
  ///@}
  /// Items per page; below 1 (the default) shows every item on one page.
  ///@{
  std::int32_t PageSize() const;
  void PageSize(std::int32_t value);
  ///@}
  /// The page to show, clamped to 1..PageCount (or the request's page with AllowPaging); after
  /// a render it reads the page shown.
  ///@{
  std::int32_t CurrentPage() const;
  void CurrentPage(std::int32_t value);
  ///@}
  /// Report-view column headers become links that sort by their column, and the list reads its
  /// Sort and Order parameters (LVSort, LVOrder with the default StateName) from the request.
  ///@{
  bool AllowSorting() const;
  void AllowSorting(bool value);
  ///@}
  /// A pager of links follows the table when there is more than one page, and the list reads
  /// its Page parameter (LVPage with the default StateName) from the request.
  ///@{
  bool AllowPaging() const;
  void AllowPaging(bool value);
  ///@}
  /// The prefix of the list's query parameters, so that two lists on a page keep apart; empty
  /// counts as "LV".
  ///@{
  const std::string& StateName() const;
  void StateName(std::string value);
  ///@}
  /// The page's own query text, carried by every sort and page link after the list's state. A
  /// render puts one "&" in front (dropping a leading "?"), and the links leave out the list's
  /// own parameters, so another control's StateQuery can be given whole.
  void QueryString(std::string value);
  /// The list's own parameters as the next render writes them ("&LVSort=1&LVOrder=A&LVPage=2"),
  /// for another control's QueryString; empty unless AllowSorting or AllowPaging is set.
  std::string StateQuery();
  /// The request pass alone, before a render: the request's sort becomes Sorted, SortKey and
  /// SortOrder, and its page (clamped to the pages the items make) CurrentPage, as Show would
  /// read them; Show reads them again, to the same effect. Add the items and columns first.
  void ReadState();
  /// The list's own parameters as another control's links carry them: StateQuery.
  std::string LinkState();
  /// The names of the list's parameters, separated by commas: "LVSort,LVOrder,LVPage" after the
  /// StateName ("LV" when empty).
  std::string StateParameters() const;
  /// The page state the list joined (hx/page_state.h), or none; set by the state's Add. The
  /// sort and page links then carry the other members' state before the list's QueryString,
  /// the list's own parameters left out of both.
  ///@{
  ObjectRef PageState() const;
  void PageState(ObjectRef state);
  ///@}

  /// True: every text the control shows (Text, ToolTipText, the column texts) is written
  /// HTML-escaped, and every other property it writes into an attribute
  /// (URL, Target, Icon, SmallIcon, ReportIcon, Picture, ImagePath, Class, BackColor, ForeColor,
  /// StateName, QueryString) attribute-escaped, between quotes where the markup has none; a URL
  /// with a scheme other than http, https or mailto is written as "#" (a relative address stays).
  /// DHTML is attribute text and stays as it is. Sorting reads the values as set. False, the
  /// default in the classic markup, writes every value as it stands: the page escapes what it
  /// passes in. Left unset it follows Markup: on in the modern markup.
  ///@{
  bool EncodeTexts() const;
  void EncodeTexts(bool value);
  ///@}

  /// hxClassic (the default) writes the markup above, byte for byte; hxModern writes HTML5 for
  /// the shipped theme: the Report view a table with a head row of column headers (aria-sort
  /// on the sorted one), the Icon and SmallIcon views a wrapping list of figures, the List view
  /// a list whose columns the style sheet flows, the pager a navigation list of links with the
  /// shown page marked by aria-current="page". BackColor, Width and the items' ForeColor become
  /// custom properties (style="--hx-back: ...") when they are CSS colours and lengths; GridLines
  /// and LabelWrap become classes, and Picture is left to the page's style sheet. Any other
  /// value writes the classic markup.
  ///@{
  hxASPMarkup Markup() const;
  void Markup(hxASPMarkup value);
  ///@}

  /// Shows rows the list does not hold: each render asks the source for the total and for the
  /// shown page's rows alone, sorted by the source (hx/list_rows.h). The first column's field
  /// gives each item's Text, the others its sub-items in order; ColumnHeaders becomes a new
  /// collection of one header per column. The markup is the markup of the same rows added as
  /// items; ListItems stays as it is and is not shown. A request's sort by a column whose field
  /// the source cannot sort is ignored. NotFound when a column names no field of the source;
  /// no source unbinds the list. OnStartPage and OnEndPage unbind it too.
  void Bind(std::shared_ptr<ListRowSource> rows, const std::vector<ListColumn>& columns);
  /// Binds a range of rows held in memory (copied into an hx::MemoryRows): each row either a
  /// map from field names to texts (std::map<std::string, std::string>, say), or a range of
  /// texts in the columns' order.
  template <std::ranges::input_range Rows>
  requires(!std::convertible_to<const Rows&, std::shared_ptr<ListRowSource>>) void Bind(
      const Rows& rows, const std::vector<ListColumn>& columns) {
    std::vector<std::string> names;
    for (const ListColumn& column : columns) names.push_back(column.field);
    auto table = std::make_shared<MemoryRows>(names);
    std::vector<std::string_view> texts(names.size());
    for (const auto& row : rows) {
      if constexpr (requires { row.find(names[0]) != row.end(); }) {
        for (std::size_t k = 0; k < names.size(); ++k) {
          const auto found = row.find(names[k]);
          texts[k] = found == row.end() ? std::string_view() : std::string_view(found->second);
        }
      } else {
        std::size_t k = 0;
        for (const auto& text : row) {
          if (k == texts.size()) break;
          texts[k++] = std::string_view(text);
        }
        while (k < texts.size()) texts[k++] = {};
      }
      table->AddRow(texts);
    }
    Bind(std::move(table), columns);
  }
  /// True while the list is bound to rows.
  bool Bound() const;

  /// Writes the control into the response, one Write per row (or header cell), then the pager.
  void Show();
  /// Binds the page (context, Response), gives the control new empty collections and sets
  /// Width 350, Height 200, View lvwIcon and LabelWrap false.
  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  /// Drops the context, the Response and both collections; the properties stay.
  void OnEndPage();
  /// The markup Show writes, as text; nothing reaches the response.
  std::string ViewSource();

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend struct State;

  std::unique_ptr<State> state_;
};

/// The words of the ListView's pager, English unless a program replaces them.
struct ListViewWords {
  /// The link to page 1.
  std::string first = "First";
  /// The link to the page before the shown one.
  std::string previous = "Previous";
  /// The link to the page after the shown one.
  std::string next = "Next";
  /// The link to the last page.
  std::string last = "Last";
  /// The name of the pager's navigation landmark in the accessible markup.
  std::string pages = "Pages";

  /// Equal when every word is.
  friend bool operator==(const ListViewWords&, const ListViewWords&) = default;
};

/// The pager's words of this process, for every page whose context offers none of its own
/// (PageSettings, hx/page_context.h). A program sets them once at start-up, before any page is
/// served; renders only read them, so they need no lock.
///@{
HX_API const ListViewWords& CurrentListViewWords();
HX_API void SetListViewWords(ListViewWords words);
///@}

}  // namespace hx
