#pragma once

// The page component frame shared by the three controls: the binding to the page host, the
// output sink with its capture mode, ViewSource, and the PageName and ImagePath rules. Its
// code is compiled privately into each control library; the controls hold it by value, so its
// layout stands here.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "hx/page_context.h"

namespace hx::frame {

class PageFrame {
 public:
  // OnStartPage's first steps: keep the context (and its capture budget and page settings, when
  // it has them), take
  // Response and (takeRequest) Request from it, in that order. A failure asking for either is
  // passed on and the later steps do not run.
  void Bind(std::shared_ptr<ScriptingContext> context, bool takeRequest);

  // OnEndPage drops these in the order each control gives. Dropping the context gives back to
  // its budget what the capture held, and lets go of the capture.
  void DropContext();
  void DropResponse() { response_.reset(); }
  void DropRequest() { request_.reset(); }

  // The first piece of a render: replaces the capture buffer in capture mode (the old one is let
  // go of, and given back to the budget), else one Write.
  void EmitFirst(std::string_view piece);
  // Every later piece: appended to the capture buffer in capture mode, else one Write.
  void Emit(std::string_view piece);

  // Runs the control's Show in capture mode and returns what it emitted. Capture mode ends on
  // every exit; a failure of Show is passed on. With a budget, every piece captured is asked
  // for first, with the capacity the buffer grows by, and so is the copy returned, which stays
  // charged until the next ViewSource; a refusal fails the render with OutOfMemory.
  std::string ViewSource(const std::function<void()>& show);

  // Sets PageName from the server variable "URL"; fails with ObjectNotSet without Request.
  void DerivePageName();
  const std::string& PageName() const { return pageName_; }

  // The request object, failing with ObjectNotSet when none is held.
  hx::Request& Request() const;

  // One of the kept context's settings, asked for afresh (a render asks when it starts), or the
  // process's setting when the context offers none: Setting(&PageSettings::Dates,
  // CurrentServerDates()).
  template <class T>
  const T& Setting(const T* (PageSettings::*ask)() const, const T& processSetting) const {
    const T* own = settings_ ? (settings_->*ask)() : nullptr;
    return own ? *own : processSetting;
  }

  // The kept context's Request, asked for afresh and not kept, for a control that reads the
  // request only when a render needs it; ObjectNotSet without a context.
  std::shared_ptr<hx::Request> AskRequest() const;

  // The page state the control joined (its PageState member, set by hx::PageState::Add), held
  // weakly: the state holds its members, and a member outlives no page.
  void JoinPageState(const ObjectRef& state) { pageState_ = state; }
  ObjectRef PageState() const { return pageState_.lock(); }
  // What the page state hands `self` for its links: the other members' state and the kept
  // settings, "&"-separated with a leading "&"; empty when the control joined none.
  std::string HandedQuery(const Object& self) const;

 private:
  void Capture(std::string_view piece);
  void ReserveCapture(std::size_t bytes);
  void GiveBack(std::size_t& charge) noexcept;
  void DropCapture() noexcept;

  std::shared_ptr<ScriptingContext> context_;
  CaptureBudget* budget_ = nullptr;         // the context's, when it has one
  const PageSettings* settings_ = nullptr;  // likewise
  std::shared_ptr<hx::Response> response_;
  std::shared_ptr<hx::Request> request_;
  bool captureMode_ = false;
  std::string captureBuffer_;
  std::size_t bufferCharge_ = 0;  // what the budget holds for the buffer's capacity
  std::size_t copyCharge_ = 0;    // and for the copy the last ViewSource returned
  std::string pageName_;
  std::weak_ptr<Object> pageState_;
};

// Everything after the last "/" of an address, or all of it when it has none.
std::string PageNameFromUrl(std::string_view url);

// A non-empty image folder gets a "/" appended when it does not end in one.
std::string NormaliseImagePath(std::string path);

// A control's QueryString without the parameters its links write themselves: every "&"-separated
// parameter whose name (the text before "=") `own` picks is left out. The text before the first
// "&" and every other parameter stay as written.
std::string WithoutParameters(std::string_view query,
                              const std::function<bool(std::string_view name)>& own);

}  // namespace hx::frame
