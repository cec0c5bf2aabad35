#pragma once

// What the benchmarks share: a page whose Response appends every piece to one reused buffer
// (a render timed without the final copy ViewSource makes), the copy floor every render is set
// beside, and the allocator's bytes in use for memory per element.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hx/memory_page.h"

namespace bench {

// Keeps what the controls write in one buffer that keeps its capacity between renders.
class BufferResponse : public hx::Response {
 public:
  void Write(std::string_view text) override {
    body.append(text);
    ++writes;
  }
  std::string body;
  std::size_t writes = 0;
};

class BufferContext : public hx::ScriptingContext {
 public:
  std::shared_ptr<hx::Response> Response() override { return response; }
  std::shared_ptr<hx::Request> Request() override { return request; }

  std::shared_ptr<BufferResponse> response = std::make_shared<BufferResponse>();
  std::shared_ptr<hx::MemoryRequest> request = std::make_shared<hx::MemoryRequest>();
};

// Seconds per copy of `bytes` bytes into a destination written once before: the least time any
// render of that much markup could take.
inline double CopySeconds(std::size_t bytes) {
  std::vector<char> from(bytes, 'x');
  std::vector<char> to(bytes, 'y');
  double best = 1e9;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0;
       round < 5 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20);
       ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  benchmark::DoNotOptimize(to.data());
  return best;
}

// Renders that wrote `bytes` per iteration: bytes/s, items/s, the render's own time per
// iteration in ns (the Time column also holds the pauses around it) and the ratio to the copy
// floor (render time per iteration over copy time), all measured in this process.
inline void ReportRender(benchmark::State& state, std::size_t bytes, std::size_t items,
                         double secondsPerIteration) {
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetBytesProcessed(iterations * static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(items));
  state.counters["markup_bytes"] = static_cast<double>(bytes);
  state.counters["render_ns"] = secondsPerIteration * 1e9;
  if (bytes > 0 && secondsPerIteration > 0) {
    state.counters["x_copy_floor"] = secondsPerIteration / CopySeconds(bytes);
  }
}

// With HX_BENCH_MARKUP_DIR set, a benchmark can leave the bytes it wrote in that folder, named
// after itself (BM_MonthViewRender.html), for a generator outside the process to be held to.
inline void SaveMarkup(const std::string& benchmarkName, const std::string& markup) {
  const char* folder = std::getenv("HX_BENCH_MARKUP_DIR");
  if (!folder || !*folder) return;
  std::ofstream(std::string(folder) + "/" + benchmarkName + ".html", std::ios::binary) << markup;
}

// Times `render` (which writes into response.body) per iteration, with `prepare` run before
// each iteration outside the timed region. Every iteration must write the same bytes.
template <class Prepare, class RenderOnce>
void TimeRenders(benchmark::State& state, BufferResponse& response, std::size_t items,
                 Prepare prepare, RenderOnce render) {
  std::string first;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    response.body.clear();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    render();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    if (first.empty()) {
      first = response.body;
    } else if (response.body != first) {
      state.SkipWithError("a render wrote different bytes");
    }
    state.ResumeTiming();
  }
  ReportRender(state, first.size(), items,
               seconds / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
}

// The allocator's bytes in use.
inline std::size_t HeapInUse() {
  malloc_trim(0);
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd;  // blocks from the arena and those mapped on their own
}

}  // namespace bench
