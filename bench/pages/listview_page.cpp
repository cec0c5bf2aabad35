// The ListView demo: one folder of the demo computer in any of the four views, with column
// widths, alignments and icons, sub-items, ghosted (hidden) and bold (recent) items, grid lines,
// hidden headers, label wrapping and a background picture. Folders link to their own list.
// With many=1, a generated folder of 5,000 files below it, sorted by a click on a column header
// and paged.

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "demo_data.h"
#include "demo_pages.h"
#include "layout.h"

namespace hx::host::demo {
namespace {

constexpr int lvwLeft = 0;
constexpr int lvwRight = 1;
constexpr int lvwCenter = 2;

constexpr std::array<std::string_view, 4> kViewNames{"0 Icon", "1 SmallIcon", "2 List", "3 Report"};

// A folder shows the number of its direct children, without those further down; a file shows its
// size in KB.
std::string SizeText(const Entry& entry) {
  if (entry.IsFolder()) return std::to_string(entry.children.size()) + " items";
  return std::to_string(entry.sizeKb) + " KB";
}

// The keys size, type and modified are the ones AddItem gives its sub-items, in the same order;
// the name column has no sub-item, as the item's own text is the name. The widths add up to 600,
// within the list's 620.
void AddColumns(const Dispatch& headers) {
  // Index, Key, Text, Width, Alignment, Icon.
  headers.Call("Add", Omit, "name", "Name", 210, lvwLeft, "document16.gif");
  headers.Call("Add", Omit, "size", "Size", 90, lvwRight);
  headers.Call("Add", Omit, "type", "Type", 170, lvwCenter);
  headers.Call("Add", Omit, "modified", "Modified", 130, lvwLeft, "calendar16.gif");
}

// Turns one entry into a list item with its three sub-items. A folder links to this page with only
// the folder setting changed, so the view and the other switches survive the click; a file gets an
// empty URL.
void AddItem(const Dispatch& items, const Entry& entry, const Settings& settings) {
  // Index, Key, Text, Icon, SmallIcon, URL, Target, ToolTipText.
  const std::string url = entry.IsFolder() ? "listview?" + settings.With("folder", entry.key) : "";
  // Icon names are built from the entry's base name: "archive" becomes "archive32.gif" and
  // "archive16.gif". The tool tip adds the size for files only, so a 12 KB file of type "Text
  // document" says "Text document, 12 KB".
  Dispatch item =
      items.Call("Add", Omit, entry.key, entry.name, entry.icon + "32.gif", entry.icon + "16.gif",
                 url, Omit, entry.type + (entry.IsFolder() ? "" : ", " + SizeText(entry)));
  if (entry.hidden) item.Let("Ghosted", true);
  if (entry.recent) item.Let("Bold", true);
  if (entry.icon == "archive") item.Let("ForeColor", "#8B5A2B");

  // Index, Key, Text, ReportIcon, ToolTipText.
  Dispatch subItems = item.Get("ListSubItems");
  // The size is added as display text with its unit, unlike the generated list below, which passes
  // a bare number.
  subItems.Call("Add", Omit, "size", SizeText(entry));
  subItems.Call("Add", Omit, "type", entry.type, entry.icon + "16.gif");
  Dispatch modified = subItems.Call("Add", Omit, "modified", entry.modified, Omit,
                                    entry.recent ? "Changed this month" : "");
  if (entry.recent) modified.Let("ForeColor", "#C0392B");
}

// A generated folder of 5,000 files, as site/_many_files.lua builds it.
struct ManyFile {
  std::string name;
  std::string icon;
  std::string type;
  std::int32_t sizeKb = 0;
  std::string modified;
};

// Built on the first call and shared by later requests; C++ runs the initialiser of a local static
// once, even with concurrent first calls. Callers get a const reference and must not change the
// list. The content depends on the index alone, so sorting and paging meet the same files on each
// request.
const std::vector<ManyFile>& ManyFiles() {
  static const std::vector<ManyFile> files = [] {
    constexpr std::array<std::array<std::string_view, 3>, 6> kinds{{
        {"txt", "document", "Text document"},
        {"csv", "sheet", "Comma-separated values"},
        {"png", "picture", "PNG image"},
        {"ogg", "music", "Ogg audio"},
        {"zip", "archive", "ZIP archive"},
        {"cpp", "source", "C++ source"},
    }};
    constexpr std::array<std::string_view, 10> words{"Budget",  "notes", "Photo",   "track",
                                                     "backup",  "Main",  "invoice", "Draft",
                                                     "summary", "Log"};
    std::vector<ManyFile> built;
    // For i = 1 the kind is 7 % 6 = 1 (csv), the word is number 3 (track), the number 7919, the
    // size 4738 + 1 = 4739 and the date 2016-06-14, giving "track 7919.csv". The number differs
    // for every file because 10007 is prime and i stays below it, so no two names are equal. The
    // largest product, 5000 * 104729, still fits a 32-bit int.
    for (int i = 1; i <= 5000; ++i) {
      const auto& kind = kinds[static_cast<std::size_t>((i * 7) % 6)];
      char modified[16];
      // Zero-padded year, month and day make text order the same as date order. Days stop at 28,
      // so each date exists in every month. The ten characters and the closing zero fit the
      // buffer.
      std::snprintf(modified, sizeof modified, "%04d-%02d-%02d", 2015 + (i * 31) % 10,
                    1 + (i * 17) % 12, 1 + (i * 13) % 28);
      built.push_back({std::string(words[static_cast<std::size_t>((i * 3) % 10)]) + " " +
                           std::to_string((i * 7919) % 10007) + "." + std::string(kind[0]),
                       std::string(kind[1]), std::string(kind[2]), (i * 104729) % 99991 + 1,
                       modified});
    }
    return built;
  }();
  return files;
}

// Writes the path from the root down to the folder shown, which comes last, bold and without a
// link. The links keep the page's settings but not the generated list's order and page, which are
// not part of Settings.
void Breadcrumbs(Page& page, const std::vector<const Entry*>& path, const Settings& settings) {
  page.Write("<p class=\"crumbs\">");
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) page.Write(" &rsaquo; ");
    if (i + 1 == path.size()) {
      page.Write("<b>");
      page.WriteText(path[i]->name);
      page.Write("</b>");
    } else {
      page.Write("<a href=\"");
      page.WriteText("listview?" + settings.With("folder", path[i]->key));
      page.Write("\">");
      page.WriteText(path[i]->name);
      page.Write("</a>");
    }
  }
  page.Write("</p>\n");
}

}  // namespace

