#pragma once

/// \file
/// The page context over cpp-httplib: a server built on httplib::Server serves pages with the
/// controls and no adapter code of its own. Header-only; link `Halvex::httplib` (CMake) or
/// `halvex-httplib` (pkg-config), which bring cpp-httplib.
///
///     server.Get("/", hx::ServePage([](const std::shared_ptr<hx::HttplibPage>& page) {
///       hx::PageScope scope(page);
///       auto calendar = scope.Add(std::make_shared<hx::ASPMonthView>());
///       page->Write("<!DOCTYPE html>\n<title>Calendar</title>\n");
///       calendar->Show();
///     }));
///
/// The page's answer is buffered: it goes out whole when the page returns, and a page that
/// throws gets a 500 answer instead of half a page.

#include <httplib.h>

#include <cctype>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hx/error.h"
#include "hx/escape.h"
#include "hx/page_context.h"

namespace hx {

namespace detail {

inline bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The request target split at its first "?".
inline std::pair<std::string_view, std::string_view> SplitTarget(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, {}};
  return {target.substr(0, question), target.substr(question + 1)};
}

}  // namespace detail

/// What the controls read of an httplib request: the query parameters of its target (a posted
/// form's fields are not among them) and its path.
class HttplibRequest : public Request {
 public:
  /// Reads the target's query; the request must outlive this object.
  explicit HttplibRequest(const httplib::Request& request) : request_(request) {
    const auto [path, query] = detail::SplitTarget(request.target);
    // The path as the client sent it, still percent-encoded as the page's own links give it;
    // a byte that may not stand in a path is encoded, so no page name can carry markup.
    url_ = PercentEncodePath(path);
    httplib::detail::parse_query_text(std::string(query), query_);
  }

  /// Every value of the parameter, decoded, in query order; names compare ignoring letter case.
  std::vector<std::string> QueryStringValues(std::string_view name) override {
    std::vector<std::string> values;
    for (const auto& [key, value] : query_) {
      if (detail::NamesEqualIgnoringCase(key, name)) values.push_back(value);
    }
    return values;
  }
  /// The parameter's values joined with ", "; empty text when it is absent.
  std::string QueryString(std::string_view name) override {
    std::string joined;
    for (const auto& value : QueryStringValues(name)) {
      if (!joined.empty()) joined += ", ";
      joined += value;
    }
    return joined;
  }
  /// "URL" (any letter case): the request's path without its query; empty text for others.
  std::string ServerVariables(std::string_view name) override {
    return detail::NamesEqualIgnoringCase(name, "URL") ? url_ : std::string();
  }

  /// The httplib request, for what the controls do not read (form fields, header fields).
  const httplib::Request& Incoming() const { return request_; }

 private:
  const httplib::Request& request_;
  std::string url_;
  httplib::Params query_;
};

/// The body of the page's answer, kept until the page returns.
class HttplibResponse : public Response {
 public:
  /// Appends the piece to the body.
  void Write(std::string_view text) override { body.append(text); }
  /// What the page and its controls wrote.
  std::string body;
};

/// The page context of one httplib request: hand it to PageScope or to a control's
/// OnStartPage, write the page's own markup with Write, and send the body with Send.
class HttplibPage : public ScriptingContext {
 public:
  /// A page over the request, which must outlive it.
  explicit HttplibPage(const httplib::Request& request)
      : request_(std::make_shared<HttplibRequest>(request)) {}

  /// The page's response and request.
  ///@{
  std::shared_ptr<hx::Response> Response() override { return response_; }
  std::shared_ptr<hx::Request> Request() override { return request_; }
  ///@}

  /// The page's own markup, written as it stands.
  void Write(std::string_view markup) { response_->Write(markup); }
  /// Text for the reader, HTML-escaped.
  void WriteText(std::string_view text) { response_->Write(HtmlEscape(text)); }
  /// A query parameter, decoded; several values joined with ", "; empty text when absent.
  std::string Query(std::string_view name) const { return request_->QueryString(name); }
  /// The page's path, as the controls' links give it.
  std::string Url() const { return request_->ServerVariables("URL"); }
  /// The httplib request, for what the controls do not read (form fields, header fields).
  const httplib::Request& Incoming() const { return request_->Incoming(); }

  /// What has been written so far.
  const std::string& Body() const { return response_->body; }
  /// The body as the answer: text/html in UTF-8.
  void Send(httplib::Response& response) const {
    response.set_content(response_->body, "text/html; charset=utf-8");
  }

 private:
  std::shared_ptr<HttplibResponse> response_ = std::make_shared<HttplibResponse>();
  std::shared_ptr<HttplibRequest> request_;
};

/// A handler for httplib::Server's Get and Post: runs `page` over a fresh HttplibPage and sends
/// what it wrote. An AutomationError escaping the page answers 500 with its number and
/// description as plain text; any other exception 500 with no detail. Either way nothing of the
/// half-written page goes out.
inline httplib::Server::Handler ServePage(
    std::function<void(const std::shared_ptr<HttplibPage>&)> page) {
  return [page = std::move(page)](const httplib::Request& request, httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    try {
      const auto context = std::make_shared<HttplibPage>(request);
      page(context);
      context->Send(response);
    } catch (const AutomationError& error) {
      response.status = 500;
      response.set_content("The page failed: Error " + std::to_string(error.Number()) + ": " +
                               std::string(error.Description()) + "\n",
                           "text/plain; charset=utf-8");
    } catch (const std::exception&) {
      response.status = 500;
      response.set_content("The page failed.\n", "text/plain; charset=utf-8");
    }
  };
}

}  // namespace hx
