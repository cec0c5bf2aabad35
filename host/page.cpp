#include "page.h"

#include "hx/escape.h"
#include "hx/page_state.h"
#include "request_target.h"

namespace hx::host {

Page::Page(const hx::Loader& loader, std::shared_ptr<HostContext> context)
    : loader_(loader), context_(std::move(context)) {}

Page::~Page() = default;

Dispatch Page::Create(std::string_view programmaticId) {
  hx::ObjectRef control = loader_.Create(programmaticId);
  const hx::Variant argument{hx::ObjectRef(context_)};
  hx::Invoke(*control, "OnStartPage", hx::InvokeKind::Method, std::span(&argument, 1));
  started_.push_back(control);
  return Dispatch(hx::Variant(std::move(control)));
}

Dispatch Page::PageState() {
  if (!pageState_) pageState_ = std::make_shared<hx::PageState>(context_);
  return Dispatch(hx::Variant(pageState_));
}

void Page::WriteText(std::string_view text) {
  Write(HtmlEscape(text));
}

std::string Page::Query(std::string_view name) const {
  return context_->Incoming().QueryString(name);
}

std::vector<std::string> Page::QueryValues(std::string_view name) const {
  return context_->Incoming().QueryStringValues(name);
}

void Page::End() {
  std::vector<hx::ObjectRef> started = std::move(started_);
  for (const auto& control : started) hx::Invoke(*control, "OnEndPage", hx::InvokeKind::Method);
}

void Page::EndAfterFailure() noexcept {
  std::vector<hx::ObjectRef> started = std::move(started_);
  for (const auto& control : started) {
    try {
      hx::Invoke(*control, "OnEndPage", hx::InvokeKind::Method);
    } catch (...) {
      // The page's own failure is what the reader sees.
    }
  }
}

}  // namespace hx::host
