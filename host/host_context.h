#pragma once

// The page context of one real request: what the controls reach through OnStartPage. The
// response is buffered for the whole page, so a failing page can be answered with an error page
// instead of half its markup. What the page sets of its answer besides the markup (status,
// content type, headers, a redirect) is kept beside it, checked by response_rules.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error_log.h"
#include "form_token.h"
#include "host_locales.h"
#include "http_server.h"
#include "hx/page_context.h"
#include "page_answer.h"
#include "page_locale.h"
#include "page_log.h"
#include "page_request.h"
#include "post_check.h"
#include "request_target.h"

namespace hx::host {

class HostResponse : public hx::Response {
 public:
  ~HostResponse() override;
  void Write(std::string_view text) override { body_ += text; }
  const std::string& Body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }

  // The page's answer: its status (a redirect's by the request's method), content type,
  // headers and cookies (one Set-Cookie field each), and the body unless the status has none.
  HttpReply TakeReply(std::string_view method);
  // The page set its own Cache-Control header, which its answer then carries.
  bool OwnCaching() const { return ownCaching_; }

 private:
  friend class HostContext;
  std::string body_;
  unsigned status_ = kOk;
  std::string contentType_ = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::string> cookies_;  // Set-Cookie values
  std::size_t headerBytes_ = 0;       // of the headers and cookies together
  std::string location_;              // set by a redirect
  bool ownCaching_ = false;           // known once the reply is taken
};

// What the host knows of a request besides its path and decoded query.
struct RequestFacts {
  std::string method = "GET";
  std::string query;  // as sent, without the "?"
  HeaderFields headers;
  HeaderFields cookies;
  std::string remoteAddress;
  bool https = false;
  std::uint16_t serverPort = 0;
  std::shared_ptr<const FormData> form;  // null without one
  std::string requestId;                 // HttpRequest::requestId
};

// The facts of a request the server read.
RequestFacts FactsOf(const HttpRequest& request);

class HostRequest : public hx::Request, public hx::scripting::PageRequest {
 public:
  // url: the request path as the client sent it, still percent-encoded, without the query.
  HostRequest(std::string url, QueryParameters query, RequestFacts facts = {});
  ~HostRequest() override;

  // The values of a parameter that occurs several times, joined with ", ".
  std::string QueryString(std::string_view name) override;
  std::vector<std::string> QueryStringValues(std::string_view name) override;
  // CGI's names, in any letter case: "URL" and "PATH_INFO" give the raw path, "QUERY_STRING" the
  // raw query, "REQUEST_METHOD", "REMOTE_ADDR", "SERVER_NAME" (Host without its port),
  // "SERVER_PORT", "HTTPS" ("on" or "off"), "CONTENT_TYPE", "CONTENT_LENGTH", and "HTTP_NAME" for
  // the header field Name with "-" as "_" (a field whose own name holds "_" never shows, so that
  // no two fields read as one variable). Other variables are empty. Only URL, PATH_INFO,
  // QUERY_STRING and REQUEST_METHOD leave the answer one the page cache may keep.
  std::string ServerVariables(std::string_view name) override;

  std::string_view Method() const override { return facts_.method; }
  std::vector<std::string> FormValues(std::string_view name) const override;
  std::vector<hx::scripting::UploadedFileView> Files(std::string_view name) const override;
  std::string Cookie(std::string_view name) const override;
  std::string Header(std::string_view name) const override;
  // The request came over HTTPS, as a trusted front reported it.
  bool Https() const override { return facts_.https; }
  const std::string& RequestId() const { return facts_.requestId; }

  const std::string& Url() const { return url_; }
  const QueryParameters& Query() const { return query_; }
  // What was read of the request beyond its path, query and method: PageInput flags.
  unsigned Reads() const { return reads_; }

 private:
  void Mark(hx::scripting::PageInput input) const { reads_ |= static_cast<unsigned>(input); }

  std::string url_;
  QueryParameters query_;
  RequestFacts facts_;
  mutable unsigned reads_ = 0;
};

// Where the lines a page writes (print, Server.Log) go: each line as the error log's text, at
// its severity.
using PageLineWriter = std::function<void(Severity, const std::string&)>;

