// ListView sorting and paging: one page of 50 items of a 100,000-item Report view, unsorted
// beside sorted by a sub-item of numbers and by a sub-item of texts, the page and the sort
// taken from the request as a sorted, paged list's page does. Each render sorts afresh: the
// sort belongs to the render. Beside it the same page of a list bound to the same rows held in
// memory: once as a program keeps a table across requests (the table keeps its last order),
// once with the rows added for each request, as a page fills a list of items.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "hx/listview.h"

namespace {

using hx::Variant;

const Variant kNone = Variant::Missing();

constexpr const char* kTypes[] = {"Text document", "spreadsheet", "Picture", "audio",
                                  "Archive",       "source code", "Mail",    "program"};

// Items in no particular order: sizes and types scattered, names numbered.
void FillScattered(hx::ASPListView& view, int count) {
  const auto items = view.ListItems();
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const auto item = items->Add(kNone, kNone, "Item " + n, kNone, "small.gif", "item.asp?id=" + n);
    const auto cells = item->ListSubItems();
    cells->Add(kNone, kNone, std::to_string((std::int64_t{i} * 7919) % 100003));
    cells->Add(kNone, kNone, std::string(kTypes[(i * 5) % 8]) + " " + std::to_string(i % 97));
    cells->Add(kNone, kNone, "1999-09-15");
  }
}

// Argument: 0 unsorted, 1 sorted by the Size sub-item (numbers), 2 by the Type sub-item
// (texts), each on page 1,000 of 2,000.
void BM_ListViewReportPage50Of100k(benchmark::State& state) {
  const auto context = std::make_shared<bench::BufferContext>();
  hx::ASPListView view;
  view.OnStartPage(context);
  view.View(hx::lvwReport);
  view.ImagePath("images");
  view.ColumnHeaders()->Add(kNone, kNone, "Name", 150);
  view.ColumnHeaders()->Add(kNone, kNone, "Size", 80, hx::lvwRight);
  view.ColumnHeaders()->Add(kNone, kNone, "Type", 0);
  view.ColumnHeaders()->Add(kNone, kNone, "Date", 90);
  FillScattered(view, 100000);
  view.AllowSorting(true);
  view.AllowPaging(true);
  view.PageSize(50);
  const auto sortBy = state.range(0);
  context->request->query = {{"LVPage", "1000"}};
  if (sortBy > 0) context->request->query.push_back({"LVSort", std::to_string(sortBy)});
  bench::TimeRenders(
      state, *context->response, 50, [] {}, [&] { view.Show(); });
  state.SetLabel(sortBy == 0 ? "unsorted" : sortBy == 1 ? "by numbers" : "by texts");
}
BENCHMARK(BM_ListViewReportPage50Of100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The rows FillScattered adds, as a table of texts.
std::shared_ptr<hx::MemoryRows> ScatteredRows(int count) {
  auto rows =
      std::make_shared<hx::MemoryRows>(std::vector<std::string>{"name", "size", "type", "date"});
  for (int i = 1; i <= count; ++i) {
    const std::string texts[] = {
        "Item " + std::to_string(i), std::to_string((std::int64_t{i} * 7919) % 100003),
        std::string(kTypes[(i * 5) % 8]) + " " + std::to_string(i % 97), "1999-09-15"};
    const std::string_view views[] = {texts[0], texts[1], texts[2], texts[3]};
    rows->AddRow(views);
  }
  return rows;
}

const std::vector<hx::ListColumn> kColumns = {{"name", "Name", 150},
                                              {"size", "Size", 80, hx::lvwRight},
                                              {"type", "Type", 0},
                                              {"date", "Date", 90}};

// The same page of a bound list. Argument as above; the second one: 0 the table kept across
// requests, 1 the rows added to a new table for each request.
void BM_ListViewBoundPage50Of100k(benchmark::State& state) {
  const auto context = std::make_shared<bench::BufferContext>();
  hx::ASPListView view;
  view.OnStartPage(context);
  view.View(hx::lvwReport);
  view.ImagePath("images");
  const bool kept = state.range(1) == 0;
  view.Bind(ScatteredRows(100000), kColumns);
  view.AllowSorting(true);
  view.AllowPaging(true);
  view.PageSize(50);
  const auto sortBy = state.range(0);
  context->request->query = {{"LVPage", "1000"}};
  if (sortBy > 0) context->request->query.push_back({"LVSort", std::to_string(sortBy)});
  bench::TimeRenders(
      state, *context->response, 50, [] {},
      [&] {
        if (!kept) view.Bind(ScatteredRows(100000), kColumns);
        view.Show();
      });
  state.SetLabel(std::string(sortBy == 0   ? "unsorted"
                             : sortBy == 1 ? "by numbers"
                                           : "by texts") +
                 (kept ? ", table kept" : ", rows added"));
}
BENCHMARK(BM_ListViewBoundPage50Of100k)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// What a page of items costs when the items are added for the request, as a page script does.
void BM_ListViewReportAddAndPage50Of100k(benchmark::State& state) {
  const auto context = std::make_shared<bench::BufferContext>();
  hx::ASPListView view;
  const auto sortBy = state.range(0);
  context->request->query = {{"LVPage", "1000"}};
  if (sortBy > 0) context->request->query.push_back({"LVSort", std::to_string(sortBy)});
  bench::TimeRenders(
      state, *context->response, 50, [] {},
      [&] {
        view.OnStartPage(context);
        view.View(hx::lvwReport);
        view.ImagePath("images");
        for (const hx::ListColumn& column : kColumns) {
          view.ColumnHeaders()->Add(kNone, kNone, column.text, column.width,
                                    static_cast<int>(column.alignment));
        }
        const auto items = view.ListItems();
        for (int i = 1; i <= 100000; ++i) {
          const auto item = items->Add(kNone, kNone, "Item " + std::to_string(i));
          const auto cells = item->ListSubItems();
          cells->Add(kNone, kNone, std::to_string((std::int64_t{i} * 7919) % 100003));
          cells->Add(kNone, kNone, std::string(kTypes[(i * 5) % 8]) + " " + std::to_string(i % 97));
          cells->Add(kNone, kNone, "1999-09-15");
        }
        view.AllowSorting(true);
        view.AllowPaging(true);
        view.PageSize(50);
        view.Show();
      });
  state.SetLabel(sortBy == 0 ? "unsorted" : sortBy == 1 ? "by numbers" : "by texts");
}
BENCHMARK(BM_ListViewReportAddAndPage50Of100k)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
