#pragma once

/// \file
/// An in-memory page context: every Response.Write call is recorded as its own piece, query
/// parameters and the page address are set by the test. For our tests and for users' tests.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hx/page_context.h"

namespace hx {

/// A response that keeps each Write as its own piece, so a test sees how markup was split.
class HX_API MemoryResponse : public Response {
 public:
  ~MemoryResponse() override;
  /// Records the piece.
  void Write(std::string_view text) override { writes.emplace_back(text); }

  /// Every piece in the order written.
  std::vector<std::string> writes;
  /// The whole body: the pieces joined.
  std::string Body() const;
};

/// A request whose query parameters and page address a test sets.
class HX_API MemoryRequest : public Request {
 public:
  ~MemoryRequest() override;
  /// Several values of one name are joined with ", " when read as one text.
  std::string QueryString(std::string_view name) override;
  /// The values of `name` in query order.
  std::vector<std::string> QueryStringValues(std::string_view name) override;
  /// `url` for "URL" (any letter case); empty text for every other name.
  std::string ServerVariables(std::string_view name) override;

  /// Query parameters in the order they occur (names compared ignoring letter case).
  std::vector<std::pair<std::string, std::string>> query;
  /// The page's path, as the server variable "URL" gives it.
  std::string url = "/default.asp";
};

/// A page context in memory: hand it to a control's OnStartPage, then read `response`. Its page
/// settings are the fields below, none set by default (the process's settings).
class HX_API MemoryContext : public ScriptingContext, public PageSettings {
 public:
  MemoryContext();
  ~MemoryContext() override;
  /// `response` and `request`, or the failure set for them.
  ///@{
  std::shared_ptr<hx::Response> Response() override;
  std::shared_ptr<hx::Request> Request() override;
  ///@}

  /// `dates`, `treeWords` and `listWords`, null when unset.
  ///@{
  const ServerDates* Dates() const override { return dates.get(); }
  const TreeTexts* TreeWords() const override { return treeWords.get(); }
  const ListViewWords* ListWords() const override { return listWords.get(); }
  ///@}

  /// Fills the query from "a=1&b=2" (no decoding: values are taken as written).
  void SetQuery(std::string_view query);

  /// What the controls wrote.
  std::shared_ptr<MemoryResponse> response = std::make_shared<MemoryResponse>();
  /// What the controls read; set its query and url before the render.
  std::shared_ptr<MemoryRequest> request = std::make_shared<MemoryRequest>();
  /// When set, asking for the object fails with this error.
  ///@{
  std::optional<ErrorCode> responseFailure;
  std::optional<ErrorCode> requestFailure;
  ///@}
  /// The page's date setting and words; set any before the render, leave it null for the
  /// process's.
  ///@{
  std::shared_ptr<const ServerDates> dates;
  std::shared_ptr<const TreeTexts> treeWords;
  std::shared_ptr<const ListViewWords> listWords;
  ///@}
};

}  // namespace hx
