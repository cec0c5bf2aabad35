#pragma once

// An in-memory page context: every Response.Write call is recorded as its own piece, query
// parameters and the page address are set by the test. For our tests and for users' tests.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hx/page_context.h"

namespace hx {

class HX_API MemoryResponse : public Response {
 public:
  ~MemoryResponse() override;
  void Write(std::string_view text) override { writes.emplace_back(text); }

  // Every piece in the order written.
  std::vector<std::string> writes;
  // The whole body: the pieces joined.
  std::string Body() const;
};

class HX_API MemoryRequest : public Request {
 public:
  ~MemoryRequest() override;
  // Several values of one name are joined with ", " when read as one text.
  std::string QueryString(std::string_view name) override;
  std::vector<std::string> QueryStringValues(std::string_view name) override;
  std::string ServerVariables(std::string_view name) override;

  // Query parameters in the order they occur (names compared ignoring letter case).
  std::vector<std::pair<std::string, std::string>> query;
  std::string url = "/default.asp";
};

class HX_API MemoryContext : public ScriptingContext {
 public:
  MemoryContext();
  ~MemoryContext() override;
  std::shared_ptr<hx::Response> Response() override;
  std::shared_ptr<hx::Request> Request() override;

  // Fills the query from "a=1&b=2" (no decoding: values are taken as written).
  void SetQuery(std::string_view query);

  std::shared_ptr<MemoryResponse> response = std::make_shared<MemoryResponse>();
  std::shared_ptr<MemoryRequest> request = std::make_shared<MemoryRequest>();
  // When set, asking for the object fails with this error.
  std::optional<ErrorCode> responseFailure;
  std::optional<ErrorCode> requestFailure;
};

}  // namespace hx
