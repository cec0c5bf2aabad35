/*
 * Implements the page interfaces over plain members, with no live connection behind them. Written
 * pieces are kept in order and joined on demand, while query pairs keep their order and
 * duplicates. SetQuery fills the request that the context hands out, and lookups then scan its
 * pairs without regard to case.
 */
#include "hx/memory_page.h"
#include "hx/text.h"

namespace hx {
MemoryResponse::~MemoryResponse() = default;

std::string MemoryResponse::Body() const {
  std::string body;
  for (const auto& piece : writes) body += piece;
  return body;
}

MemoryRequest::~MemoryRequest() = default;

std::string MemoryRequest::QueryString(std::string_view name) {
  std::string joined;
  for (const auto& value : QueryStringValues(name)) {
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

std::vector<std::string> MemoryRequest::QueryStringValues(std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : query) {
    if (EqualsIgnoringCase(key, name)) values.push_back(value);
  }
  return values;
}

std::string MemoryRequest::ServerVariables(std::string_view name) {
  return EqualsIgnoringCase(name, "URL") ? url : std::string();
}

MemoryContext::MemoryContext() = default;
MemoryContext::~MemoryContext() = default;

std::shared_ptr<hx::Response> MemoryContext::Response() {
  // A failure set beforehand wins over the stored object, so callers can be run against a context
  // that cannot supply one.
  if (responseFailure) throw AutomationError(*responseFailure);
  return response;
}

std::shared_ptr<hx::Request> MemoryContext::Request() {
  if (requestFailure) throw AutomationError(*requestFailure);
  return request;
}

void MemoryContext::SetQuery(std::string_view text) {
  request->query.clear();
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    // Only the first '=' splits: a=b=c has the value b=c. Text is stored as given, with no
    // decoding.
    const std::size_t eq = pair.find('=');
    if (!pair.empty()) {
      request->query.emplace_back(
          std::string(pair.substr(0, eq)),
          eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
    }
    // This must come before the removal below: npos + 1 wraps to 0, which would leave the text
    // unshortened and the loop endless.
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

}  // namespace hx
