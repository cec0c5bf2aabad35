#pragma once

// The page context of one real request: what the controls reach through OnStartPage. The
// response is buffered for the whole page, so a failing page can be answered with an error page
// instead of half its markup. What the page sets of its answer besides the markup (status,
// content type, headers, a redirect) is kept beside it, checked by response_rules.h.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http_server.h"
#include "hx/page_context.h"
#include "page_answer.h"
#include "request_target.h"

namespace hx::host {

class HostResponse : public hx::Response {
 public:
  ~HostResponse() override;
  void Write(std::string_view text) override { body_ += text; }
  const std::string& Body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }

  // The page's answer: its status (a redirect's by the request's method), content type and
  // headers, and the body unless the status has none.
  HttpReply TakeReply(std::string_view method);

 private:
  friend class HostContext;
  std::string body_;
  unsigned status_ = kOk;
  std::string contentType_ = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers_;
  std::size_t headerBytes_ = 0;
  std::string location_;  // set by a redirect
};

class HostRequest : public hx::Request {
 public:
  // url: the request path as the client sent it, still percent-encoded, without the query.
  HostRequest(std::string url, QueryParameters query);
  ~HostRequest() override;

  // The values of a parameter that occurs several times, joined with ", ".
  std::string QueryString(std::string_view name) override;
  std::vector<std::string> QueryStringValues(std::string_view name) override;
  // "URL" (any letter case) gives the raw path; other variables are empty.
  std::string ServerVariables(std::string_view name) override;

  const std::string& Url() const { return url_; }
  const QueryParameters& Query() const { return query_; }

 private:
  std::string url_;
  QueryParameters query_;
};

class HostContext : public hx::ScriptingContext, public hx::scripting::PageAnswer {
 public:
  HostContext(std::string url, QueryParameters query);
  ~HostContext() override;

  std::shared_ptr<hx::Response> Response() override { return response_; }
  std::shared_ptr<hx::Request> Request() override { return request_; }

  HostResponse& Buffer() { return *response_; }
  HostRequest& Incoming() { return *request_; }

  std::string SetStatus(std::string_view status) override;
  unsigned Status() const override { return response_->status_; }
  std::string SetContentType(std::string_view type) override;
  std::string ContentType() const override { return response_->contentType_; }
  std::string AddHeader(std::string_view name, std::string_view value) override;
  std::string Redirect(std::string_view target, const std::vector<std::string>& origins) override;
  std::string ErrorText() const override { return errorText_; }
  // What the site's error page shows of the failure (only when the host shows errors).
  void SetErrorText(std::string text) { errorText_ = std::move(text); }

 private:
  std::shared_ptr<HostResponse> response_ = std::make_shared<HostResponse>();
  std::shared_ptr<HostRequest> request_;
  std::string errorText_;
};

}  // namespace hx::host
