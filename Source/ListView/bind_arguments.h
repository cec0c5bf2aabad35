#pragma once

// ASPListView.Bind as late-bound callers reach it (bind_arguments.cpp).

#include "hx/listview.h"

namespace hx::list {

// Binds the list to `rows`: an object that derives from ListRowSource as it is, any other a
// collection of records read into memory; `columns` a collection of records with Field, Text,
// Width, Alignment and SortType ("number", "text", "date" or the lvwASPSortType value). Nothing
// (an empty object reference) for the rows unbinds. TypeMismatch for a value that is no object.
void BindValues(ASPListView& view, const Variant& rows, const Variant& columns);

}  // namespace hx::list
