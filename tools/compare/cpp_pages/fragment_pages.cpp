// The fragment pages written as a C++ page would be written for speed: whatever does not depend
// on the request (the tree's nodes, the list's texts and links, the query strings) is made once,
// and each request sets the controls' properties and adds what it shows.

#include "fragment_pages.h"

#include <array>
#include <string>
#include <vector>

#include "demo_data.h"
#include "demo_tree.h"

namespace hx::host::fragments {
namespace {

using demo::Entry;

constexpr int lvwLeft = 0;
constexpr int lvwRight = 1;
constexpr int lvwCenter = 2;

// The controls' AccessibleMarkup as the Lua pages read it: off only for a11y=0.
int Accessible(const Page& page) {
  return page.Query("a11y") == "0" ? 0 : 1;
}

// The settings each page's links carry, by AccessibleMarkup (0 or 1).
const std::array<std::string, 2> kCalendarQuery{
    "scheme=0&today=1&wide=0&labels=0&first=0&range=0&a11y=0&markup=classic",
    "scheme=0&today=1&wide=0&labels=0&first=0&range=0&a11y=1&markup=classic"};
const std::array<std::string, 2> kTreeQuery{
    "style=7&lines=1&single=0&scroll=0&class=0&a11y=0&markup=classic",
    "style=7&lines=1&single=0&scroll=0&class=0&a11y=1&markup=classic"};

// One entry of the list's folder with every text its item and sub-items show.
struct ListEntry {
  const Entry* entry;
  std::string largeIcon;
  std::string smallIcon;
  std::array<std::string, 2> url;  // a folder's link, by AccessibleMarkup; empty for a file
  std::string toolTip;
  std::string sizeText;
};

// A folder's link: the list page's settings with the folder changed.
std::string FolderLink(const std::string& key, int accessible) {
  return "listview?folder=" + key +
         "&view=3&grid=0&headers=0&picture=0&wrap=1&a11y=" + std::to_string(accessible) +
         "&markup=classic";
}

const std::vector<ListEntry>& ListEntries() {
  static const std::vector<ListEntry> entries = [] {
    std::vector<ListEntry> made;
    for (const Entry& entry : demo::FindFolder(demo::kDefaultFolder)->children) {
      const bool folder = entry.IsFolder();
      ListEntry& e = made.emplace_back();
      e.entry = &entry;
      e.largeIcon = entry.icon + "32.gif";
      e.smallIcon = entry.icon + "16.gif";
      e.sizeText = folder ? std::to_string(entry.children.size()) + " items"
                          : std::to_string(entry.sizeKb) + " KB";
      if (folder) e.url = {FolderLink(entry.key, 0), FolderLink(entry.key, 1)};
      e.toolTip = folder ? entry.type : entry.type + ", " + e.sizeText;
    }
    return made;
  }();
  return entries;
}

void AddItem(const Dispatch& items, const ListEntry& e, int accessible) {
  const Entry& entry = *e.entry;
  // Index, Key, Text, Icon, SmallIcon, URL, Target, ToolTipText.
  Dispatch item = items.Call("Add", Omit, entry.key, entry.name, e.largeIcon, e.smallIcon,
                             e.url[accessible], Omit, e.toolTip);
  if (entry.hidden) item.Let("Ghosted", true);
  if (entry.recent) item.Let("Bold", true);
  if (entry.icon == "archive") item.Let("ForeColor", "#8B5A2B");

  // Index, Key, Text, ReportIcon, ToolTipText.
  Dispatch subItems = item.Get("ListSubItems");
  subItems.Call("Add", Omit, "size", e.sizeText);
  subItems.Call("Add", Omit, "type", entry.type, e.smallIcon);
  Dispatch modified = subItems.Call("Add", Omit, "modified", entry.modified, Omit,
                                    entry.recent ? "Changed this month" : "");
  if (entry.recent) modified.Let("ForeColor", "#C0392B");
}

}  // namespace

// The calendar: default scheme, today row, width and labels, Monday first, no range, each day
// linked to the day page.
void MonthViewFragment(Page& page) {
  const int accessible = Accessible(page);
  Dispatch calendar = page.Create("HXMONT.ASPMonthView");
  calendar.Let("EncodeTexts", true);
  calendar.Let("RedirectURL", "day");
  calendar.Let("ShowToday", true);
  calendar.Let("Class", "mv");
  calendar.Let("Height", 180);
  calendar.Let("LocalizedLabels", false);
  calendar.Let("FirstDayOfWeek", 0);
  calendar.Let("AccessibleMarkup", accessible == 1);
  calendar.Let("Markup", 0);
  calendar.Let("QueryString", kCalendarQuery[accessible]);
  calendar.Call("Show");
}

// The tree: style 7, root lines, no single select or auto scrolling, no class; Node values open
// nodes. Populate asks the demo's tree for the roots and the open branches only.
void TreeViewFragment(Page& page) {
  const int accessible = Accessible(page);
  Dispatch tree = page.Create("HXTREE.ASPTreeView");
  tree.Let("EncodeTexts", true);
  tree.Let("ImagePath", "images");
  tree.Let("Style", 7);
  tree.Let("LineStyle", 1);
  tree.Let("SingleSelect", false);
  tree.Let("AutoScrolling", false);
  tree.Let("QueryString", kTreeQuery[accessible]);
  tree.Let("AccessibleMarkup", accessible == 1);
  tree.Let("Markup", 0);
  tree.Call("Populate", demo::SharedDemoTree());
  tree.Call("Show");
}

// The list: the demo's default folder (the Apollo project) in the Report view, no grid lines,
// headers shown, labels wrapped, a white background.
void ListViewFragment(Page& page) {
  const int accessible = Accessible(page);
  Dispatch list = page.Create("HXLIST.ASPListView");
  list.Let("EncodeTexts", true);
  list.Let("ImagePath", "images");
  list.Let("View", 3);
  list.Let("Width", 620);
  list.Let("Height", 160);
  list.Let("LabelWrap", true);
  list.Let("Class", "lv");
  list.Let("GridLines", false);
  list.Let("HideColumnHeaders", false);
  list.Let("AccessibleMarkup", accessible == 1);
  list.Let("Markup", 0);
  list.Let("BackColor", "#FFFFFF");
  // Index, Key, Text, Width, Alignment, Icon.
  Dispatch headers = list.Get("ColumnHeaders");
  headers.Call("Add", Omit, "name", "Name", 210, lvwLeft, "document16.gif");
  headers.Call("Add", Omit, "size", "Size", 90, lvwRight);
  headers.Call("Add", Omit, "type", "Type", 170, lvwCenter);
  headers.Call("Add", Omit, "modified", "Modified", 130, lvwLeft, "calendar16.gif");
  Dispatch items = list.Get("ListItems");
  for (const ListEntry& entry : ListEntries()) AddItem(items, entry, accessible);
  list.Call("Show");
}

void RegisterFragmentPages(hx::PageRegistry& registry, std::string_view prefix) {
  const std::string at(prefix);
  registry.Add(at + "/monthview", MonthViewFragment);
  registry.Add(at + "/treeview", TreeViewFragment);
  registry.Add(at + "/listview", ListViewFragment);
}

}  // namespace hx::host::fragments
