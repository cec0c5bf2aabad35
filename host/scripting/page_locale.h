#pragma once

// An optional part of a page context, for a host that answers in several languages: the locale
// the page answers in, which Server.Locale reads and sets. A context without it has none.

#include <string_view>

namespace hx::scripting {

class PageLocale {
 public:
  virtual ~PageLocale() = default;
  // The tag of the locale the page answers in, as configured; empty when the host has none.
  virtual std::string_view LocaleTag() const = 0;
  // Answers the page in a configured locale (any letter case); false for a tag not configured.
  virtual bool ChooseLocale(std::string_view tag) = 0;
  // The configured tags joined with ", ", for the page's error; empty when none.
  virtual std::string_view LocaleList() const = 0;
};

}  // namespace hx::scripting
