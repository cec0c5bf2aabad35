// A whole MonthView render: the shown date parsed from MV, the grid with all its date texts, and
// the three pieces, captured by ViewSource.

#include <benchmark/benchmark.h>

#include <memory>

#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

void BM_MonthViewRender(benchmark::State& state) {
  hx::SetServerDates(hx::ServerDates());
  hx::SetTodaySource([] { return hx::Date::FromYmd(1999, 9, 15); });
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/app/calendar.asp";
  page->SetQuery("MV=9/3/1999");
  hx::ASPMonthView view;
  view.OnStartPage(page);
  view.Class("cal");
  view.QueryString("lang=en");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string markup = view.ViewSource();
    bytes += markup.size();
    benchmark::DoNotOptimize(markup.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  hx::SetTodaySource(nullptr);
}
BENCHMARK(BM_MonthViewRender);

}  // namespace
