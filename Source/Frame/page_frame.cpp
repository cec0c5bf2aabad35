#include "hx/frame/page_frame.h"

#include <algorithm>

namespace hx::frame {

void PageFrame::Bind(std::shared_ptr<ScriptingContext> context, bool takeRequest) {
  DropCapture();
  context_ = std::move(context);
  settings_ = dynamic_cast<const PageSettings*>(context_.get());
  if (!context_) throw AutomationError(ErrorCode::ObjectNotSet, "ScriptingContext");
  budget_ = dynamic_cast<CaptureBudget*>(context_.get());
  response_ = context_->Response();
  if (takeRequest) request_ = context_->Request();
}

void PageFrame::DropContext() {
  DropCapture();
  settings_ = nullptr;
  context_.reset();
}

void PageFrame::EmitFirst(std::string_view piece) {
  if (captureMode_) {
    // A replaced capture gives back what it held; without a budget the buffer keeps its room.
    if (budget_) {
      GiveBack(bufferCharge_);
      std::string().swap(captureBuffer_);
    } else {
      captureBuffer_.clear();
    }
    Capture(piece);
    return;
  }
  if (!response_) throw AutomationError(ErrorCode::ObjectNotSet, "Response");
  response_->Write(piece);
}

void PageFrame::Emit(std::string_view piece) {
  if (captureMode_) {
    Capture(piece);
    return;
  }
  if (!response_) throw AutomationError(ErrorCode::ObjectNotSet, "Response");
  response_->Write(piece);
}

// With a budget the buffer grows (doubling) only by what the budget allowed, so the allocation
// that would pass the page's limit is never made; the budget also hears of every piece, so a
// page stopped while the render runs is answered at once.
void PageFrame::Capture(std::string_view piece) {
  if (budget_) {
    const std::size_t needed = captureBuffer_.size() + piece.size();
    const std::size_t capacity = captureBuffer_.capacity();
    const std::size_t grown = needed > capacity ? std::max(needed, 2 * capacity) : 0;
    ReserveCapture(grown > bufferCharge_ ? grown - bufferCharge_ : 0);
    if (grown > 0) {
      bufferCharge_ = grown;
      captureBuffer_.reserve(grown);
    }
  }
  captureBuffer_.append(piece);
}

void PageFrame::ReserveCapture(std::size_t bytes) {
  if (budget_ && !budget_->Reserve(bytes)) {
    throw AutomationError(ErrorCode::OutOfMemory, "ViewSource");
  }
}

void PageFrame::GiveBack(std::size_t& charge) noexcept {
  if (budget_ && charge > 0) budget_->Release(charge);
  charge = 0;
}

// Settles with the budget before the context goes: the buffer and the last copy are given
// back, and the charged buffer let go of, so no page's charged markup outlives its page.
// Without a budget the buffer keeps the last capture, as the frame always has.
void PageFrame::DropCapture() noexcept {
  if (budget_) {
    GiveBack(bufferCharge_);
    GiveBack(copyCharge_);
    std::string().swap(captureBuffer_);
  }
  budget_ = nullptr;
}

std::string PageFrame::ViewSource(const std::function<void()>& show) {
  struct CaptureScope {
    bool& mode;
    explicit CaptureScope(bool& m) : mode(m) { mode = true; }
    ~CaptureScope() { mode = false; }
  } scope(captureMode_);
  // The copy the last ViewSource returned is its caller's by now.
  GiveBack(copyCharge_);
  show();
  ReserveCapture(captureBuffer_.size());
  copyCharge_ = captureBuffer_.size();
  return captureBuffer_;
}

hx::Request& PageFrame::Request() const {
  if (!request_) throw AutomationError(ErrorCode::ObjectNotSet, "Request");
  return *request_;
}

// Asks the context each time instead of using request_, so it also works after a Bind with
// takeRequest false.
std::shared_ptr<hx::Request> PageFrame::AskRequest() const {
  if (!context_) throw AutomationError(ErrorCode::ObjectNotSet, "ScriptingContext");
  std::shared_ptr<hx::Request> request = context_->Request();
  if (!request) throw AutomationError(ErrorCode::ObjectNotSet, "Request");
  return request;
}

void PageFrame::DerivePageName() {
  pageName_ = PageNameFromUrl(Request().ServerVariables("URL"));
}

// "/shop/list.asp" gives "list.asp"; a URL without a slash comes back whole, and one that ends in
// a slash gives an empty name.
std::string PageNameFromUrl(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string NormaliseImagePath(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string PageFrame::HandedQuery(const Object& self) const {
  const ObjectRef state = pageState_.lock();
  if (!state) return {};
  // A control not held by a counted reference cannot be a member: it is handed every member's.
  const Variant member(std::const_pointer_cast<Object>(self.weak_from_this().lock()));
  return Invoke(*state, "QueryFor", InvokeKind::Method, std::span(&member, 1)).ToText();
}

std::string WithoutParameters(std::string_view query,
                              const std::function<bool(std::string_view name)>& own) {
  const std::size_t firstAmp = query.find('&');
  std::string kept(query.substr(0, firstAmp));
  if (firstAmp == std::string_view::npos) return kept;
  query.remove_prefix(firstAmp + 1);
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (!own(parameter.substr(0, parameter.find('=')))) {
      kept += '&';
      kept += parameter;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return kept;
}

}  // namespace hx::frame
