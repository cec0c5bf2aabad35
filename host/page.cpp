/*
 * Puts the public page objects of a C++ page on top of one shared HostContext: reads go to the
 * incoming request, writes to the pending answer. Setters get back a refusal text from the
 * context, which is turned into an exception here. Controls are created through the loader,
 * started with that same context and remembered, so that either End or EndAfterFailure can later
 * close them in creation order.
 */
#include "page.h"

#include "hx/error.h"
#include "hx/escape.h"
#include "hx/page_state.h"
#include "hx/text.h"
#include "request_target.h"

namespace hx::host {
namespace {

// A value the host refused is the page's error, named after the member as in a script.
void ThrowIfRefused(const char* member, const std::string& refusal) {
  // An empty refusal means the value was accepted. Otherwise a refusal "bad value" for
  // Response.Status is thrown as "Response.Status: bad value".
  if (!refusal.empty()) {
    throw hx::AutomationError(hx::ErrorCode::InvalidArgument, std::string(member) + ": " + refusal);
  }
}

// The view borrows the string's characters, so the argument must outlive it. An absent value stays
// absent, distinct from an empty string.
std::optional<std::string_view> ViewOf(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

// Both views keep a reference into *context_, so the context must not be null and context_ must
// stay declared before them. The loader is held by reference too and must outlive the page.
Page::Page(const hx::Loader& loader, std::shared_ptr<HostContext> context)
    : loader_(loader), context_(std::move(context)), request_(*context_), response_(*context_) {}

Page::~Page() = default;

Dispatch Page::CreateObject(std::string_view programmaticId) {
  hx::ObjectRef control = loader_.Create(programmaticId);
  const hx::Variant argument{hx::ObjectRef(context_)};
  hx::Invoke(*control, "OnStartPage", hx::InvokeKind::Method, std::span(&argument, 1));
  // Recorded only once OnStartPage has returned: a control whose start throws gets no OnEndPage.
  started_.push_back(control);
  return Dispatch(hx::Variant(std::move(control)));
}

bool Page::CanCreate(std::string_view programmaticId) const {
  const auto& classes = loader_.Classes();
  return std::any_of(classes.begin(), classes.end(), [&](const hx::ClassEntry& entry) {
    return EqualsIgnoringCase(entry.programmaticId, programmaticId);
  });
}

// Made on first use, then shared by later calls. It is not in started_, so ending the page does
// not call OnEndPage on it.
Dispatch Page::PageState() {
  if (!pageState_) pageState_ = std::make_shared<hx::PageState>(context_);
  return Dispatch(hx::Variant(pageState_));
}

std::string Page::FormToken(std::string_view path) {
  std::string token;
  // An empty path stands for this page's own URL. The view is formed inside the call so that a
  // temporary from Url() lives until the context has answered.
  ThrowIfRefused("Server.FormToken",
                 context_->FormToken(path.empty() ? std::string_view(Url()) : path, token));
  return token;
}

void Page::End() {
  // Taking the list first leaves started_ empty, so no control is ended twice, even if
  // EndAfterFailure follows an OnEndPage that threw out of this loop.
  std::vector<hx::ObjectRef> started = std::move(started_);
  for (const auto& control : started) hx::Invoke(*control, "OnEndPage", hx::InvokeKind::Method);
}

void Page::EndAfterFailure() noexcept {
  std::vector<hx::ObjectRef> started = std::move(started_);
  for (const auto& control : started) {
    // The try sits inside the loop so one failing control does not keep the later ones from being
    // ended, and nothing escapes the noexcept function.
    try {
      hx::Invoke(*control, "OnEndPage", hx::InvokeKind::Method);
    } catch (...) {
      // The page's own failure is what the reader sees.
    }
  }
}

std::string Page::RequestView::Query(std::string_view name) const {
  return context_.Incoming().QueryString(name);
}

std::vector<std::string> Page::RequestView::QueryValues(std::string_view name) const {
  return context_.Incoming().QueryStringValues(name);
}

// Values sharing a name are joined in order: "a" and "b" give "a, b"; no values give an empty
// string.
std::string Page::RequestView::Form(std::string_view name) const {
  std::string joined;
  for (const auto& value : FormValues(name)) {
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

std::vector<std::string> Page::RequestView::FormValues(std::string_view name) const {
  return context_.Incoming().FormValues(name);
}

std::vector<hx::PageFile> Page::RequestView::Files(std::string_view name) const {
  std::vector<hx::PageFile> files;
  for (const auto& file : context_.Incoming().Files(name)) {
    files.push_back({file.fileName, file.contentType, file.contents});
  }
  return files;
}

std::string Page::RequestView::Cookie(std::string_view name) const {
  return context_.Incoming().Cookie(name);
}

std::string Page::RequestView::Header(std::string_view name) const {
  return context_.Incoming().Header(name);
}

std::string Page::RequestView::ServerVariable(std::string_view name) const {
  return context_.Incoming().ServerVariables(name);
}

void Page::ResponseView::Status(std::string_view status) {
  ThrowIfRefused("Response.Status", context_.SetStatus(status));
}

void Page::ResponseView::ContentType(std::string_view type) {
  ThrowIfRefused("Response.ContentType", context_.SetContentType(type));
}

void Page::ResponseView::AddHeader(std::string_view name, std::string_view value) {
  ThrowIfRefused("Response.AddHeader", context_.AddHeader(name, value));
}

void Page::ResponseView::SetCookie(std::string_view name, std::string_view value,
                                   const hx::CookieAttributes& attributes) {
  // The text fields are views into attributes, good for the duration of this call.
  const hx::scripting::PageCookie cookie{.maxAge = attributes.maxAge,
                                         .expires = ViewOf(attributes.expires),
                                         .path = ViewOf(attributes.path),
                                         .domain = ViewOf(attributes.domain),
                                         .sameSite = ViewOf(attributes.sameSite),
                                         .httpOnly = attributes.httpOnly,
                                         .secure = attributes.secure};
  ThrowIfRefused("Response.SetCookie", context_.SetCookie(name, value, cookie));
}

// The cap is 365 days of 86,400 seconds: 40,000,000 becomes 31,536,000, while 60 passes unchanged.
void Page::ResponseView::CacheFor(unsigned seconds) {
  // More than a year is a year.
  ThrowIfRefused("Response.CacheFor", context_.CacheFor(std::min(seconds, 31536000u)));
}

void Page::ResponseView::Redirect(std::string_view target,
                                  const std::vector<std::string>& origins) {
  ThrowIfRefused("Response.Redirect", context_.Redirect(target, origins));
  // Unwinds the page function so nothing after an accepted redirect runs. A refused target has
  // already thrown above, so neither path returns, as [[noreturn]] requires.
  throw hx::PageEnded{};
}

}  // namespace hx::host
