#include "hx/frame/page_frame.h"

namespace hx::frame {

void PageFrame::Bind(std::shared_ptr<ScriptingContext> context, bool takeRequest) {
  context_ = std::move(context);
  if (!context_) throw AutomationError(ErrorCode::ObjectNotSet, "ScriptingContext");
  response_ = context_->Response();
  if (takeRequest) request_ = context_->Request();
}

void PageFrame::EmitFirst(std::string_view piece) {
  if (captureMode_) {
    captureBuffer_.assign(piece);
    return;
  }
  if (!response_) throw AutomationError(ErrorCode::ObjectNotSet, "Response");
  response_->Write(piece);
}

void PageFrame::Emit(std::string_view piece) {
  if (captureMode_) {
    captureBuffer_.append(piece);
    return;
  }
  if (!response_) throw AutomationError(ErrorCode::ObjectNotSet, "Response");
  response_->Write(piece);
}

std::string PageFrame::ViewSource(const std::function<void()>& show) {
  struct CaptureScope {
    bool& mode;
    explicit CaptureScope(bool& m) : mode(m) { mode = true; }
    ~CaptureScope() { mode = false; }
  } scope(captureMode_);
  show();
  return captureBuffer_;
}

hx::Request& PageFrame::Request() const {
  if (!request_) throw AutomationError(ErrorCode::ObjectNotSet, "Request");
  return *request_;
}

std::shared_ptr<hx::Request> PageFrame::AskRequest() const {
  if (!context_) throw AutomationError(ErrorCode::ObjectNotSet, "ScriptingContext");
  std::shared_ptr<hx::Request> request = context_->Request();
  if (!request) throw AutomationError(ErrorCode::ObjectNotSet, "Request");
  return request;
}

void PageFrame::DerivePageName() {
  pageName_ = PageNameFromUrl(Request().ServerVariables("URL"));
}

std::string PageNameFromUrl(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string NormaliseImagePath(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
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
