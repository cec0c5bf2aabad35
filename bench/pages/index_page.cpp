// The start page: what the three controls are, with a link to each demo, and the page that
// uses two of them together.

#include "demo_pages.h"
#include "layout.h"

#include <array>
#include <string>

namespace hx::host::demo {
namespace {

// The views point at string literals, so a card owns no text. IndexPage writes them with Write
// rather than WriteText, so name, library and text must already be valid HTML, with an ampersand
// spelled as an entity.
struct Card {
  std::string_view path;
  std::string_view name;
  std::string_view library;
  std::string_view icon;
  std::string_view text;
  // The controls the page creates (empty: none); without them the card says "not built".
  std::array<std::string_view, 2> needs;
};

// Cards appear in this order. A path starts with a slash and leaves out the serving folder, which
// IndexPage puts in front. A card that gives one control leaves the second slot of needs as an
// empty view, which the availability check passes over.
constexpr Card kCards[] = {
    {"/treeview",
     "TreeView",
     "libhxtree, HXTREE.ASPTreeView",
     "computer32.gif",
     "A hierarchy with plus/minus boxes and dotted tree lines, node pictures, links, tool tips, "
     "bold and coloured nodes, in eight styles. Its open and selected nodes travel in the query "
     "string of its links.",
     {"HXTREE.ASPTreeView"}},
    {"/listview",
     "ListView",
     "libhxlist, HXLIST.ASPListView",
     "folder32.gif",
     "Items with icons and sub-items in four views: large icons, small icons, a list and a "
     "report table with column headers, grid lines and a background picture.",
     {"HXLIST.ASPListView"}},
    {"/monthview",
     "MonthView",
     "libhxmont, HXMONT.ASPMonthView",
     "calendar32.gif",
     "One month as a calendar grid with previous and next links, day links to a page of your "
     "choice, a today row and colours, in the server's date format and month names.",
     {"HXMONT.ASPMonthView"}},
    {"/folders",
     "Folders",
     "libhxtree and libhxlist together",
     "folder32.gif",
     "A tree of 1,000,000 generated folders that adds only its open branches on each request, "
     "beside a sortable, paged list of the chosen folder; every link keeps both states.",
     {"HXTREE.ASPTreeView", "HXLIST.ASPListView"}},
};

// The folder the page is served from, which the links to its neighbours start with: "" for "/",
// "/cpp" for "/cpp/".
std::string Folder(const Page& page) {
  const std::string url = page.Url();
  // The cut drops the last slash too, because the paths appended later bring their own. An address
  // without a slash would come back whole, since substr then gets npos as its length.
  return url.substr(0, url.rfind('/'));
}

}  // namespace

// Reads the two frame switches from the request, writes the frame and the switch rows, then one
// card for each entry of kCards. Card links carry FrameQuery, so a switch set here still holds on
// the page the reader opens.
void IndexPage(Page& page) {
  const std::string folder = Folder(page);
  // The controls' AccessibleMarkup and Markup travel in the links to their pages when they are
  // not at their defaults.
  const std::string query = FrameQuery(page);
  BeginPage(page, "Server-side HTML controls", "/");
  page.Write(
      "<p class=\"intro\">Three controls that a web application creates per request, fills "
      "through properties and collections, and asks to render: the markup goes straight into "
      "the page's response, and every interaction is an ordinary link. Nothing runs in the "
      "browser and nothing is kept between requests.</p>\n<div class=\"switches\">");
  // Each switch link must repeat the other switch's setting or following it would reset that one.
  // This piece follows the a11y value, so it starts with the ampersand: with classic markup under
  // "/cpp/", the False link is "/cpp/?a11y=0&markup=classic".
  const std::string_view classic = Markup(page) == 0 ? "&markup=classic" : "";
  AccessibleSwitch(page, [&folder, classic](std::string_view value) {
    return folder + "/?a11y=" + std::string(value) + std::string(classic);
  });
  // The mirror case: this piece comes before markup=, so its ampersand is at the end, as in
  // "/cpp/?a11y=0&markup=classic". At the default it is empty and the link has markup alone.
  const std::string_view plain = Accessible(page) == 0 ? "a11y=0&" : "";
  MarkupSwitch(page, [&folder, plain](std::string_view value) {
    return folder + "/?" + std::string(plain) + "markup=" + std::string(value);
  });
  page.Write("</div>\n<div class=\"cards\">");
  for (const auto& card : kCards) {
    bool available = true;
    // Every named control must be creatable, so one missing control is enough to lose the link.
    // After a first failure the && skips the remaining CanCreate calls.
    for (const auto needed : card.needs) {
      available = available && (needed.empty() || page.CanCreate(needed));
    }
    page.Write("<div class=\"card\"><img src=\"/images/");
    page.Write(card.icon);
    page.Write("\" width=\"32\" height=\"32\" alt=\"\"><h2>");
    if (available) {
      page.Write("<a href=\"");
      page.Write(folder);
      page.Write(card.path);
      page.Write(query);
      page.Write("\">");
      page.Write(card.name);
      page.Write("</a>");
    } else {
      page.Write(card.name);
      page.Write(" <span class=\"missing\">(not built)</span>");
    }
    page.Write("</h2><p class=\"library\">");
    page.Write(card.library);
    page.Write("</p><p>");
    page.Write(card.text);
    page.Write("</p></div>");
  }
  page.Write("</div>\n");
  // These addresses start at the site root and take neither folder nor query, unlike the card
  // links: RegisterDemoPages adds no booking page under its prefix.
  page.Write(
      "<p class=\"more\">A page can be a form or answer with data too: <a href=\"/booking\">book "
      "a day</a> (a form that posts with its token, keeps the booking in a cookie and sends you "
      "on to a page that reads it back) and <a href=\"/api-booking\">the booking as JSON</a>."
      "</p>\n");
  page.Write(
      "<p class=\"more\">Each page of the demo is written twice: as a Lua script (<a "
      "href=\"/\">/</a>) and in C++ against the installed headers, served from a page library "
      "(<a href=\"/cpp/\">/cpp/</a>, when the host runs with <code>--pages</code> as <code>make "
      "demo</code> does).</p>\n");
  EndPage(page);
}

}  // namespace hx::host::demo

namespace hx::host::demo {

// The prefix comes without a closing slash: "" registers "/" and "/treeview", "/cpp" registers
// "/cpp/" and "/cpp/treeview". The same functions can serve several prefixes because the
// navigation and the cards take their folder from the request's address.
void RegisterDemoPages(hx::PageRegistry& registry, std::string_view prefix) {
  const std::string folder(prefix);
  registry.Add(folder + "/", IndexPage);
  registry.Add(folder + "/treeview", TreeViewPage);
  registry.Add(folder + "/listview", ListViewPage);
  registry.Add(folder + "/monthview", MonthViewPage);
  registry.Add(folder + "/day", DayPage);
  registry.Add(folder + "/folders", FoldersPage);
}

}  // namespace hx::host::demo
