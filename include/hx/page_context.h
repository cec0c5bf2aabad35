#pragma once

/// \file
/// The page context: the only host operations a control uses. A page host implements these for
/// real requests; MemoryContext (hx/memory_page.h) implements them in memory for tests.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/object.h"

namespace hx {

/// Where a control's markup goes: the body of the page's response.
class HX_API Response : public Object {
 public:
  ~Response() override;
  /// Appends one piece of markup to the page's response body.
  virtual void Write(std::string_view text) = 0;

  /// Write, for late-bound callers.
  const ClassInfo& Describe() const override;
};

/// What a control reads of the request: query parameters and the page's own address.
class HX_API Request : public Object {
 public:
  ~Request() override;
  /// The parameter's value as one text; empty text when the parameter is absent.
  virtual std::string QueryString(std::string_view name) = 0;
  /// Every value of the parameter in the order they occur; nothing when it is absent.
  virtual std::vector<std::string> QueryStringValues(std::string_view name) = 0;
  /// A server variable; the controls only ask for "URL", the page's path without query.
  virtual std::string ServerVariables(std::string_view name) = 0;

  /// QueryString and ServerVariables, for late-bound callers.
  const ClassInfo& Describe() const override;
};

/// What a control's OnStartPage is given: the page's response and request.
class HX_API ScriptingContext : public Object {
 public:
  ~ScriptingContext() override;
  /// Either may fail with an AutomationError; OnStartPage passes that on.
  ///@{
  virtual std::shared_ptr<hx::Response> Response() = 0;
  virtual std::shared_ptr<hx::Request> Request() = 0;
  ///@}

  /// Response and Request, for late-bound callers.
  const ClassInfo& Describe() const override;
};

}  // namespace hx
