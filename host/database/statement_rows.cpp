/*
 * Reads a declared statement as windows of rows and hands them to a sink as texts. ReadRows runs
 * Read, which has ShapeOf turn the window into a sort, a page and perhaps a boundary, opens a
 * cursor through Databases and collects the rows. The first row goes to the sink only after the
 * last has been read, so a failed read delivers none. Where the sort allows it, each row carries a
 * boundary text; when that text comes back in a later window, ShapeOf decodes it and resumes from
 * that row. Failures of the database reach the page as automation errors.
 */
#include "statement_rows.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "hx/error.h"
#include "hx/variant.h"

namespace hx::database {
namespace {

constexpr char kHex[] = "0123456789abcdef";
// Charged for each row read besides its bytes: the row's values and the sink's texts.
constexpr std::size_t kRowOverhead = 64;

// A row of two values whose texts hold 3 and 0 bytes counts as 64 + 2 * sizeof(Value) + 3.
std::size_t BytesOf(const std::vector<Value>& row) {
  std::size_t bytes = kRowOverhead;
  for (const Value& value : row) bytes += sizeof(Value) + value.text.size();
  return bytes;
}

void AppendHex(std::string& into, std::string_view bytes) {
  // The bytes are taken as unsigned because a signed char of 0x80 or more would give a negative
  // index. 0xE9 becomes "e9": 0xE9 >> 4 is 14 and 0xE9 & 15 is 9.
  for (const unsigned char c : bytes) {
    into += kHex[c >> 4];
    into += kHex[c & 15];
  }
}

// Takes back what AppendHex wrote. Empty input is a valid empty string, while an odd length or a
// character that is no hex digit gives nothing.
std::optional<std::string> ReadHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, code] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // Comparing the end catches a pair like "4g", where from_chars reads the 4 and reports no
    // error.
    if (code != std::errc() || end != hex.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// One value of a boundary: n (null), i and a whole number, r and a double's 16 hex digits, t or
// b and the hex of the bytes.
void AppendValue(std::string& into, const Value& value) {
  // None of these forms contains a dot, which is what lets ReadBoundary split the whole text at
  // its dots.
  switch (value.kind) {
    case Value::Kind::Null:
      into += 'n';
      break;
    case Value::Kind::Integer:
      into += 'i' + std::to_string(value.integer);
      break;
    case Value::Kind::Real: {
      into += 'r';
      // The bits are written instead of a decimal text so that exactly the same double comes back.
      // The highest digit goes first, so 1.0 becomes r3ff0000000000000.
      const auto bits = std::bit_cast<std::uint64_t>(value.real);
      for (int shift = 60; shift >= 0; shift -= 4) into += kHex[(bits >> shift) & 15];
      break;
    }
    case Value::Kind::Text:
    case Value::Kind::Blob:
      into += value.kind == Value::Kind::Text ? 't' : 'b';
      AppendHex(into, value.text);
      break;
  }
}

// The inverse of AppendValue. It must use up the whole text, so leftovers, an unknown letter or a
// number too large for 64 bits give nothing instead of a partly read value.
std::optional<Value> ReadValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string_view rest = text.substr(1);
  switch (text[0]) {
    case 'n':
      if (!rest.empty()) return std::nullopt;
      return Value{};
    case 'i': {
      std::int64_t number = 0;
      const auto [end, code] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      if (rest.empty() || code != std::errc() || end != rest.data() + rest.size()) {
        return std::nullopt;
      }
      return Value::OfInteger(number);
    }
    case 'r': {
      std::uint64_t bits = 0;
      const auto [end, code] = std::from_chars(rest.data(), rest.data() + rest.size(), bits, 16);
      // AppendValue writes leading zeros too, so any length other than 16 digits is not its work.
      if (rest.size() != 16 || code != std::errc() || end != rest.data() + rest.size()) {
        return std::nullopt;
      }
      return Value::OfReal(std::bit_cast<double>(bits));
    }
    case 't':
    case 'b': {
      auto bytes = ReadHex(rest);
      if (!bytes) return std::nullopt;
      return Value::OfText(std::move(*bytes),
                           text[0] == 't' ? Value::Kind::Text : Value::Kind::Blob);
    }
    default:
      return std::nullopt;
  }
}

// Runs database work for the page: a failure of the database is the page's automation error.
template <class Work>
auto AsPageError(const std::string& database, Work&& work) {
  // Only DatabaseError is translated; any other exception passes through unchanged.
  try {
    return work();
  } catch (const DatabaseError& error) {
    throw hx::AutomationError(hx::ErrorCode::InvalidArgument,
                              "database " + database + ": " + error.what());
  }
}

}  // namespace

