/*
 * Keeps the host's counters and writes them out as Prometheus text. Count finds a page's series
 * through Series and bumps relaxed atomics, while Render walks the same series and formats them
 * with Family and Sample. pagesMutex_ guards the map of pages, not the numbers in it: counting and
 * rendering share it, and AddPage takes it exclusively. The locale list has no lock, so SetLocales
 * has to run before requests are counted. Script stops and page cache counts live outside the
 * class and are read at render time.
 */
#include "metrics.h"

#include "page_cache.h"

#include <cstdio>
#include <mutex>

namespace hx::host {
namespace {

// A label value: the backslash, the double quote and the line end escaped.
std::string LabelValue(std::string_view text) {
  std::string value;
  for (const char c : text) {
    // Each input character is looked at once, so a backslash added here is not escaped again: a"b
    // becomes a\"b.
    if (c == '\\' || c == '"') {
      value += '\\';
      value += c;
    } else if (c == '\n') {
      value += "\\n";
    } else {
      value += c;
    }
  }
  return value;
}

std::string Number(double value) {
  char text[32];
  // %.6g drops trailing zeros, so the bucket bounds print as 0.0005, 0.025, 1 and 2.5.
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The samples of a family must follow before the next family starts, as the text format groups
// them. The help text goes out unescaped, so it must hold no backslash or line end.
void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void Sample(std::string& out, std::string_view name, std::string_view labels,
            std::string_view value) {
  out += name;
  // The caller passes the labels already formatted and escaped. A metric without labels is written
  // without braces.
  if (!labels.empty()) {
    out += '{';
    out += labels;
    out += '}';
  }
  out += ' ';
  out += value;
  out += '\n';
}

}  // namespace

ScriptStopCounters& ScriptStops() {
  // One instance for the whole process, made on the first call; C++ runs the initialisation once
  // even when several threads arrive together.
  static ScriptStopCounters counters;
  return counters;
}

Metrics::Metrics(std::string version) : version_(std::move(version)) {}

void Metrics::AddPage(std::string_view page) {
  const std::unique_lock lock(pagesMutex_);
  // Series drops its shared lock before it calls here, so two threads may arrive with the same new
  // page. Looking again under the exclusive lock leaves the first thread's series in place.
  if (pages_.find(page) == pages_.end()) {
    pages_.emplace(std::string(page), std::make_unique<PageSeries>());
  }
}

void Metrics::SetLocales(const std::vector<std::string>& tags) {
  // The new counters start at 0, and calling this again would drop the earlier counts. Index i
  // here belongs to index i of locales_.
  byLocale_ = std::make_unique<std::atomic<std::uint64_t>[]>(tags.size());
  locales_ = tags;
}

Metrics::PageSeries* Metrics::Series(std::string_view page) noexcept {
  {
    const std::shared_lock lock(pagesMutex_);
    const auto found = pages_.find(page);
    // The pointer stays good after the lock is gone: entries are not erased, and each series has
    // its own allocation, so later insertions do not move it.
    if (found != pages_.end()) return found->second.get();
  }
  // Adding a page allocates and may throw, which would end the process in a noexcept method. Count
  // skips the page's series when it gets null.
  try {
    AddPage(page);  // a page that appeared after the start (a new script)
    const std::shared_lock lock(pagesMutex_);
    return pages_.find(page)->second.get();
  } catch (...) {
    return nullptr;
  }
}

void Metrics::Count(std::string_view page, const AnswerRecord& answer) noexcept {
  bytes_.fetch_add(answer.bodyBytes, std::memory_order_relaxed);
  if (!answer.locale.empty()) {
    for (std::size_t i = 0; i < locales_.size(); ++i) {
      if (locales_[i] == answer.locale) byLocale_[i].fetch_add(1, std::memory_order_relaxed);
    }
  }
  PageSeries* series = Series(page);
  if (!series) return;
  // The check keeps the index inside byClass: 404 / 100 - 1 is 3, the 4xx slot. A status outside
  // the range still counts in the duration.
  if (answer.status >= 100 && answer.status < 600) {
    series->byClass[answer.status / 100 - 1].fetch_add(1, std::memory_order_relaxed);
  }
  const auto microseconds = static_cast<std::uint64_t>(answer.duration.count());
  const double seconds = static_cast<double>(microseconds) / 1e6;
  // An answer goes into one bucket, the first whose bound is not below its time: 3000 microseconds
  // are 0.003 s, above 0.0025 but not 0.005, so index 3. Anything over 5 s ends at index 13, the
  // +Inf bucket.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  series->buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  series->microseconds.fetch_add(microseconds, std::memory_order_relaxed);
  series->count.fetch_add(1, std::memory_order_relaxed);
}

// Any value other than HeadDeadline counts as the connection cap, so a new ClosedBy value would
// need its own branch.
void Metrics::ClosedByLimit(ClosedBy limit) noexcept {
  (limit == ClosedBy::HeadDeadline ? headDeadline_ : connectionCap_)
      .fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::Render(std::uint64_t accessLogDropped) const {
  const auto load = [](const auto& counter) {
    return std::to_string(counter.load(std::memory_order_relaxed));
  };
  std::string out;
  // The lock is shared, so requests for known pages go on counting during a render and the numbers
  // are not a snapshot of one moment. A new page waits for the end.
  const std::shared_lock lock(pagesMutex_);

  Family(out, "hxhost_http_requests_total", "counter",
         "Answers given, by page (a page of the site, static or other) and status class.");
  for (const auto& [page, series] : pages_) {
    for (std::size_t i = 0; i < series->byClass.size(); ++i) {
      Sample(out, "hxhost_http_requests_total",
             "page=\"" + LabelValue(page) + "\",status=\"" + std::to_string(i + 1) + "xx\"",
             load(series->byClass[i]));
    }
  }

  if (!locales_.empty()) {
    Family(out, "hxhost_http_page_answers_by_locale_total", "counter",
           "Page answers, by the configured locale they were made in.");
    for (std::size_t i = 0; i < locales_.size(); ++i) {
      Sample(out, "hxhost_http_page_answers_by_locale_total",
             "locale=\"" + LabelValue(locales_[i]) + "\"", load(byLocale_[i]));
    }
  }

  Family(out, "hxhost_http_request_duration_seconds", "histogram",
         "Time from reading the request line to sending the whole answer, by page.");
  for (const auto& [page, series] : pages_) {
    const std::string label = "page=\"" + LabelValue(page) + "\"";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i <= kBuckets.size(); ++i) {
      // The format wants cumulative buckets: stored counts 2, 0, 1 go out as 2, 2, 3. The loop
      // runs one past kBuckets for the +Inf slot.
      cumulative += series->buckets[i].load(std::memory_order_relaxed);
      const std::string le = i < kBuckets.size() ? Number(kBuckets[i]) : "+Inf";
      Sample(out, "hxhost_http_request_duration_seconds_bucket", label + ",le=\"" + le + "\"",
             std::to_string(cumulative));
    }
    Sample(out, "hxhost_http_request_duration_seconds_sum", label,
           Number(static_cast<double>(series->microseconds.load(std::memory_order_relaxed)) / 1e6));
    // The sum just written for +Inf serves as the count, so the two agree even if answers arrive
    // during the render.
    Sample(out, "hxhost_http_request_duration_seconds_count", label, std::to_string(cumulative));
  }

  Family(out, "hxhost_http_sent_bytes_total", "counter",
         "Body bytes of answers sent in full (heads not included).");
  Sample(out, "hxhost_http_sent_bytes_total", "", load(bytes_));

  Family(out, "hxhost_connections_open", "gauge", "Client connections open now.");
  Sample(out, "hxhost_connections_open", "", load(open_));

  Family(out, "hxhost_connections_closed_total", "counter",
         "Connections the host closed at a limit: head_deadline (--head-timeout), "
         "connection_cap (--max-connections).");
  Sample(out, "hxhost_connections_closed_total", "limit=\"head_deadline\"", load(headDeadline_));
  Sample(out, "hxhost_connections_closed_total", "limit=\"connection_cap\"", load(connectionCap_));

  Family(out, "hxhost_script_timeouts_total", "counter",
         "Page scripts stopped at their time limit.");
  Sample(out, "hxhost_script_timeouts_total", "", load(ScriptStops().timeouts));
  Family(out, "hxhost_script_memory_stops_total", "counter",
         "Page scripts stopped at their memory cap.");
  Sample(out, "hxhost_script_memory_stops_total", "", load(ScriptStops().memoryCap));

  const PageCacheCounters& cache = PageCacheCounts();
  Family(out, "hxhost_page_cache_lookups_total", "counter",
         "Page requests the page cache was asked for (GET and HEAD), by whether it answered.");
  Sample(out, "hxhost_page_cache_lookups_total", "result=\"hit\"", load(cache.hits));
  Sample(out, "hxhost_page_cache_lookups_total", "result=\"miss\"", load(cache.misses));
  Family(out, "hxhost_page_cache_stores_total", "counter",
         "Page answers the page cache kept (Response.CacheFor).");
  Sample(out, "hxhost_page_cache_stores_total", "", load(cache.stores));
  Family(out, "hxhost_page_cache_evictions_total", "counter",
         "Kept page answers dropped to make room (--page-cache-bytes), not for age.");
  Sample(out, "hxhost_page_cache_evictions_total", "", load(cache.evictions));

  Family(out, "hxhost_access_log_dropped_lines_total", "counter",
         "Access-log lines dropped because the log's buffer was full.");
  Sample(out, "hxhost_access_log_dropped_lines_total", "", std::to_string(accessLogDropped));

  Family(out, "hxhost_build_info", "gauge", "The version of this build, as a label; always 1.");
  Sample(out, "hxhost_build_info", "version=\"" + LabelValue(version_) + "\"", "1");
  return out;
}

}  // namespace hx::host
