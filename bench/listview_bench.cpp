// ListView: renders of 100,000 items in the Report view (four columns, three sub-items per item),
// classic and modern, the Icon and the List view beside the copy floor, the heap bytes per
// Report-view item, Add of 10,000 items, and a whole request.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_support.h"
#include "hx/listview.h"

namespace {

using hx::Variant;

// Fills the place of an argument left out, since Add takes its arguments by position.
const Variant kNone = Variant::Missing();

// Numbers run from 1, so keys are unique: item 7 gets key k7, text "Item 7" and, with subItems, a
// first cell of "7 KB".
void FillItems(hx::ASPListView& view, int count, bool subItems) {
  const auto items = view.ListItems();
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const auto item = items->Add(kNone, "k" + n, "Item " + n, "icon.gif", "small.gif",
                                 "item.asp?id=" + n, kNone, "Item number " + n);
    if (subItems) {
      const auto cells = item->ListSubItems();
      cells->Add(kNone, kNone, n + " KB", "kb.gif");
      cells->Add(kNone, kNone, "Document");
      cells->Add(kNone, kNone, "1999-09-15");
    }
  }
}

// The first column is for the item's own text; the other three must stay in the order in which
// FillItems adds its cells.
void AddReportColumns(hx::ASPListView& view) {
  view.ColumnHeaders()->Add(kNone, kNone, "Name", 150);
  view.ColumnHeaders()->Add(kNone, kNone, "Size", 80, hx::lvwRight);
  view.ColumnHeaders()->Add(kNone, kNone, "Type", 0);
  view.ColumnHeaders()->Add(kNone, kNone, "Date", 90);
}

// The context is declared before the view, so it is destroyed after it.
struct ListPage {
  std::shared_ptr<bench::BufferContext> context = std::make_shared<bench::BufferContext>();
  hx::ASPListView view;
  ListPage() {
    view.OnStartPage(context);
    view.ImagePath("images");
    view.Class("list");
  }
  // Nothing needs preparing between renders: TimeRenders empties the buffer itself and reports an
  // error if a later Show writes different bytes.
  void Time(benchmark::State& state, int items) {
    bench::TimeRenders(
        state, *context->response, static_cast<std::size_t>(items), [] {}, [&] { view.Show(); });
  }
};

// bytes_per_item: the allocator's bytes in use after the build less those before.
void BM_ListViewReport100k(benchmark::State& state) {
  ListPage page;
  page.view.View(hx::lvwReport);
  AddReportColumns(page.view);
  // Taken after the columns are added, so they are not counted, and read again before the first
  // render, so the response buffer is not either. Each item's figure includes its three sub-items.
  const std::size_t before = bench::HeapInUse();
  FillItems(page.view, 100000, true);
  state.counters["bytes_per_item"] = static_cast<double>(bench::HeapInUse() - before) / 100000;
  page.Time(state, 100000);
}
BENCHMARK(BM_ListViewReport100k)->Unit(benchmark::kMillisecond);

// The same report in the modern markup, beside the classic one: markup_bytes and the time.
void BM_ListViewReport100kModern(benchmark::State& state) {
  ListPage page;
  page.view.View(hx::lvwReport);
  page.view.Markup(hx::hxModern);
  AddReportColumns(page.view);
  FillItems(page.view, 100000, true);
  page.Time(state, 100000);
}
BENCHMARK(BM_ListViewReport100kModern)->Unit(benchmark::kMillisecond);

// The modern report with EncodeTexts turned off, as the classic one writes its texts: the cost
// of escaping apart from the markup's.
void BM_ListViewReport100kModernAsSet(benchmark::State& state) {
  ListPage page;
  page.view.View(hx::lvwReport);
  page.view.Markup(hx::hxModern);
  page.view.EncodeTexts(false);
  AddReportColumns(page.view);
  FillItems(page.view, 100000, true);
  page.Time(state, 100000);
}
BENCHMARK(BM_ListViewReport100kModernAsSet)->Unit(benchmark::kMillisecond);

// Items carry no sub-items here, so the time per item is not comparable with the Report view's.
void BM_ListViewIcon100k(benchmark::State& state) {
  ListPage page;
  page.view.View(hx::lvwIcon);
  page.view.Width(750);
  FillItems(page.view, 100000, false);
  page.Time(state, 100000);
}
BENCHMARK(BM_ListViewIcon100k)->Unit(benchmark::kMillisecond);

void BM_ListViewList100k(benchmark::State& state) {
  ListPage page;
  page.view.View(hx::lvwList);
  page.view.Height(320);
  FillItems(page.view, 100000, false);
  page.Time(state, 100000);
}
BENCHMARK(BM_ListViewList100k)->Unit(benchmark::kMillisecond);

void BM_ListItemsAdd10000(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration needs an empty collection, so creating and destroying the control is timed
    // along with the Add calls.
    hx::ASPListView view;
    view.OnStartPage(std::make_shared<bench::BufferContext>());
    const auto items = view.ListItems();
    for (int i = 0; i < 10000; ++i) items->Add(kNone, kNone, "Item");
    benchmark::DoNotOptimize(items->Count());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListItemsAdd10000);

// A whole request: a new control, four columns and 1,000 items with three sub-items each added
// through the automation members, then Show.
void BM_ListViewRequest(benchmark::State& state) {
  std::size_t bytes = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new context means the response buffer grows from empty in each request, unlike in
    // ListPage, where it keeps its capacity.
    auto context = std::make_shared<bench::BufferContext>();
    hx::ASPListView view;
    view.OnStartPage(context);
    view.View(hx::lvwReport);
    view.ImagePath("images");
    AddReportColumns(view);
    FillItems(view, 1000, true);
    view.Show();
    view.OnEndPage();
    // The local context still owns the response after OnEndPage, so its body can be read.
    bytes = context->response->body.size();
  }
  // Taken before ReportRender, whose copy measurement would otherwise add to the time.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  bench::ReportRender(state, bytes, 1000,
                      seconds / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
}
BENCHMARK(BM_ListViewRequest)->Unit(benchmark::kMillisecond);

}  // namespace
