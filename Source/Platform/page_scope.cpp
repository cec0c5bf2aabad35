#include "hx/page_scope.h"

#include <exception>
#include <span>
#include <utility>

namespace hx {

PageScope::PageScope(std::shared_ptr<ScriptingContext> context, const Loader* loader)
    : context_(std::move(context)), loader_(loader) {}

PageScope::~PageScope() {
  try {
    End();
  } catch (...) {
    // A destructor has no one to tell; End has ended every control all the same.
  }
}

void PageScope::Start(const ObjectRef& control) {
  if (!control) throw AutomationError(ErrorCode::ObjectNotSet);
  // Room first: once OnStartPage has run, keeping the control cannot fail.
  if (started_.size() == started_.capacity()) started_.reserve(2 * started_.size() + 4);
  const Variant argument{ObjectRef(context_)};
  Invoke(*control, "OnStartPage", InvokeKind::Method, std::span(&argument, 1));
  started_.push_back(control);
}

const Loader& PageScope::LoaderToCreate() const {
  if (!loader_) throw AutomationError(ErrorCode::ObjectNotSet, "the page scope has no loader");
  return *loader_;
}

std::shared_ptr<PageState> PageScope::State() {
  if (!state_) state_ = std::make_shared<PageState>(context_);
  return state_;
}

void PageScope::End() {
  std::exception_ptr first;
  while (!started_.empty()) {
    const ObjectRef control = std::move(started_.back());
    started_.pop_back();
    try {
      Invoke(*control, "OnEndPage", InvokeKind::Method);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace hx
