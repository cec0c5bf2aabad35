#pragma once

// The frame every demo page shares: head, navigation, a title, and small helpers for the
// switch links that change a control's settings.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/page.h"

namespace hx::host::demo {

// Writes the document head, the navigation bar (marking `current`, a page path) and the title.
void BeginPage(Page& page, std::string_view title, std::string_view current);
void EndPage(Page& page);

// One choice of a switch row: where the link goes and what it says.
struct Choice {
  std::string href;  // escaped when written
  std::string label;
  bool current = false;
};

// A labelled row of links; the current choice is marked and not a link.
void SwitchRow(Page& page, std::string_view label, const std::vector<Choice>& choices);

// Reads a whole number from the query, accepting only minimum..maximum; else the fallback.
int QueryNumber(const Page& page, std::string_view name, int minimum, int maximum, int fallback);

// The controls' AccessibleMarkup: on unless the query says a11y=0; every link carries it.
int Accessible(const Page& page);
// The AccessibleMarkup switch row; link(value) is the page's address with a11y set to value.
void AccessibleSwitch(Page& page, const std::function<std::string(std::string_view)>& link);

// The controls' Markup: hxModern (1) unless the query says markup=classic; every link carries
// it. MarkupName gives the value the links carry.
int Markup(const Page& page);
std::string_view MarkupName(const Page& page);
// The Markup switch row; link(value) is the page's address with markup set to value.
void MarkupSwitch(Page& page, const std::function<std::string(std::string_view)>& link);

// The query the navigation links carry: the frame's switches that are not at their default,
// "?a11y=0&markup=classic", or empty.
std::string FrameQuery(const Page& page);

// Settings that travel in the query string, kept in order: name=value pairs of known values.
class Settings {
 public:
  void Set(std::string name, std::string value);
  // The query text, "a=1&b=2", values percent-encoded.
  std::string Query() const;
  // The same with one setting changed.
  std::string With(std::string_view name, std::string_view value) const;

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace hx::host::demo
