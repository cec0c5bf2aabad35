// ListView renders of 1,000 items captured by ViewSource (Report view with three columns and two
// sub-items per item; Icon view), and filling a collection with 10,000 Add calls.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "hx/listview.h"
#include "hx/memory_page.h"

namespace {

using hx::Variant;

const Variant kNone = Variant::Missing();

void FillItems(hx::ASPListView& view, int count, bool subItems) {
  const auto items = view.ListItems();
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const auto item = items->Add(kNone, "k" + n, "Item " + n, "icon.gif", "small.gif",
                                 "item.asp?id=" + n, kNone, "Item number " + n);
    if (subItems) {
      item->ListSubItems()->Add(kNone, kNone, n + " KB", "kb.gif");
      item->ListSubItems()->Add(kNone, kNone, "Document");
    }
  }
}

void Render(benchmark::State& state, hx::ASPListView& view) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string markup = view.ViewSource();
    bytes += markup.size();
    benchmark::DoNotOptimize(markup.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ListViewReport1000(benchmark::State& state) {
  hx::ASPListView view;
  view.OnStartPage(std::make_shared<hx::MemoryContext>());
  view.View(hx::lvwReport);
  view.ImagePath("images");
  view.Class("list");
  view.ColumnHeaders()->Add(kNone, kNone, "Name", 150);
  view.ColumnHeaders()->Add(kNone, kNone, "Size", 80, hx::lvwRight);
  view.ColumnHeaders()->Add(kNone, kNone, "Type", 0);
  FillItems(view, 1000, true);
  Render(state, view);
}
BENCHMARK(BM_ListViewReport1000);

void BM_ListViewIcon1000(benchmark::State& state) {
  hx::ASPListView view;
  view.OnStartPage(std::make_shared<hx::MemoryContext>());
  view.ImagePath("images");
  FillItems(view, 1000, false);
  Render(state, view);
}
BENCHMARK(BM_ListViewIcon1000);

void BM_ListItemsAdd10000(benchmark::State& state) {
  for (auto _ : state) {
    hx::ASPListView view;
    view.OnStartPage(std::make_shared<hx::MemoryContext>());
    const auto items = view.ListItems();
    for (int i = 0; i < 10000; ++i) items->Add(kNone, kNone, "Item");
    benchmark::DoNotOptimize(items->Count());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListItemsAdd10000);

}  // namespace
