#pragma once

/// \file
/// Rows held in memory, as a source for a bound ListView (ASPListView::Bind): a program's own
/// table of texts, or what a page's data module gives. It sorts itself as a list of items sorts
/// (the column's SortType, ties in the order the rows were added) and hands out one page. Read a
/// second time in the same order it sorts every row and keeps that order, so the pages of a
/// table that a program keeps across requests cost their own rows alone. Reads from several
/// threads at once are safe; AddRow is not.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/list_rows.h"

namespace hx {

/// A table of texts, one row after another, with named fields.
class HX_API MemoryRows final : public ListRowSource {
 public:
  /// A table with these fields and no rows.
  explicit MemoryRows(std::vector<std::string> fieldNames);

  /// Adds a row: its texts in the order of the field names; missing ones are empty, extra ones
  /// are dropped.
  void AddRow(std::span<const std::string_view> texts);
  /// The number of rows added.
  std::int64_t Size() const;

  /// The field names, as given.
  std::vector<std::string> FieldNames() const override;
  /// Size.
  std::optional<std::int64_t> RowCount() override;
  /// Every field sorts.
  bool CanSort(std::int32_t field) const override;
  /// The rows of the window, sorted by its field when it names one.
  void ReadRows(const RowWindow& window, RowSink& sink) override;

 private:
  std::string_view Cell(std::size_t row, std::int32_t field) const;
  struct Order;
  // The rows' positions in the window's order: those from `first` to `first + count` in place,
  // or every one when the order is kept.
  std::shared_ptr<const Order> SortedOrder(const RowWindow& window, std::size_t first,
                                           std::size_t count);

  std::vector<std::string> fieldNames_;
  std::vector<std::string> cells_;  // row after row, one text per field

  // The order sorted last, for the rows there were then; whole when every row is in place.
  struct Order {
    bool Fits(const RowWindow& window, std::size_t rows) const;

    std::int32_t field = -1;
    bool descending = false;
    RowSortType type = RowSortType::Number;
    bool whole = false;
    std::vector<std::int32_t> positions;
  };
  std::mutex orderLock_;
  std::shared_ptr<const Order> order_;
};

}  // namespace hx
