#pragma once

// What a page script sets of its answer besides the markup: an optional part of the page
// context, as CaptureBudget and PageSettings are. A context that also derives from PageAnswer
// lets Response.Status, Response.ContentType, Response.AddHeader and Response.Redirect through;
// without it they are the page's error. The host decides what it takes, so the runtime knows
// nothing of HTTP: each call gives the reason a value is refused, or empty text when taken.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::scripting {

// The attributes a page gives Response.SetCookie, each unset unless the page named it. Views
// into the page's own strings, for the length of the call.
struct PageCookie {
  std::optional<std::int64_t> maxAge{};
  std::optional<std::string_view> expires{};  // an HTTP date
  std::optional<std::string_view> path{};
  std::optional<std::string_view> domain{};
  std::optional<std::string_view> sameSite{};  // "Strict", "Lax" or "None"
  std::optional<bool> httpOnly{};
  std::optional<bool> secure{};
};

// What a page read that the page cache's key (the path, the query and the language) does not
// hold: an answer that depends on any of them is never kept. One flag of a mask each.
enum class PageInput : unsigned {
  Cookies = 1,
  Headers = 2,  // the header fields, Host and Content-Type among them
  Form = 4,
  UploadedFiles = 8,
  ClientAddress = 16,
  Scheme = 32,      // HTTPS and SERVER_PORT, which a front may report per request
  DataFiles = 64,   // Server.Files: files that change while the answer would be kept
  FormToken = 128,  // tied to the browser's cookie
};

class PageAnswer {
 public:
  virtual ~PageAnswer() = default;
  // A number, or text that starts with one ("404 Not Found").
  virtual std::string SetStatus(std::string_view status) = 0;
  virtual unsigned Status() const = 0;
  virtual std::string SetContentType(std::string_view type) = 0;
  virtual std::string ContentType() const = 0;
  virtual std::string AddHeader(std::string_view name, std::string_view value) = 0;
  // `origins`: the other sites the page allows a target on ("https://docs.example.org").
  virtual std::string Redirect(std::string_view target,
                               const std::vector<std::string>& origins) = 0;
  // On the site's error page: the failure's text when the host shows errors; else empty.
  virtual std::string ErrorText() const { return {}; }
  // Adds a Set-Cookie header to the answer.
  virtual std::string SetCookie(std::string_view name, std::string_view value,
                                const PageCookie& attributes) = 0;
  // Puts in `token` the form token of a POST to the path on this site from this browser.
  virtual std::string FormToken(std::string_view path, std::string& token) = 0;
  // Why the host refused the request's POST, while the page has not taken posts without a
  // token (and the refusal allows that); empty when there is nothing to refuse. Until then
  // every member that would show the POST raises it, and the answer is the host's refusal.
  virtual std::string PostRefusal() const { return {}; }
  // The page takes a POST without a form token (an API endpoint, at its own risk). A POST from
  // another site stays refused.
  virtual void AcceptPostsWithoutToken() {}
  // Response.CacheFor(seconds): the host may answer requests for the same path, query and
  // language with this answer for that long without running the page, when the answer allows it
  // (see the host's page cache). 0 keeps nothing.
  virtual std::string CacheFor(std::int64_t seconds) {
    (void)seconds;
    return "this host keeps no page answers";
  }
  // The page read the input, which its answer then depends on.
  virtual void Read(PageInput input) { (void)input; }
};

}  // namespace hx::scripting
