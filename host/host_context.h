#pragma once

// The page context of one real request: what the controls reach through OnStartPage. The
// response is buffered for the whole page, so a failing page can be answered with an error page
// instead of half its markup.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host_locales.h"
#include "hx/page_context.h"
#include "page_locale.h"
#include "request_target.h"

namespace hx::host {

class HostResponse : public hx::Response {
 public:
  ~HostResponse() override;
  void Write(std::string_view text) override { body_ += text; }
  const std::string& Body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }

 private:
  std::string body_;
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

// With several locales the page's controls read the date setting of the locale chosen for the
// request (and the page may choose another); with one or none, the process's.
class HostContext : public hx::ScriptingContext,
                    public hx::PageSettings,
                    public hx::scripting::PageLocale {
 public:
  // `locales` (may be null: none) must outlive the context; `locale` is an index into it.
  HostContext(std::string url, QueryParameters query, const HostLocales* locales = nullptr,
              std::size_t locale = 0);
  ~HostContext() override;

  std::shared_ptr<hx::Response> Response() override { return response_; }
  std::shared_ptr<hx::Request> Request() override { return request_; }

  const hx::ServerDates* Dates() const override;
  std::string_view LocaleTag() const override;
  bool ChooseLocale(std::string_view tag) override;
  std::string_view LocaleList() const override;

  HostResponse& Buffer() { return *response_; }
  HostRequest& Incoming() { return *request_; }

 private:
  std::shared_ptr<HostResponse> response_ = std::make_shared<HostResponse>();
  std::shared_ptr<HostRequest> request_;
  const HostLocales* locales_;
  std::size_t locale_;
};

}  // namespace hx::host