std::string ValueText(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null:
      return "";
    case Value::Kind::Integer:
      return std::to_string(value.integer);
    case Value::Kind::Real:
      return hx::NumberToText(value.real);
    case Value::Kind::Text:
    case Value::Kind::Blob:
      return value.text;
  }
  return "";
}

std::string WriteBoundary(std::int32_t sortField, bool descending, const Value& sortValue,
                          const Value& key) {
  // Field 2, descending, with the sort value 5 and the text key "ab" gives "2.d.i5.t6162".
  std::string text = std::to_string(sortField) + (descending ? ".d." : ".a.");
  AppendValue(text, sortValue);
  text += '.';
  AppendValue(text, key);
  return text;
}

std::optional<ReadBoundaryResult> ReadBoundary(std::string_view text) {
  std::vector<std::string_view> parts;
  // Splits at each dot and keeps empty parts. After the last dot the length passed to substr is
  // larger than what remains and is cut to it, so the final part is the rest of the text.
  for (std::size_t start = 0;;) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4 || (parts[1] != "a" && parts[1] != "d")) return std::nullopt;
  ReadBoundaryResult result;
  const auto [end, code] =
      std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), result.sortField);
  // The field must be a whole number with nothing after it. Whether it names a sortable column is
  // not checked here; ShapeOf compares it with the window's own sort field.
  if (parts[0].empty() || code != std::errc() || end != parts[0].data() + parts[0].size()) {
    return std::nullopt;
  }
  result.descending = parts[1] == "d";
  auto sortValue = ReadValue(parts[2]);
  auto key = ReadValue(parts[3]);
  if (!sortValue || !key) return std::nullopt;
  result.sortValue = std::move(*sortValue);
  result.key = std::move(*key);
  return result;
}

StatementRows::StatementRows(Databases& databases, std::string database,
                             StatementDeclaration declaration, std::vector<Value> values,
                             ReadLimits limits)
    : databases_(databases),
      database_(std::move(database)),
      declaration_(std::move(declaration)),
      values_(std::move(values)),
      limits_(std::move(limits)) {}

// Goes from a field's index to its column name to that name's place in the sort list. With columns
// id, name, price and sort columns price, name, field 2 gives 0 and field 0 gives nothing.
std::optional<std::size_t> StatementRows::SortPlace(std::int32_t field) const {
  if (field < 0 || static_cast<std::size_t>(field) >= declaration_.columns.size()) {
    return std::nullopt;
  }
  const auto& sort = declaration_.sort;
  const auto found = std::find(sort.begin(), sort.end(), declaration_.columns[field]);
  if (found == sort.end()) return std::nullopt;
  return static_cast<std::size_t>(found - sort.begin());
}

// Gives -1 both when no key is declared and when the key is not among the columns, so check the
// result before using it as an index.
int StatementRows::KeyField() const {
  const auto& columns = declaration_.columns;
  const auto found = std::find(columns.begin(), columns.end(), declaration_.key);
  return declaration_.key.empty() || found == columns.end()
             ? -1
             : static_cast<int>(found - columns.begin());
}

bool StatementRows::CanSort(std::int32_t field) const {
  return SortPlace(field).has_value();
}

// Paging from a boundary needs the key besides the sort value, since several rows may share one
// sort value and only the key tells them apart.
bool StatementRows::HasKeyset(std::optional<std::int32_t> sortField) const {
  return sortField && CanSort(*sortField) && KeyField() >= 0;
}

std::optional<std::int64_t> StatementRows::RowCount() {
  bool stopped = false;
  const auto rows = AsPageError(database_, [&] {
    return databases_.Count(database_, declaration_, values_, limits_.deadline, limits_.stop,
                            stopped);
  });
  // Count reports a stop through the flag, and stopped is expected to throw, so the count of a
  // stopped run is not returned.
  if (stopped) limits_.stopped();
  return rows;
}

