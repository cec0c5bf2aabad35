// Bind for late-bound callers: the rows an object that is itself a row source, or a collection
// of rows read once into memory; the columns a collection of column records. A collection is
// anything with Count and Item(1..Count); a record anything whose Item takes a name (a page's
// Lua table is both).

#include "bind_arguments.h"

#include "hx/error.h"
#include "hx/memory_rows.h"
#include "hx/object.h"
#include "hx/text.h"

namespace hx::list {
namespace {

Variant ItemOf(Object& object, const Variant& key) {
  return Invoke(object, "Item", InvokeKind::Get, std::span(&key, 1));
}

std::int32_t CountOf(Object& object) {
  return Invoke(object, "Count", InvokeKind::Get, {}).ToInt32();
}

// Refuses both a value that is no object and a reference to no object; the text in what tells the
// caller which argument or element was wrong.
Object& ObjectOf(const Variant& value, std::string_view what) {
  const ObjectRef object = value.IsObject() ? value.ToObject() : nullptr;
  if (!object) throw AutomationError(ErrorCode::TypeMismatch, std::string(what));
  return *object;
}

// A column without a SortType sorts as number. Names match in any case, but other text is refused,
// digits included: the text "1" raises InvalidArgument, while the number 1 is taken as the enum
// value.
lvwASPSortType SortTypeOf(const Variant& value) {
  if (value.IsEmpty() || value.IsMissing()) return lvwSortNumber;
  if (const std::string* text = value.Get<std::string>()) {
    if (EqualsIgnoringCase(*text, "number")) return lvwSortNumber;
    if (EqualsIgnoringCase(*text, "text")) return lvwSortText;
    if (EqualsIgnoringCase(*text, "date")) return lvwSortDate;
    throw AutomationError(ErrorCode::InvalidArgument, "SortType " + *text);
  }
  return static_cast<lvwASPSortType>(value.ToInt32());
}

ListColumn ColumnOf(const Variant& value) {
  Object& record = ObjectOf(value, "a column");
  ListColumn column;
  const Variant field = ItemOf(record, Variant("Field"));
  if (field.IsEmpty() || field.IsMissing()) {
    throw AutomationError(ErrorCode::ArgumentNotOptional, "a column without a Field");
  }
  column.field = field.ToText();
  const Variant text = ItemOf(record, Variant("Text"));
  // A column without a Text is headed by its field name; an empty string given as Text is kept.
  column.text = text.IsEmpty() || text.IsMissing() ? column.field : text.ToText();
  column.width = ItemOf(record, Variant("Width")).ToInt32();
  column.alignment = static_cast<lvwASPAlignment>(ItemOf(record, Variant("Alignment")).ToInt32());
  column.sortType = SortTypeOf(ItemOf(record, Variant("SortType")));
  return column;
}

// Reads each row's fields by the columns' field names, in column order, so the columns must be
// complete before this runs.
std::shared_ptr<ListRowSource> RowsOf(Object& rows, const std::vector<ListColumn>& columns) {
  std::vector<std::string> names;
  std::vector<Variant> keys;
  for (const ListColumn& column : columns) {
    names.push_back(column.field);
    keys.emplace_back(column.field);
  }
  auto table = std::make_shared<MemoryRows>(names);
  std::vector<std::string> texts(names.size());
  std::vector<std::string_view> views(names.size());
  const std::int32_t count = CountOf(rows);
  for (std::int32_t i = 1; i <= count; ++i) {
    Object& row = ObjectOf(ItemOf(rows, Variant(i)), "a row");
    for (std::size_t k = 0; k < keys.size(); ++k) {
      texts[k] = ItemOf(row, keys[k]).ToText();
      // Taken again for every row, since assigning to the text can move its characters.
      views[k] = texts[k];
    }
    table->AddRow(views);
  }
  return table;
}

}  // namespace

void BindValues(ASPListView& view, const Variant& rows, const Variant& columns) {
  // Comes before ObjectOf, which would refuse the empty reference. The columns are not looked at
  // when unbinding.
  if (rows.IsObject() && !rows.ToObject()) return view.Bind(nullptr, {});
  Object& rowObject = ObjectOf(rows, "rows");
  Object& columnObject = ObjectOf(columns, "columns");
  std::vector<ListColumn> bound;
  const std::int32_t count = CountOf(columnObject);
  // Columns and rows are converted before view.Bind is called, so a bad record throws while the
  // list still has its earlier binding.
  for (std::int32_t i = 1; i <= count; ++i) bound.push_back(ColumnOf(ItemOf(columnObject, i)));
  // A row source is handed over without reading its rows here; the cast pointer shares ownership
  // with the caller's object.
  if (auto source = std::dynamic_pointer_cast<ListRowSource>(rowObject.shared_from_this())) {
    return view.Bind(std::move(source), bound);
  }
  view.Bind(RowsOf(rowObject, bound), bound);
}

}  // namespace hx::list
