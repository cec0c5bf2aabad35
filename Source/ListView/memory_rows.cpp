// Rows held in memory: a table of texts that sorts as a list of items does, through the same sort
// values, so a list bound to it writes what the same items added by hand would.

#include "hx/memory_rows.h"

#include <algorithm>
#include <numeric>

#include "sort_order.h"

namespace hx {

MemoryRows::MemoryRows(std::vector<std::string> fieldNames) : fieldNames_(std::move(fieldNames)) {}

void MemoryRows::AddRow(std::span<const std::string_view> texts) {
  for (std::size_t k = 0; k < fieldNames_.size(); ++k) {
    cells_.emplace_back(k < texts.size() ? texts[k] : std::string_view());
  }
}

std::int64_t MemoryRows::Size() const {
  if (fieldNames_.empty()) return 0;
  return static_cast<std::int64_t>(cells_.size() / fieldNames_.size());
}

std::vector<std::string> MemoryRows::FieldNames() const {
  return fieldNames_;
}

std::optional<std::int64_t> MemoryRows::RowCount() {
  return Size();
}

bool MemoryRows::CanSort(std::int32_t field) const {
  return field >= 0 && static_cast<std::size_t>(field) < fieldNames_.size();
}

std::string_view MemoryRows::Cell(std::size_t row, std::int32_t field) const {
  if (field < 0 || static_cast<std::size_t>(field) >= fieldNames_.size()) return {};
  return cells_[row * fieldNames_.size() + static_cast<std::size_t>(field)];
}

bool MemoryRows::Order::Fits(const RowWindow& window, std::size_t rows) const {
  return field == *window.sortField && descending == window.descending && type == window.sortType &&
         positions.size() == rows;
}

std::shared_ptr<const MemoryRows::Order> MemoryRows::SortedOrder(const RowWindow& window,
                                                                 std::size_t first,
                                                                 std::size_t count) {
  const auto size = static_cast<std::size_t>(Size());
  bool again = false;
  {
    const std::lock_guard lock(orderLock_);
    if (order_ && order_->whole && order_->Fits(window, size)) return order_;
    again = order_ && order_->Fits(window, size);
  }
  list::SortValues values(size);
  const auto type = static_cast<lvwASPSortType>(window.sortType);
  for (std::size_t row = 0; row < size; ++row) values.Add(Cell(row, *window.sortField), type);
  auto order = std::make_shared<Order>();
  order->field = *window.sortField;
  order->descending = window.descending;
  order->type = window.sortType;
  // A table read once (a page's, bound for one request) sorts its page alone, as a list of items
  // does; the second read in the same order sorts every row, for every page after it.
  order->whole = again;
  order->positions =
      again ? values.SortedPositions(window.descending, 0, static_cast<std::int32_t>(size))
            : values.SortedPositions(window.descending, static_cast<std::int32_t>(first),
                                     static_cast<std::int32_t>(count));
  const std::lock_guard lock(orderLock_);
  order_ = order;
  return order;
}

void MemoryRows::ReadRows(const RowWindow& window, RowSink& sink) {
  const auto size = static_cast<std::size_t>(Size());
  const auto first = static_cast<std::size_t>(std::clamp<std::int64_t>(window.offset, 0, Size()));
  const std::size_t end = first + std::min<std::size_t>(std::max(window.count, 0), size - first);
  std::shared_ptr<const Order> order;
  if (window.sortField && CanSort(*window.sortField))
    order = SortedOrder(window, first, end - first);
  std::vector<std::string_view> texts(window.fields.size());
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t row = order ? static_cast<std::size_t>(order->positions[i]) : i;
    for (std::size_t k = 0; k < texts.size(); ++k) texts[k] = Cell(row, window.fields[k]);
    sink.Row(texts, {});
  }
}

}  // namespace hx
