#pragma once

/// \file
/// Rows held in memory, as a source for a bound ListView (ASPListView::Bind): a program's own
/// table of texts, or what a page's data module gives. It sorts itself as a list of items sorts
/// (the column's SortType, ties in the order the rows were added) and hands out one page.

#include <cstdint>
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

  std::vector<std::string> fieldNames_;
  std::vector<std::string> cells_;  // row after row, one text per field
};

}  // namespace hx
