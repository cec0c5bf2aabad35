// A bound list's page: the source's total gives the page count, the source reads the shown page
// in the shown order, and each row becomes an item as a page would add it by hand (Text, then
// one sub-item per further column), so every view writes it with the same code.

#include <limits>

#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

// Turns the rows into items, up to a page; a row past it only tells that there is more.
class PageOfItems final : public RowSink {
 public:
  PageOfItems(ASPListItems& items, std::int64_t limit) : items_(items), limit_(limit) {}

  void Row(std::span<const std::string_view> texts, std::string_view boundary) override {
    if (count_ == limit_) {
      more_ = true;
      return;
    }
    const std::shared_ptr<ASPListItem> item =
        items_.Add(Variant::Missing(), Variant::Missing(),
                   Variant(texts.empty() ? std::string_view() : texts.front()));
    if (texts.size() > 1) {
      const std::shared_ptr<ASPListSubItems> subItems = item->ListSubItems();
      for (const std::string_view text : texts.subspan(1)) {
        subItems->Add(Variant::Missing(), Variant::Missing(), Variant(text));
      }
    }
    if (count_ == 0) first_ = boundary;
    last_ = boundary;
    shown_.push_back(item.get());
    ++count_;
  }

  std::vector<ASPListItem*>& Shown() { return shown_; }
  bool More() const { return more_; }
  const std::string& First() const { return first_; }
  const std::string& Last() const { return last_; }

 private:
  ASPListItems& items_;
  std::int64_t limit_;
  std::int64_t count_ = 0;
  bool more_ = false;
  std::string first_;
  std::string last_;
  std::vector<ASPListItem*> shown_;
};

constexpr std::int32_t kAll = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool IsBound(const ASPListView& view) {
  return Internal::Of(view).rows != nullptr;
}

std::optional<std::int64_t> RowTotal(const ASPListView& view) {
  const ASPListView::State& state = Internal::Of(view);
  if (state.rows) return state.rows->RowCount();
  return state.listItems ? state.listItems->Count() : 0;
}

std::int32_t ClampToRows(std::int32_t page, const std::optional<std::int64_t>& total,
                         std::int32_t pageSize) {
  return total ? ClampPage(page, PageCount(*total, pageSize)) : std::max(page, 1);
}

std::optional<std::int32_t> SortField(const ASPListView& view, std::int32_t column) {
  const ASPListView::State& state = Internal::Of(view);
  if (!state.rows || column < 0 || static_cast<std::size_t>(column) >= state.boundFields.size()) {
    return std::nullopt;
  }
  const std::int32_t field = state.boundFields[static_cast<std::size_t>(column)];
  if (!state.rows->CanSort(field)) return std::nullopt;
  return field;
}

bool SortableColumn(const ASPListView& view, std::int32_t column) {
  const ASPListView::State& state = Internal::Of(view);
  // A column the binding did not make has no field: every row sorts as empty, in source order.
  if (!state.rows || static_cast<std::size_t>(column) >= state.boundFields.size()) return true;
  return SortField(view, column).has_value();
}

bool KeysetPaging(const ASPListView& view) {
  const ASPListView::State& state = Internal::Of(view);
  if (!state.rows || !view.AllowPaging()) return false;
  const auto column = SortedColumn(view);
  return state.rows->HasKeyset(column ? SortField(view, *column) : std::nullopt);
}

std::vector<ASPListItem*> ShownRows(Render& render) {
  ASPListView& view = render.view;
  ListRowSource& rows = *Internal::Of(view).rows;
  ListLinks& links = render.links;
  const std::optional<std::int64_t> total = rows.RowCount();
  const std::int32_t pageSize = view.PageSize();
  const std::int32_t requested = links.requestedPage.value_or(view.CurrentPage());
  links.totalKnown = total.has_value();
  links.pageCount = total ? PageCount(*total, pageSize) : 1;
  links.shownPage = ClampToRows(requested, total, pageSize);
  view.CurrentPage(links.shownPage);

  RowWindow window;
  window.fields = Internal::Of(view).boundFields;
  if (const auto column = SortedColumn(view)) {
    window.sortField = SortField(view, *column);
    window.descending = SortsDescending(view);
    window.sortType = static_cast<RowSortType>(ColumnSortType(render, *column));
  }
  const bool paged = pageSize >= 1;
  window.offset = paged ? std::int64_t{links.shownPage - 1} * pageSize : 0;
  window.count = paged ? pageSize : kAll;
  // Without a total, one row more tells whether there is a next page.
  if (!total && paged && pageSize < kAll) ++window.count;
  // A boundary belongs to the page its link named; a page clamped to another drops it.
  if (links.keyset && links.requestedPage == links.shownPage &&
      links.requestedAfter.empty() != links.requestedBefore.empty()) {
    window.after = links.requestedAfter;
    window.before = links.requestedBefore;
  }
  render.boundItems = ASPListItems::State::Make();
  PageOfItems page(*render.boundItems, paged ? pageSize : kAll);
  rows.ReadRows(window, page);
  if (!total) links.pageCount = links.shownPage + (page.More() ? 1 : 0);
  links.firstBoundary = page.First();
  links.lastBoundary = page.Last();
  return std::move(page.Shown());
}

}  // namespace hx::list
