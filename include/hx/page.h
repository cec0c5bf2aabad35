#pragma once

/// \file
/// Pages written in C++ that the page host serves beside its Lua pages (`hxhost --pages LIB.so`).
/// A page library registers paths and handlers in its entry point; each handler gets the same
/// page objects a script gets: the request, the response, the page state, and the controls it
/// creates by programmatic identifier.
///
///     #include <hx/page.h>
///
///     void Hello(hx::Page& page) {
///       page.Write("<p>Hello, ");
///       page.WriteText(page.Query("name"));
///       page.Write("</p>");
///     }
///
///     HX_PAGE_LIBRARY(registry) {
///       registry.Add("/hello", Hello);
///     }
///
/// The host loads a library only when it was built against the host's own package version
/// (HX_PACKAGE_VERSION): the page objects are C++ classes, whose layout only the same version
/// promises. A handler runs without the time and memory limits of a Lua page: native code cannot
/// be stopped halfway.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/dispatch.h"
#include "hx/escape.h"
#include "hx/version.h"

namespace hx {

/// One file a form uploaded: views into the request, valid while the page runs.
struct PageFile {
  std::string_view fileName;     ///< as the browser sent it
  std::string_view contentType;  ///< as the browser sent it; empty when none
  std::string_view contents;     ///< the file's bytes
};

/// The attributes of a cookie a page sets, each left to the host's default unless given.
struct CookieAttributes {
  std::optional<std::int64_t> maxAge{};   ///< seconds; 0 removes the cookie
  std::optional<std::string> expires{};   ///< an HTTP date
  std::optional<std::string> path{};      ///< the paths it is sent to; default "/"
  std::optional<std::string> domain{};    ///< the hosts it is sent to; default this one
  std::optional<std::string> sameSite{};  ///< "Strict", "Lax" (the default) or "None"
  std::optional<bool> httpOnly{};         ///< hidden from the page's own script; default true
  std::optional<bool> secure{};           ///< sent over HTTPS only; default by the scheme
};

/// What a page reads of its request: Request in a page script. Reading the form, the cookies or
/// the header fields makes the answer one the page cache does not keep.
class PageRequest {
 public:
  virtual ~PageRequest() = default;
  /// "GET", "HEAD" or "POST".
  virtual std::string_view Method() const = 0;
  /// The request path as the client sent it (still percent-encoded), without the query.
  virtual std::string Url() const = 0;
  /// A query parameter, decoded; several values joined with ", "; empty when absent.
  virtual std::string Query(std::string_view name) const = 0;
  /// Every value of a query parameter, in the order they occur.
  virtual std::vector<std::string> QueryValues(std::string_view name) const = 0;
  /// A form field's values joined with ", " (names ignore letter case); empty without one.
  virtual std::string Form(std::string_view name) const = 0;
  /// A form field's values in the order of the body; none without a form.
  virtual std::vector<std::string> FormValues(std::string_view name) const = 0;
  /// The files uploaded in a field, in the order of the body.
  virtual std::vector<PageFile> Files(std::string_view name) const = 0;
  /// The first cookie of the name (letter case counts) as the browser sent it; empty when none.
  virtual std::string Cookie(std::string_view name) const = 0;
  /// A header field's value (names ignore letter case), several joined with ", ".
  virtual std::string Header(std::string_view name) const = 0;
  /// A server variable by its CGI name, as Request.ServerVariables gives it ("REMOTE_ADDR").
  virtual std::string ServerVariable(std::string_view name) const = 0;
};

/// What ends a page early: thrown by PageResponse::End and Redirect, and taken by the host as
/// the page's normal end. A handler that catches everything must let it through.
struct PageEnded {};

/// What a page sets of its answer: Response in a page script. A value the host refuses (a
/// status out of range, a header name that is no token, a redirect to another site) throws an
/// AutomationError, which fails the page as in a script.
class PageResponse {
 public:
  virtual ~PageResponse() = default;
  /// Appends markup to the answer's body, as it stands.
  virtual void Write(std::string_view markup) = 0;
  /// Appends text for the reader, HTML-escaped.
  void WriteText(std::string_view text) { Write(HtmlEscape(text)); }
  /// Sets the status: a number, or text that starts with one ("404 Not Found").
  virtual void Status(std::string_view status) = 0;
  /// The status the answer has now.
  virtual unsigned Status() const = 0;
  /// Sets the content type ("text/plain; charset=utf-8").
  virtual void ContentType(std::string_view type) = 0;
  /// The content type the answer has now.
  virtual std::string ContentType() const = 0;
  /// Adds a header field to the answer.
  virtual void AddHeader(std::string_view name, std::string_view value) = 0;
  /// Adds a cookie to the answer (one Set-Cookie field).
  virtual void SetCookie(std::string_view name, std::string_view value,
                         const CookieAttributes& attributes = {}) = 0;
  /// Lets the host answer the same path, query and language with this answer for that long
  /// without running the page again; 0 keeps nothing, more than a year is a year.
  virtual void CacheFor(unsigned seconds) = 0;
  /// Answers with a redirect to a path on this site, or to an address on one of `origins`
  /// ("https://docs.example.org"), and ends the page (throws PageEnded).
  [[noreturn]] virtual void Redirect(std::string_view target,
                                     const std::vector<std::string>& origins = {}) = 0;
  /// Ends the page here, answered with what it wrote (throws PageEnded).
  [[noreturn]] void End() { throw PageEnded{}; }
};

/// One run of a page: its request, its response, its page state and the controls it creates.
/// The shortcuts Write, WriteText, Query, QueryValues, Url and CacheFor reach the request and
/// the response.
class Page {
 public:
  virtual ~Page() = default;
  /// The request.
  virtual const PageRequest& Request() const = 0;
  /// The response.
  virtual PageResponse& Response() = 0;
  /// Creates a control by programmatic identifier ("HXTREE.ASPTreeView") through the host's
  /// loader and calls its OnStartPage with this page's context; the host calls its OnEndPage
  /// when the page ends. An identifier no loaded library registers fails with
  /// CannotCreateObject.
  virtual Dispatch CreateObject(std::string_view programmaticId) = 0;
  /// True when a loaded library registers the programmatic identifier.
  virtual bool CanCreate(std::string_view programmaticId) const = 0;
  /// The page's one page state (hx/page_state.h), made on the first call: the same object on
  /// every call, as Server.PageState() in a script.
  virtual Dispatch PageState() = 0;
  /// The form token a form posting to `path` (this page's own when empty) carries in its
  /// hx_token field: the host refuses a POST to a C++ page without it.
  virtual std::string FormToken(std::string_view path = {}) = 0;

