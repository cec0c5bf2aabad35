#pragma once

// A run of a declared statement as the rows a page reads (hx::ListRowSource): a list bound to it
// asks for one window of rows, sorted by a declared column and paged in SQL; a page iterating it
// gets every row in the statement's own order. Each read keeps the page's limits: its deadline
// and stop check reach into the database's steps, and the bytes of the rows read count against
// the page's memory while the read runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "databases.h"
#include "hx/list_rows.h"

namespace hx::database {

// What a read may spend: the page's deadline and stop check, and its memory.
struct ReadLimits {
  Clock::time_point deadline;
  StopCheck stop;
  // Takes bytes of the page's memory; false: the page is out of memory or time.
  std::function<bool(std::size_t)> reserve;
  // Gives back what reserve took.
  std::function<void(std::size_t)> release;
  // The page ran out of time or memory in a read: ends it (throws).
  std::function<void()> stopped;
};

class StatementRows : public hx::ListRowSource {
 public:
  StatementRows(Databases& databases, std::string database, StatementDeclaration declaration,
                std::vector<Value> values, ReadLimits limits);

  // The order of the rows when no list sorts them: a place among the declared sort columns, or
  // none (the statement's own order).
  void OwnOrder(std::optional<std::size_t> sortPlace, bool descending) {
    ownSort_ = sortPlace;
    ownDescending_ = descending;
  }

  std::vector<std::string> FieldNames() const override { return declaration_.columns; }
  std::optional<std::int64_t> RowCount() override;
  bool CanSort(std::int32_t field) const override;
  bool HasKeyset(std::optional<std::int32_t> sortField) const override;
  void ReadRows(const hx::RowWindow& window, hx::RowSink& sink) override;

  // The shape of a window: its sort column by its place among the declared ones, its page, and
  // its boundary when it is one this source wrote for that sort.
  Shape ShapeOf(const hx::RowWindow& window) const;
  // The boundary text of a row in that sort: the sort value and the key.
  std::string BoundaryOf(std::int32_t sortField, bool descending,
                         const std::vector<Value>& row) const;

 private:
  void Read(const hx::RowWindow& window, hx::RowSink& sink);
  std::optional<std::size_t> SortPlace(std::int32_t field) const;
  int KeyField() const;

  Databases& databases_;
  std::string database_;
  StatementDeclaration declaration_;
  std::vector<Value> values_;
  ReadLimits limits_;
  std::optional<std::size_t> ownSort_;
  bool ownDescending_ = false;
};

// A value as a list shows it: numbers by the automation rules, null as empty text.
std::string ValueText(const Value& value);

// A boundary's text and back: the sort it was written for, the sort value and the key. Reading
// text that is no boundary gives nothing.
std::string WriteBoundary(std::int32_t sortField, bool descending, const Value& sortValue,
                          const Value& key);
struct ReadBoundaryResult {
  std::int32_t sortField = 0;
  bool descending = false;
  Value sortValue;
  Value key;
};
std::optional<ReadBoundaryResult> ReadBoundary(std::string_view text);

}  // namespace hx::database
