#pragma once

/// \file
/// The page context: the only host operations a control uses. A page host implements these for
/// real requests; MemoryContext (hx/memory_page.h) implements them in memory for tests.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/object.h"

namespace hx {

class ServerDates;
struct TreeTexts;
struct ListViewWords;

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

/// An optional part of a page context, for a host that limits what one page may hold: a
/// ScriptingContext that also derives from CaptureBudget is asked before a control's ViewSource
/// holds more markup, as a host that meters Response.Write sees every piece Show writes. A
/// control looks for it once, in OnStartPage; a context without it is charged nothing.
class HX_API CaptureBudget {
 public:
  virtual ~CaptureBudget();
  /// Asked before every piece a control's ViewSource captures, and before the copy it returns:
  /// `bytes` is the memory about to be taken (0 when the piece fits in what the capture holds).
  /// False refuses, and nothing is taken: ViewSource fails with OutOfMemory. A host answers
  /// false also once the page is stopped (its time is up), which ends a render that runs long.
  virtual bool Reserve(std::size_t bytes) = 0;
  /// The control let go of `bytes` it reserved (its capture was replaced, or the page ended).
  virtual void Release(std::size_t bytes) noexcept = 0;
};

/// An optional part of a page context, for a host that answers each page in its own language: a
/// ScriptingContext that also derives from PageSettings gives the controls bound to it their date
/// setting and words. A control looks for it once, in OnStartPage, and asks it when a render
/// starts (and when a member reads a date text, as MonthView's MinDate does); a context without
/// it, or an answer of null, means the process's setting: CurrentServerDates, CurrentTreeTexts,
/// CurrentListViewWords. What it answers must stay valid while the control is bound.
class HX_API PageSettings {
 public:
  virtual ~PageSettings();
  /// The page's date setting: the MonthView's date pattern, month names and calendar words.
  virtual const ServerDates* Dates() const;
  /// The words of the page's accessible trees.
  virtual const TreeTexts* TreeWords() const;
  /// The words of the page's list pagers.
  virtual const ListViewWords* ListWords() const;
};

}  // namespace hx