  /// CreateObject, by its shorter name.
  Dispatch Create(std::string_view programmaticId) { return CreateObject(programmaticId); }
  /// Response().Write.
  void Write(std::string_view markup) { Response().Write(markup); }
  /// Response().WriteText.
  void WriteText(std::string_view text) { Response().WriteText(text); }
  /// Request().Query.
  std::string Query(std::string_view name) const { return Request().Query(name); }
  /// Request().QueryValues.
  std::vector<std::string> QueryValues(std::string_view name) const {
    return Request().QueryValues(name);
  }
  /// Request().Url.
  std::string Url() const { return Request().Url(); }
  /// Response().CacheFor.
  void CacheFor(unsigned seconds) { Response().CacheFor(seconds); }
};

/// What a page handler is: called once per request for its path.
using PageHandler = std::function<void(Page&)>;

/// What a page library's entry point is given: it registers the library's pages.
class PageRegistry {
 public:
  virtual ~PageRegistry() = default;
  /// Serves the handler at `path` ("/reports/today": "/", then letters, digits, "-", "_", "."
  /// and "/"). A path that another page, a Lua script or another library has is refused when
  /// the host starts.
  virtual void Add(std::string_view path, PageHandler handler) = 0;
};

}  // namespace hx

/// The entry point the host calls to register a library's pages.
#define HX_PAGE_ENTRY_SYMBOL "hx_register_pages"
/// The entry point that gives the package version a library was built against.
#define HX_PAGE_VERSION_SYMBOL "hx_page_library_version"

/// Defines a page library's two entry points: the version it was built against, and the
/// registration, whose body follows the macro with `registryName` as its hx::PageRegistry&.
#define HX_PAGE_LIBRARY(registryName)                                    \
  extern "C" HX_API const char* hx_page_library_version() {              \
    return HX_PACKAGE_VERSION;                                           \
  }                                                                      \
  static void HxRegisterThesePages(hx::PageRegistry& registryName);      \
  extern "C" HX_API void hx_register_pages(hx::PageRegistry& registry) { \
    HxRegisterThesePages(registry);                                      \
  }                                                                      \
  static void HxRegisterThesePages(hx::PageRegistry& registryName)
