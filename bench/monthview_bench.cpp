// MonthView: a render (the shown date parsed from MV, the grid with all its date texts, the
// three pieces), accessible and modern, beside the copy floor, and a whole request (new control,
// Show).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_support.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

namespace {

std::shared_ptr<bench::BufferContext> CalendarPage() {
  auto page = std::make_shared<bench::BufferContext>();
  page->request->url = "/app/calendar.asp";
  page->request->query = {{"MV", "9/3/1999"}};
  return page;
}

void FixDates() {
  hx::SetServerDates(hx::ServerDates());
  hx::SetTodaySource([] { return hx::Date::FromYmd(1999, 9, 15); });
}

void BM_MonthViewRender(benchmark::State& state) {
  FixDates();
  const auto page = CalendarPage();
  hx::ASPMonthView view;
  view.OnStartPage(page);
  view.Class("cal");
  view.QueryString("lang=en");
  bench::TimeRenders(
      state, *page->response, 1, [] {}, [&] { view.Show(); });
  bench::SaveMarkup("BM_MonthViewRender", page->response->body);  // the last render's bytes
  hx::SetTodaySource(nullptr);
}
BENCHMARK(BM_MonthViewRender);

// The same with AccessibleMarkup: the arrows' names, the readable colours, the day hooks.
void BM_MonthViewRenderAccessible(benchmark::State& state) {
  FixDates();
  const auto page = CalendarPage();
  hx::ASPMonthView view;
  view.OnStartPage(page);
  view.Class("cal");
  view.QueryString("lang=en");
  view.AccessibleMarkup(true);
  bench::TimeRenders(
      state, *page->response, 1, [] {}, [&] { view.Show(); });
  hx::SetTodaySource(nullptr);
}
BENCHMARK(BM_MonthViewRenderAccessible);

// The modern markup: the caption, the weekday head, a time element in each day's link.
void BM_MonthViewRenderModern(benchmark::State& state) {
  FixDates();
  const auto page = CalendarPage();
  hx::ASPMonthView view;
  view.OnStartPage(page);
  view.Class("cal");
  view.QueryString("lang=en");
  view.Markup(hx::hxModern);
  bench::TimeRenders(
      state, *page->response, 1, [] {}, [&] { view.Show(); });
  hx::SetTodaySource(nullptr);
}
BENCHMARK(BM_MonthViewRenderModern);

void BM_MonthViewRequest(benchmark::State& state) {
  FixDates();
  std::size_t bytes = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto page = CalendarPage();
    hx::ASPMonthView view;
    view.OnStartPage(page);
    view.Class("cal");
    view.QueryString("lang=en");
    view.Show();
    view.OnEndPage();
    bytes = page->response->body.size();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  bench::ReportRender(state, bytes, 1,
                      seconds / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
  hx::SetTodaySource(nullptr);
}
BENCHMARK(BM_MonthViewRequest);

}  // namespace
