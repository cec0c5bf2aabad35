#pragma once

// What a page script sets of its answer besides the markup: an optional part of the page
// context, as CaptureBudget and PageSettings are. A context that also derives from PageAnswer
// lets Response.Status, Response.ContentType, Response.AddHeader and Response.Redirect through;
// without it they are the page's error. The host decides what it takes, so the runtime knows
// nothing of HTTP: each call gives the reason a value is refused, or empty text when taken.

#include <string>
#include <string_view>
#include <vector>

namespace hx::scripting {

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
};

}  // namespace hx::scripting