// Works in a fixed order: read and check the query, collect the settings, fill the generated list
// if asked for, then write the switches, the folder's list and last the generated list. The early
// steps write nothing, because the switch links need their results.
void ListViewPage(Page& page) {
  std::string folderKey = page.Query("folder");
  // A key that FindFolder does not know is replaced before PathTo is called, since path.back()
  // below needs a path with at least one entry.
  if (!FindFolder(folderKey)) folderKey = std::string(kDefaultFolder);
  const std::vector<const Entry*> path = PathTo(folderKey);
  const Entry& folder = *path.back();
  const int view = QueryNumber(page, "view", 0, 3, 3);
  const int grid = QueryNumber(page, "grid", 0, 1, 0);
  const int hideHeaders = QueryNumber(page, "headers", 0, 1, 0);
  const int picture = QueryNumber(page, "picture", 0, 1, 0);
  const int labelWrap = QueryNumber(page, "wrap", 0, 1, 1);
  const int accessible = Accessible(page);

  // Holds the checked values, not the raw query: a request with view=9 gets links that say view=3.
  // Every setting is written out, even at its default, and other names in the request's query are
  // dropped.
  Settings settings;
  settings.Set("folder", folderKey);
  settings.Set("view", std::to_string(view));
  settings.Set("grid", std::to_string(grid));
  settings.Set("headers", std::to_string(hideHeaders));
  settings.Set("picture", std::to_string(picture));
  settings.Set("wrap", std::to_string(labelWrap));
  settings.Set("a11y", std::to_string(accessible));
  settings.Set("markup", std::string(MarkupName(page)));

  // With many=1, a generated folder of 5,000 files, sortable by every column and paged; built
  // before the switches, which carry its StateQuery.
  const int showMany = QueryNumber(page, "many", 0, 1, 0);
  // Set only when shown, so the folder links keep the list open, while links of a page without it
  // carry no many setting.
  if (showMany == 1) settings.Set("many", "1");
  std::optional<Dispatch> many;
  std::string manyState;
  if (showMany == 1) {
    many = page.Create("HXLIST.ASPListView");
    many->Let("EncodeTexts", true);
    many->Let("ImagePath", "images");
    many->Let("View", 3);
    many->Let("Width", 620);
    many->Let("Class", "lv");
    many->Let("BackColor", "#FFFFFF");
    many->Let("AccessibleMarkup", accessible == 1);
    many->Let("Markup", Markup(page));
    many->Let("AllowSorting", true);
    many->Let("AllowPaging", true);
    many->Let("PageSize", 20);
    Dispatch manyHeaders = many->Get("ColumnHeaders");
    manyHeaders.Call("Add", Omit, "name", "Name", 230, lvwLeft, "document16.gif");
    manyHeaders.Call("Add", Omit, "size", "Size (KB)", 90, lvwRight);
    manyHeaders.Call("Add", Omit, "type", "Type", 170, lvwLeft);
    manyHeaders.Call("Add", Omit, "modified", "Modified", 130, lvwLeft, "calendar16.gif");
    Dispatch manyItems = many->Get("ListItems");
    // All 5,000 files go in although a page shows 20, because the order and the number of pages
    // depend on the whole set.
    for (const ManyFile& file : ManyFiles()) {
      Dispatch subItems = manyItems.Call("Add", Omit, Omit, file.name, Omit, file.icon + "16.gif")
                              .Get("ListSubItems");
      // These sub-items have no keys, so they must be added in the order of the size, type and
      // modified columns. The size is passed as a number, its unit being in the column header.
      subItems.Call("Add", Omit, Omit, file.sizeKb);
      subItems.Call("Add", Omit, Omit, file.type);
      subItems.Call("Add", Omit, Omit, file.modified);
    }
    // Read once the list is set up and filled, and early enough for the switch links. It stays
    // empty when the list is hidden.
    manyState = many->Get("StateQuery").Text();
  }
  // Captures by reference, so settings and manyState must be final before the first call. With the
  // grid off, link("grid", "1") repeats every setting in its usual place and turns grid=0 into
  // grid=1. manyState is joined without a separator, so it has to bring its own.
  const auto link = [&](std::string_view name, std::string_view value) {
    return "listview?" + settings.With(name, value) + manyState;
  };

  BeginPage(page, "ListView", "/listview");
  page.Write(
      "<p class=\"intro\">The files and folders of one folder. Folders link to their own list; "
      "hidden files are ghosted, files changed this month are bold.</p>\n"
      "<div class=\"switches\">");
  std::vector<Choice> views;
  for (int v = 0; v < 4; ++v) {
    views.push_back({link("view", std::to_string(v)), std::string(kViewNames[v]), v == view});
  }
  SwitchRow(page, "View", views);
  SwitchRow(page, "GridLines",
            {{link("grid", "0"), "False", grid == 0}, {link("grid", "1"), "True", grid == 1}});
  SwitchRow(page, "HideColumnHeaders",
            {{link("headers", "0"), "False", hideHeaders == 0},
             {link("headers", "1"), "True", hideHeaders == 1}});
  SwitchRow(
      page, "LabelWrap",
      {{link("wrap", "0"), "False", labelWrap == 0}, {link("wrap", "1"), "True", labelWrap == 1}});
  SwitchRow(page, "Picture",
            {{link("picture", "0"), "(none)", picture == 0},
             {link("picture", "1"), "background.gif", picture == 1}});
  // "Hidden" is a link only while the list is shown, and there With replaces many=1 by many=0.
  // "Shown" is a link only while it is hidden, when settings has no many entry, so appending one
  // cannot repeat the name.
  SwitchRow(page, "5,000 files",
            {{link("many", "0"), "Hidden", showMany == 0},
             {"listview?" + settings.Query() + "&many=1", "Shown", showMany == 1}});
  AccessibleSwitch(page, [&link](std::string_view value) { return link("a11y", value); });
  MarkupSwitch(page, [&link](std::string_view value) { return link("markup", value); });
  page.Write("</div>\n");
  Breadcrumbs(page, path, settings);

  Dispatch list = page.Create("HXLIST.ASPListView");
  list.Let("EncodeTexts", true);
  list.Let("ImagePath", "images");
  list.Let("View", view);
  list.Let("Width", 620);
  list.Let("Height", 160);
  list.Let("LabelWrap", labelWrap == 1);
  list.Let("Class", "lv");
  list.Let("GridLines", grid == 1);
  list.Let("HideColumnHeaders", hideHeaders == 1);
  list.Let("AccessibleMarkup", accessible == 1);
  list.Let("Markup", Markup(page));
  // The list gets either the picture or the white background colour, not both.
  if (picture == 1) {
    list.Let("Picture", "background.gif");
  } else {
    list.Let("BackColor", "#FFFFFF");
  }
  AddColumns(list.Get("ColumnHeaders"));
  Dispatch items = list.Get("ListItems");
  for (const auto& entry : folder.children) AddItem(items, entry, settings);

  page.Write("<div class=\"panel list\" id=\"list\">");
  list.Call("Show");
  page.Write("</div>\n<p class=\"note\">");
  // Counts the items added to the list, which are the folder's direct children.
  page.WriteText(std::to_string(items.Get("Count").Int()));
  page.Write(" items in ");
  page.WriteText(folder.name);
  page.Write(".</p>\n");

  if (many) {
    page.Write(
        "<h2 id=\"sorting\">Sorting and paging</h2>\n<p class=\"intro\">A generated folder of "
        "5,000 files. Click a column header to sort by it, and again to reverse the order; the "
        "pager moves through the pages. The order and the page travel in the links: no session, "
        "no script.</p>\n<div class=\"panel list\" id=\"many\">");
    // Hands the list the page's own settings before Show writes its links, many=1 among them; a
    // link without it would lead to a page where this list is hidden.
    many->Let("QueryString", settings.Query());
    many->Call("Show");
    const std::int32_t pageSize = many->Get("PageSize").Int();
    page.Write("</div>\n<p class=\"note\">Page ");
    page.WriteText(std::to_string(many->Get("CurrentPage").Int()));
    page.Write(" of ");
    // Integer division rounded up: 5,000 items at 20 a page give 5019 / 20 = 250, and one more
    // item would give 251. The page size is read back from the list, so this line follows a change
    // to the value set above.
    page.WriteText(
        std::to_string((many->Get("ListItems").Get("Count").Int() + pageSize - 1) / pageSize));
    page.Write(".</p>\n");
  }
  EndPage(page);
}

}  // namespace hx::host::demo
