/*
 * Keeps page answers in memory under a byte cap and replays them until they expire. A list ordered
 * by last use owns the entries, a map finds an entry's place in it by key, and a byte total
 * follows both; all three change together under one mutex. Lookups move an entry to the front,
 * stores evict from the back. Answer texts are copied outside the lock, through a shared pointer
 * to an answer that no longer changes.
 */
#include "page_cache.h"

#include "hx/text.h"
#include "page_answer.h"

namespace hx::host {
namespace {

// What an entry is charged beyond its texts: the list node, the map's, the answer's own.
constexpr std::size_t kEntryOverhead = 256;

// The key counts twice because the list entry and the map each hold a copy. A 20-byte key, a
// 9-byte content type, a 1000-byte body and one header of 10 and 5 bytes come to 256 + 40 + 9 +
// 1000 + 47 = 1352.
std::size_t BytesOf(const std::string& key, const HttpReply& reply) {
  std::size_t bytes =
      kEntryOverhead + 2 * key.size() + reply.contentType.size() + reply.body.size();
  for (const auto& [name, value] : reply.headers) bytes += name.size() + value.size() + 32;
  return bytes;
}

}  // namespace

PageCacheCounters& PageCacheCounts() {
  static PageCacheCounters counters;
  return counters;
}

std::string PageInputReason(unsigned reads) {
  using hx::scripting::PageInput;
  static constexpr std::pair<PageInput, const char*> kNames[] = {
      {PageInput::FormToken, "a form token"},  // first: a token reads the cookies too
      {PageInput::Cookies, "the cookies"},
      {PageInput::Headers, "the header fields"},
      {PageInput::Form, "the form"},
      {PageInput::UploadedFiles, "the uploaded files"},
      {PageInput::ClientAddress, "the client's address"},
      {PageInput::Scheme, "the scheme or port"},
      {PageInput::DataFiles, "Server.Files"},
  };
  std::string reason;
  for (const auto& [input, name] : kNames) {
    if ((reads & static_cast<unsigned>(input)) == 0) continue;
    reason += reason.empty() ? "it read " : ", ";
    reason += name;
  }
  return reason;
}

std::string PageCache::Key(std::string_view path, std::string_view query, std::string_view locale) {
  // NUL stands in none of the three (the path and query are checked, a tag is the host's).
  std::string key;
  // Without the separators, path "/ab" with no query and path "/a" with query "b" would share an
  // entry; they are the 2 added here.
  key.reserve(path.size() + query.size() + locale.size() + 2);
  key.append(path).append(1, '\0').append(query).append(1, '\0').append(locale);
  return key;
}

std::optional<HttpReply> PageCache::Find(const std::string& key, Clock::time_point now) {
  std::shared_ptr<const Answer> answer;
  {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    if (found->second->answer->expires <= now) {
      Erase(found->second);
      return std::nullopt;
    }
    // Splicing relinks the node without moving it, so the iterator kept in the map stays valid.
    recency_.splice(recency_.begin(), recency_, found->second);
    answer = found->second->answer;
  }
  HttpReply reply;
  reply.status = answer->status;
  reply.contentType = answer->contentType;
  reply.headers = answer->headers;
  reply.body = answer->body;
  reply.locale = answer->locale;
  reply.fromPage = true;
  if (answer->hostCaching) {
    // Rounded up, 1.2 seconds left become 2; the expiry check above rules out 0.
    const auto left = std::chrono::ceil<std::chrono::seconds>(answer->expires - now);
    for (auto& [name, value] : reply.headers) {
      if (EqualsIgnoringCase(name, "Cache-Control"))
        value = "max-age=" + std::to_string(left.count());
    }
  }
  return reply;
}

void PageCache::Store(const std::string& key, const HttpReply& reply, bool hostCaching,
                      Clock::time_point expires) {
  const std::size_t bytes = BytesOf(key, reply);
  // Past this check the eviction loop is sure to make room, since an empty cache fits the entry.
  if (bytes > capacity_) return;
  auto answer = std::make_shared<Answer>();
  answer->status = reply.status;
  answer->contentType = reply.contentType;
  answer->headers = reply.headers;
  answer->body = reply.body;
  answer->locale = reply.locale;
  answer->hostCaching = hostCaching;
  answer->expires = expires;
  const std::lock_guard lock(mutex_);
  // The old entry goes first because emplace leaves an existing key alone; its bytes are then free
  // before room is counted.
  if (const auto found = entries_.find(key); found != entries_.end()) Erase(found->second);
  while (bytes_ + bytes > capacity_ && !recency_.empty()) {
    Erase(std::prev(recency_.end()));
    PageCacheCounts().evictions.fetch_add(1, std::memory_order_relaxed);
  }
  recency_.push_front(Entry{key, std::move(answer), bytes});
  entries_.emplace(key, recency_.begin());
  bytes_ += bytes;
  PageCacheCounts().stores.fetch_add(1, std::memory_order_relaxed);
}

bool PageCache::FirstRefusal(std::string_view path) {
  const std::lock_guard lock(mutex_);
  if (refused_.find(path) != refused_.end()) return false;
  refused_.emplace(path);
  return true;
}

std::size_t PageCache::Bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

// The entry's size and key are read before the list node that owns them is destroyed, so the list
// comes last. The mutex is not recursive: the caller holds it and this must not lock again.
void PageCache::Erase(Recency::iterator entry) {
  bytes_ -= entry->bytes;
  entries_.erase(entry->key);
  recency_.erase(entry);
}

}  // namespace hx::host
