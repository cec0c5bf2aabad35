#pragma once

// Row sources in page scripts (row_source.cpp). A host module that reads rows (a database's
// statement, say) implements hx::ListRowSource (hx/list_rows.h) and pushes it here; the page gets
// a value that a list binds to, list.Bind(rows, columns), and that it can iterate itself:
//   for i, row in pairs(rows) do ... row.name ... end
// gives each row in the source's own order as a table keyed by the source's field names, and
// #rows is the source's RowCount (nil when it has none). Every row read is charged against the
// page's memory like any other table.

#include <memory>

#include "hx/list_rows.h"
#include "run_state.h"

namespace hx::scripting {

// stack: -> rows
void PushRowSource(lua_State* L, std::shared_ptr<hx::ListRowSource> source);

// The source of a value PushRowSource made, or none for any other value.
// stack: unchanged
std::shared_ptr<hx::ListRowSource> ToRowSource(lua_State* L, int index);

}  // namespace hx::scripting