// With several locales the page's controls read the date setting of the locale chosen for the
// request (and the page may choose another); with one or none, the process's.
class HostContext : public hx::ScriptingContext,
                    public hx::PageSettings,
                    public hx::scripting::PageLocale,
                    public hx::scripting::PageAnswer,
                    public hx::scripting::PageLog {
 public:
  // `locales` (may be null: none) must outlive the context; `locale` is an index into it.
  // `forms` (may be null: pages get no form tokens) must outlive it too.
  HostContext(std::string url, QueryParameters query, RequestFacts facts = {},
              const HostLocales* locales = nullptr, std::size_t locale = 0,
              const FormSecurity* forms = nullptr);
  ~HostContext() override;

  std::shared_ptr<hx::Response> Response() override { return response_; }
  std::shared_ptr<hx::Request> Request() override { return request_; }

  const hx::ServerDates* Dates() const override;
  std::string_view LocaleTag() const override;
  bool ChooseLocale(std::string_view tag) override;
  std::string_view LocaleList() const override;

  HostResponse& Buffer() { return *response_; }
  const HostResponse& Buffer() const { return *response_; }
  HostRequest& Incoming() { return *request_; }
  const HostRequest& Incoming() const { return *request_; }

  std::string SetStatus(std::string_view status) override;
  unsigned Status() const override { return response_->status_; }
  std::string SetContentType(std::string_view type) override;
  std::string ContentType() const override { return response_->contentType_; }
  std::string AddHeader(std::string_view name, std::string_view value) override;
  std::string Redirect(std::string_view target, const std::vector<std::string>& origins) override;
  std::string ErrorText() const override { return errorText_; }
  // What the site's error page shows of the failure (only when the host shows errors).
  void SetErrorText(std::string text) { errorText_ = std::move(text); }

  // "page index.lua:12 request 5f3a9c1e-1b: text" to the writer (page_lines.cpp), or without
  // one to standard error as the error log writes it.
  void LogLine(hx::scripting::PageLogLevel level, std::string_view where,
               std::string_view text) noexcept override;
  // The writer must outlive the context; null: standard error.
  void SetPageLines(const PageLineWriter* writer) { pageLines_ = writer; }
  // The cookie's Set-Cookie header (cookies.h's rules, Secure by the request's scheme and
  // --cookie-secure) added to the answer.
  std::string SetCookie(std::string_view name, std::string_view value,
                        const hx::scripting::PageCookie& attributes) override;
  // The token for the path; the first token of a request without a valid browser cookie sets
  // one.
  std::string FormToken(std::string_view path, std::string& token) override;
  std::string PostRefusal() const override;
  void AcceptPostsWithoutToken() override { acceptsWithoutToken_ = true; }
  // How the request's POST fared (CheckPost), which the page's answer then follows.
  void SetPostCheck(PostCheck check) { postCheck_ = check; }
  // The POST stays refused: the answer is the host's refusal, whatever the page wrote.
  bool PostRefused() const { return !PostRefusal().empty(); }
  PostCheck PostCheckResult() const { return postCheck_; }
  // From 0 (keep nothing) to a year.
  std::string CacheFor(std::int64_t seconds) override;
  void Read(hx::scripting::PageInput input) override { reads_ |= static_cast<unsigned>(input); }
  // The seconds the page asked its answer to be kept (Response.CacheFor); 0: none.
  unsigned CacheSeconds() const { return cacheSeconds_; }
  // What the page read beyond its path, query and language: PageInput flags.
  unsigned Reads() const { return reads_ | request_->Reads(); }

 private:
  std::shared_ptr<HostResponse> response_ = std::make_shared<HostResponse>();
  std::shared_ptr<HostRequest> request_;
  std::string errorText_;
  const HostLocales* locales_;
  std::size_t locale_;
  const PageLineWriter* pageLines_ = nullptr;
  const FormSecurity* forms_;
  PostCheck postCheck_ = PostCheck::Taken;
  bool acceptsWithoutToken_ = false;
  std::string browserValue_;  // the value this request's tokens are made for, once known
  unsigned cacheSeconds_ = 0;
  unsigned reads_ = 0;
};

}  // namespace hx::host