Shape StatementRows::ShapeOf(const hx::RowWindow& window) const {
  Shape shape;
  // A negative count or offset becomes 0.
  shape.limit = std::max<std::int64_t>(window.count, 0);
  shape.offset = std::max<std::int64_t>(window.offset, 0);
  if (window.sortField) shape.sortColumn = SortPlace(*window.sortField);
  // With no sort asked for, or one on a column not declared for sorting, the order set by OwnOrder
  // applies and the window's direction and boundaries are ignored.
  if (!shape.sortColumn) {
    shape.sortColumn = ownSort_;
    shape.descending = ownDescending_;
    return shape;
  }
  shape.descending = window.descending;
  if (!HasKeyset(window.sortField)) return shape;
  // When both are given, after wins. With neither, the empty text reads as no boundary and the
  // offset alone places the page.
  const bool backward = window.after.empty();
  const auto read = ReadBoundary(backward ? window.before : window.after);
  // A boundary of another sort, or one no row can follow in SQL's comparison (a null), is none.
  if (read && read->sortField == *window.sortField && read->descending == window.descending &&
      read->sortValue.kind != Value::Kind::Null && read->key.kind != Value::Kind::Null) {
    // With a window sorted ascending by field 2, "2.d.i5.t6162" does not get here because its
    // direction differs, and the page is read without a boundary.
    shape.boundary = Shape::Boundary{read->sortValue, read->key, backward};
  }
  return shape;
}

std::string StatementRows::BoundaryOf(std::int32_t sortField, bool descending,
                                      const std::vector<Value>& row) const {
  // Call this only when HasKeyset holds for the sort: a missing key is -1, which the cast would
  // turn into a huge index.
  const int key = KeyField();
  return WriteBoundary(sortField, descending, row[static_cast<std::size_t>(sortField)],
                       row[static_cast<std::size_t>(key)]);
}

void StatementRows::ReadRows(const hx::RowWindow& window, hx::RowSink& sink) {
  AsPageError(database_, [&] { Read(window, sink); });
}

void StatementRows::Read(const hx::RowWindow& window, hx::RowSink& sink) {
  // Checked before the database is touched, because these fields later index straight into each
  // row.
  for (const std::int32_t field : window.fields) {
    if (field < 0 || static_cast<std::size_t>(field) >= declaration_.columns.size()) {
      throw DatabaseError("a bound field is not one of the statement's columns");
    }
  }
  const Shape shape = ShapeOf(window);
  const bool keyset = window.sortField && HasKeyset(window.sortField);
  std::vector<std::vector<Value>> rows;
  std::size_t reserved = 0;
  // Returns the whole charge and zeroes the count. It runs on success as well as in both catch
  // blocks, so the page's memory is given back however the read ends.
  const auto giveBack = [&] {
    limits_.release(reserved);
    reserved = 0;
  };
  try {
    const auto cursor = databases_.Open(database_, declaration_, shape, values_);
    for (;;) {
      const Step step = cursor->Next(limits_.deadline, limits_.stop);
      // This relies on stopped throwing, which leads to the catch block below; the loop has no
      // other way out for a stop.
      if (step == Step::Stopped) limits_.stopped();
      if (step == Step::Done) break;
      const std::size_t bytes = BytesOf(cursor->Row());
      // The row is charged before it is copied into rows. A refused charge is not added to
      // reserved, so giveBack returns only what was really taken.
      if (!limits_.reserve(bytes)) limits_.stopped();
      reserved += bytes;
      rows.push_back(cursor->Row());
    }
  } catch (...) {
    giveBack();
    throw;
  }
  // Read backward from a boundary: the rows before it came nearest first.
  if (shape.boundary && shape.boundary->backward) std::reverse(rows.begin(), rows.end());
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  try {
    for (const auto& row : rows) {
      texts.clear();
      for (const std::int32_t field : window.fields) {
        texts.push_back(ValueText(row[static_cast<std::size_t>(field)]));
      }
      // The views are made once texts is complete, since a growing vector moves its strings and
      // would leave earlier views dangling. They hold only during the sink.Row call, because the
      // next row clears texts.
      views.assign(texts.begin(), texts.end());
      const std::string boundary =
          keyset ? BoundaryOf(*window.sortField, window.descending, row) : std::string();
      sink.Row(views, boundary);
    }
  } catch (...) {
    // The sink may throw as well, and the rows are still charged at that point.
    giveBack();
    throw;
  }
  giveBack();
}

}  // namespace hx::database
