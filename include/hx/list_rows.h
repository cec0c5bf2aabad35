#pragma once

/// \file
/// Rows a ListView reads instead of holding them: the interface of a row source, which a bound
/// list (ASPListView::Bind) asks for the one page it shows. The list keeps no rows: each render
/// asks the source for its total, then for the rows of the shown page in the requested order,
/// and writes each row as an item (the first bound field its Text, the others its sub-items).
///
/// Sorting and paging are the source's: an in-memory source sorts itself, a database adds an
/// ORDER BY over a field it declared sortable and a LIMIT and OFFSET. The list only chooses,
/// from the request's LVSort, LVOrder and LVPage (read and validated exactly as for a list of
/// items: a value that names no column, order or page is ignored), which field, which order and
/// which window of rows; no request text ever reaches a source except the keyset boundary below.
///
/// Keyset paging. A source that can start a page at a row rather than at an offset says so with
/// HasKeyset. Each row it reads then comes with a boundary: opaque text of the source's own
/// making (a sort value and a primary key, say) from which it can find the row again. The list
/// puts the boundary of the shown page's last row into its Next link (LVAfter, after the
/// StateName) and that of its first row into its Previous link (LVBefore), and hands them back in
/// the window when such a link is followed, together with that page's offset (the links keep
/// their LVPage, so a page number out of range is clamped and its boundary dropped). Only a source
/// with a keyset gets these parameters: every other list writes its links exactly as before.
///
/// The boundary comes back from a client, so it is hostile text. A source must use what it
/// parses from it only as values bound as parameters of a statement it prepared, never as any
/// part of a statement's text; and it must read a boundary that it did not write, or that no
/// longer fits (malformed, another sort, a row since removed, any text at all) as no boundary:
/// the window's offset then gives the page. A boundary never makes a read fail.
///
/// The rows must be the same whichever way a page is found: the rows from `offset`, in order,
/// equal the rows after the previous page's last row (as long as the data did not change).
///
/// Late-bound callers pass a source as an object: ASPListView's Bind takes any hx::Object that
/// also derives from ListRowSource. In the page host, a module hands its source to the page's
/// Lua with hx::scripting::PushRowSource (host/scripting/row_source.h); the page then binds a
/// list to it, `list.Bind(rows, columns)`, or iterates its rows as tables.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"

namespace hx {

/// How a source that sorts in memory compares a field's texts: the bound column's SortType
/// (same values as lvwASPSortType). A database sorts by its own column types and may ignore it.
enum class RowSortType : std::int32_t {
  Number = 0,  ///< a text that reads as a number by its value, before the other texts
  Text = 1,    ///< every text as text
  Date = 2,    ///< a text in the M/d/yyyy form by its day, before the other texts
};

/// The rows one render asks for.
struct RowWindow {
  /// The source's fields to hand over, in column order, as positions among FieldNames: the
  /// first gives each item's Text, the others its sub-items.
  std::span<const std::int32_t> fields;
  /// The field to sort by, a position among FieldNames that CanSort accepted; none keeps the
  /// source's own order.
  std::optional<std::int32_t> sortField;
  /// Descending instead of ascending. Ties keep the source's own order in both.
  bool descending = false;
  /// How an in-memory source compares the sort field's texts.
  RowSortType sortType = RowSortType::Number;
  /// The first row of the page, counted from 0 in the sorted order.
  std::int64_t offset = 0;
  /// At most this many rows. The list asks for one row more than a page when RowCount gave no
  /// total, to learn whether a next page exists.
  std::int32_t count = 0;
  /// With HasKeyset: the boundary of the row just before the page (a Next link), or empty.
  std::string_view after;
  /// With HasKeyset: the boundary of the row just after the page (a Previous link), or empty.
  /// The rows before it are still handed over in sorted order.
  std::string_view before;
};

/// Where a source hands its rows, one call per row, in sorted order.
class HX_API RowSink {
 public:
  /// One row: the texts of the window's fields, in the window's order (a missing or null value
  /// as empty text), and the row's keyset boundary (empty without a keyset). The texts need to
  /// live only for the call.
  virtual void Row(std::span<const std::string_view> texts, std::string_view boundary) = 0;

 protected:
  ~RowSink() = default;
};

/// What a bound list reads its rows from. One source may serve several lists and renders, one at
/// a time; a read that fails throws (an hx::AutomationError gives the page its error).
class HX_API ListRowSource {
 public:
  virtual ~ListRowSource() = default;

  /// The names of the source's fields, in its own order; a bound column names one of them.
  virtual std::vector<std::string> FieldNames() const = 0;
  /// The number of rows, or none when counting would cost too much: the pager then shows no
  /// total and no Last link, and a page past the end shows no rows.
  virtual std::optional<std::int64_t> RowCount() = 0;
  /// True when the source can sort by the field (a position among FieldNames); the list asks
  /// for no other sort, and a request for one is ignored as any unknown column is.
  virtual bool CanSort(std::int32_t field) const = 0;
  /// True when pages in this order (a sort field, or none: the source's own order) can start
  /// at a boundary; the default has no keyset.
  virtual bool HasKeyset(std::optional<std::int32_t> sortField) const {
    static_cast<void>(sortField);
    return false;
  }
  /// Hands the rows of the window to the sink, in order: at most `count`, fewer at the end.
  virtual void ReadRows(const RowWindow& window, RowSink& sink) = 0;
};

}  // namespace hx
