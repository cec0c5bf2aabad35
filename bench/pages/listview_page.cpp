// The ListView demo: one folder of the demo computer in any of the four views, with column
// widths, alignments and icons, sub-items, ghosted (hidden) and bold (recent) items, grid lines,
// hidden headers, label wrapping and a background picture. Folders link to their own list.

#include <array>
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

std::string SizeText(const Entry& entry) {
  if (entry.IsFolder()) return std::to_string(entry.children.size()) + " items";
  return std::to_string(entry.sizeKb) + " KB";
}

void AddColumns(const Dispatch& headers) {
  // Index, Key, Text, Width, Alignment, Icon.
  headers.Call("Add", Omit, "name", "Name", 210, lvwLeft, "document16.gif");
  headers.Call("Add", Omit, "size", "Size", 90, lvwRight);
  headers.Call("Add", Omit, "type", "Type", 170, lvwCenter);
  headers.Call("Add", Omit, "modified", "Modified", 130, lvwLeft, "calendar16.gif");
}

void AddItem(const Dispatch& items, const Entry& entry, const Settings& settings) {
  // Index, Key, Text, Icon, SmallIcon, URL, Target, ToolTipText.
  const std::string url = entry.IsFolder() ? "listview?" + settings.With("folder", entry.key) : "";
  Dispatch item =
      items.Call("Add", Omit, entry.key, entry.name, entry.icon + "32.gif", entry.icon + "16.gif",
                 url, Omit, entry.type + (entry.IsFolder() ? "" : ", " + SizeText(entry)));
  if (entry.hidden) item.Let("Ghosted", true);
  if (entry.recent) item.Let("Bold", true);
  if (entry.icon == "archive") item.Let("ForeColor", "#8B5A2B");

  // Index, Key, Text, ReportIcon, ToolTipText.
  Dispatch subItems = item.Get("ListSubItems");
  subItems.Call("Add", Omit, "size", SizeText(entry));
  subItems.Call("Add", Omit, "type", entry.type, entry.icon + "16.gif");
  Dispatch modified = subItems.Call("Add", Omit, "modified", entry.modified, Omit,
                                    entry.recent ? "Changed this month" : "");
  if (entry.recent) modified.Let("ForeColor", "#C0392B");
}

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

void ListViewPage(Page& page) {
  std::string folderKey = page.Query("folder");
  if (!FindFolder(folderKey)) folderKey = std::string(kDefaultFolder);
  const std::vector<const Entry*> path = PathTo(folderKey);
  const Entry& folder = *path.back();
  const int view = QueryNumber(page, "view", 0, 3, 3);
  const int grid = QueryNumber(page, "grid", 0, 1, 0);
  const int hideHeaders = QueryNumber(page, "headers", 0, 1, 0);
  const int picture = QueryNumber(page, "picture", 0, 1, 0);
  const int labelWrap = QueryNumber(page, "wrap", 0, 1, 1);
  const int accessible = Accessible(page);

  Settings settings;
  settings.Set("folder", folderKey);
  settings.Set("view", std::to_string(view));
  settings.Set("grid", std::to_string(grid));
  settings.Set("headers", std::to_string(hideHeaders));
  settings.Set("picture", std::to_string(picture));
  settings.Set("wrap", std::to_string(labelWrap));
  settings.Set("a11y", std::to_string(accessible));

  BeginPage(page, "ListView", "/listview");
  page.Write(
      "<p class=\"intro\">The files and folders of one folder. Folders link to their own list; "
      "hidden files are ghosted, files changed this month are bold.</p>\n"
      "<div class=\"switches\">");
  std::vector<Choice> views;
  for (int v = 0; v < 4; ++v) {
    views.push_back({"listview?" + settings.With("view", std::to_string(v)),
                     std::string(kViewNames[v]), v == view});
  }
  SwitchRow(page, "View", views);
  SwitchRow(page, "GridLines",
            {{"listview?" + settings.With("grid", "0"), "False", grid == 0},
             {"listview?" + settings.With("grid", "1"), "True", grid == 1}});
  SwitchRow(page, "HideColumnHeaders",
            {{"listview?" + settings.With("headers", "0"), "False", hideHeaders == 0},
             {"listview?" + settings.With("headers", "1"), "True", hideHeaders == 1}});
  SwitchRow(page, "LabelWrap",
            {{"listview?" + settings.With("wrap", "0"), "False", labelWrap == 0},
             {"listview?" + settings.With("wrap", "1"), "True", labelWrap == 1}});
  SwitchRow(page, "Picture",
            {{"listview?" + settings.With("picture", "0"), "(none)", picture == 0},
             {"listview?" + settings.With("picture", "1"), "background.gif", picture == 1}});
  AccessibleSwitch(page, [&settings](std::string_view value) {
    return "listview?" + settings.With("a11y", value);
  });
  page.Write("</div>\n");
  Breadcrumbs(page, path, settings);

  Dispatch list = page.Create("HXLIST.ASPListView");
  list.Let("ImagePath", "images");
  list.Let("View", view);
  list.Let("Width", 620);
  list.Let("Height", 160);
  list.Let("LabelWrap", labelWrap == 1);
  list.Let("Class", "lv");
  list.Let("GridLines", grid == 1);
  list.Let("HideColumnHeaders", hideHeaders == 1);
  list.Let("AccessibleMarkup", accessible == 1);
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
  page.WriteText(std::to_string(items.Get("Count").Int()));
  page.Write(" items in ");
  page.WriteText(folder.name);
  page.Write(".</p>\n");
  EndPage(page);
}

}  // namespace hx::host::demo
