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

// What the binding passes to a member (binding.cpp). A value PushRowSource made as an object that
// is itself a ListRowSource (Missing for any other value); a table as a record object, read raw
// from a plain copy (CopyTableArguments), its text bytes and values added to run.pendingCharge.
// Neither raises a Lua error.
// stack: unchanged
hx::Variant RowSourceValue(lua_State* L, int index);
hx::Variant TableValue(lua_State* L, int index, PageRun& run);

// Replaces each table among the arguments with a plain copy read through its metamethods (a data
// module's tables are filled as they are read). Runs Lua: call it before any C++ work.
// stack: arguments -> arguments
void CopyTableArguments(lua_State* L, int first, int last);

// The row sources' metatable and the copying function, once per state (in protected mode).
// stack: unchanged
void OpenRowSources(lua_State* L);

}  // namespace hx::scripting
