/*
 * Writes the shared frame around a demo page and reads the settings that its links carry.
 * BeginPage opens the body and main elements that EndPage closes, so a page writes its content
 * between the two calls. QueryNumber, Accessible and Markup turn query text into checked values,
 * and the switch rows offer the alternatives as links. Nothing is kept here between requests:
 * Settings and FrameQuery write the state into addresses, and the next request's Page gives it
 * back.
 */
#include "layout.h"

#include <charconv>

#include "hx/escape.h"

namespace hx::host::demo {
namespace {

struct NavItem {
  std::string_view path;
  std::string_view label;
};

// Paths are relative to the serving folder and must equal the `current` argument a page gives
// BeginPage, or no entry is marked.
constexpr NavItem kNavigation[] = {
    {"/", "Overview"},           {"/treeview", "TreeView"}, {"/listview", "ListView"},
    {"/monthview", "MonthView"}, {"/folders", "Folders"},
};

}  // namespace

void BeginPage(Page& page, std::string_view title, std::string_view current) {
  page.Write(
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\"><title>");
  page.WriteText(title);
  page.Write(
      " - Halvex Web Controls</title><link rel=\"stylesheet\" href=\"/style.css\">"
      "<link rel=\"stylesheet\" href=\"/theme/halvex.css\"></head>\n"
      "<body><header class=\"bar\"><span class=\"brand\">Halvex Web Controls</span><nav>");
  const std::string query = FrameQuery(page);
  // The links stay among the pages of the folder the page is served from ("/cpp/treeview").
  const std::string url = page.Url();
  // A view into url, which therefore has to stay a named local for as long as the loop uses
  // folder.
  const std::string_view folder = std::string_view(url).substr(0, url.rfind('/'));
  for (const auto& item : kNavigation) {
    page.Write(item.path == current ? "<a class=\"here\" href=\"" : "<a href=\"");
    page.Write(folder);
    page.Write(item.path);
    page.Write(query);
    page.Write("\">");
    page.Write(item.label);
    page.Write("</a>");
  }
  page.Write("</nav></header>\n<main><h1>");
  page.WriteText(title);
  page.Write("</h1>\n");
}

void EndPage(Page& page) {
  page.Write(
      "</main>\n<footer>Served by hxhost. The controls write their own markup; the pages only "
      "set their properties, add their items and ask them to show.</footer>\n"
      "</body></html>\n");
}

void SwitchRow(Page& page, std::string_view label, const std::vector<Choice>& choices) {
  page.Write("<div class=\"switch\"><span class=\"label\">");
  page.WriteText(label);
  page.Write("</span>");
  for (const auto& choice : choices) {
    // The href of a current choice is never written, so callers may pass any address there.
    // Nothing here checks that exactly one choice is current.
    if (choice.current) {
      page.Write("<b class=\"current\">");
      page.WriteText(choice.label);
      page.Write("</b>");
    } else {
      page.Write("<a href=\"");
      page.WriteText(choice.href);
      page.Write("\">");
      page.WriteText(choice.label);
      page.Write("</a>");
    }
  }
  page.Write("</div>\n");
}

// The whole text must be a number: for 0..3 with fallback 3, "2" gives 2, while "2x", " 2", "9"
// and an empty text all give 3. A number too large for int fails through the error code. The
// fallback is returned as it is, without a range check.
int QueryNumber(const Page& page, std::string_view name, int minimum, int maximum, int fallback) {
  const std::string text = page.Query(name);
  int value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || code != std::errc() || end != text.data() + text.size()) return fallback;
  return value < minimum || value > maximum ? fallback : value;
}

int Accessible(const Page& page) {
  return QueryNumber(page, "a11y", 0, 1, 1);
}

void AccessibleSwitch(Page& page, const std::function<std::string(std::string_view)>& link) {
  const int accessible = Accessible(page);
  SwitchRow(page, "AccessibleMarkup",
            {{link("1"), "True", accessible == 1}, {link("0"), "False", accessible == 0}});
}

int Markup(const Page& page) {
  // The comparison is exact, so "Classic" or an unknown name counts as modern.
  return page.Query("markup") == "classic" ? 0 : 1;
}

std::string_view MarkupName(const Page& page) {
  return Markup(page) == 0 ? "classic" : "modern";
}

void MarkupSwitch(Page& page, const std::function<std::string(std::string_view)>& link) {
  const int markup = Markup(page);
  SwitchRow(
      page, "Markup",
      {{link("modern"), "1 hxModern", markup == 1}, {link("classic"), "0 hxClassic", markup == 0}});
}

std::string FrameQuery(const Page& page) {
  std::string query;
  if (Accessible(page) == 0) query += "a11y=0";
  // The ampersand is needed only when a11y was written first. The question mark is added last, so
  // a page at both defaults gets links with no query at all.
  if (Markup(page) == 0) query += query.empty() ? "markup=classic" : "&markup=classic";
  return query.empty() ? query : "?" + query;
}

// A known name keeps its place and only its value changes, so names stay unique and the order of
// the query does not depend on which setting was changed last.
void Settings::Set(std::string name, std::string value) {
  for (auto& [known, current] : values_) {
    if (known == name) {
      current = std::move(value);
      return;
    }
  }
  values_.emplace_back(std::move(name), std::move(value));
}

std::string Settings::Query() const {
  std::string query;
  for (const auto& [name, value] : values_) {
    if (!query.empty()) query += '&';
    // Only the value is encoded; names go in as they are and must need no encoding.
    query += name + "=" + PercentEncodeComponent(value);
  }
  return query;
}

// Works on a copy, so one Settings object can serve every link of a page. A name not set before is
// appended: "a=1" with b set to 2 gives "a=1&b=2".
std::string Settings::With(std::string_view name, std::string_view value) const {
  Settings changed = *this;
  changed.Set(std::string(name), std::string(value));
  return changed.Query();
}

}  // namespace hx::host::demo
