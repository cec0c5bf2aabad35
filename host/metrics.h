#pragma once

// The host's metrics, in Prometheus's text exposition format. Counters are atomics bumped on
// the server's threads; the page label is the name of a page the site has, "static" or "other",
// never the request path, so clients cannot create series.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http_server.h"

namespace hx::host {

// The page-script runtime counts here the scripts it stopped; the metrics show the counts.
struct ScriptStopCounters {
  std::atomic<std::uint64_t> timeouts = 0;
  std::atomic<std::uint64_t> memoryCap = 0;
};
ScriptStopCounters& ScriptStops();

class Metrics {
 public:
  // Upper bounds of the latency histogram's buckets, in seconds (+Inf besides).
  static constexpr std::array<double, 13> kBuckets = {
      0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};

  explicit Metrics(std::string version);

  // Makes the page's series exist (at 0) before its first request.
  void AddPage(std::string_view page);
  // A host of several locales: page answers are counted by the locale they were made in too,
  // a series per configured tag and no other, so that clients cannot create series. Call it
  // before the first request.
  void SetLocales(const std::vector<std::string>& tags);
  void Count(std::string_view page, const AnswerRecord& answer) noexcept;
  void ConnectionOpened() noexcept { open_.fetch_add(1, std::memory_order_relaxed); }
  void ConnectionClosed() noexcept { open_.fetch_sub(1, std::memory_order_relaxed); }
  void ClosedByLimit(ClosedBy limit) noexcept;

  std::string Render(std::uint64_t accessLogDropped) const;

 private:
  struct PageSeries {
    std::array<std::atomic<std::uint64_t>, 5> byClass{};  // 1xx to 5xx
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets{};
    std::atomic<std::uint64_t> microseconds = 0;
    std::atomic<std::uint64_t> count = 0;
  };

  PageSeries* Series(std::string_view page) noexcept;

  const std::string version_;
  mutable std::shared_mutex pagesMutex_;
  std::map<std::string, std::unique_ptr<PageSeries>, std::less<>> pages_;
  std::atomic<std::uint64_t> bytes_ = 0;
  std::atomic<std::int64_t> open_ = 0;
  std::atomic<std::uint64_t> headDeadline_ = 0;
  std::atomic<std::uint64_t> connectionCap_ = 0;
  std::vector<std::string> locales_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> byLocale_;  // one per locale_
};

}  // namespace hx::host
