#pragma once

// The page cache: page answers kept for the seconds their page asked (Response.CacheFor), keyed
// by the path, the query as sent and the language, so a request for the same address is answered
// without running the page. Only answers that depend on nothing else are kept (the site
// decides); the bytes kept stay under a cap, the least recently used answer going first. One
// lock guards it: a look-up or a store holds it for a map operation, never while a body is
// copied.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http_server.h"

namespace hx::host {

// What the host counts of the page cache, for the metrics.
struct PageCacheCounters {
  std::atomic<std::uint64_t> hits = 0;
  std::atomic<std::uint64_t> misses = 0;
  std::atomic<std::uint64_t> stores = 0;
  std::atomic<std::uint64_t> evictions = 0;  // for room, not for age
};
PageCacheCounters& PageCacheCounts();

// The reason the cache gives for an answer that read the input flags (PageInput): "it read the
// cookies, the header fields". Empty when none is set.
std::string PageInputReason(unsigned reads);

class PageCache {
 public:
  using Clock = std::chrono::steady_clock;

  // capacityBytes: 0 keeps nothing.
  explicit PageCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}

  // False with no room: the site then looks nothing up.
  bool On() const { return capacity_ > 0; }
  // The entry of a path and a query as sent, in a language (a tag of the host's; empty with one).
  static std::string Key(std::string_view path, std::string_view query, std::string_view locale);

  // The kept answer, with Cache-Control's max-age the seconds it has left unless the page set
  // its own; nothing when none is kept or it has expired (it is dropped then).
  std::optional<HttpReply> Find(const std::string& key, Clock::time_point now);
  // Keeps a copy of the answer (status, content type, headers, body, locale) until `expires`;
  // `hostCaching`: its Cache-Control is the host's, to be given the seconds left on each replay.
  // An answer bigger than the whole cap is not kept.
  void Store(const std::string& key, const HttpReply& reply, bool hostCaching,
             Clock::time_point expires);
  // True the first time it is asked for the path: the site says once per page why it keeps
  // none of its answers.
  bool FirstRefusal(std::string_view path);

  // What the kept answers are charged, together.
  std::size_t Bytes() const;

 private:
  struct Answer {
    unsigned status = 0;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string_view locale;
    bool hostCaching = false;
    Clock::time_point expires;
  };
  struct Entry {
    std::string key;
    std::shared_ptr<const Answer> answer;
    std::size_t bytes = 0;
  };
  using Recency = std::list<Entry>;  // the most recently used first

  void Erase(Recency::iterator entry);  // under the lock

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  Recency recency_;
  std::unordered_map<std::string, Recency::iterator> entries_;
  std::size_t bytes_ = 0;
  std::set<std::string, std::less<>> refused_;
};

}  // namespace hx::host
