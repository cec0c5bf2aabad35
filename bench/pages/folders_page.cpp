// The Folders demo: a tree of 1,000,000 generated folders, of which each request adds only the
// roots, the branches it opens or selects and their children (the others drawn Expandable),
// beside a sorted, paged list of the selected folder's entries; the links of each keep the
// other's state.

#include <array>
#include <string>
#include <unordered_set>
#include <utility>

#include "demo_pages.h"
#include "folder_tree.h"
#include "hx/escape.h"
#include "layout.h"
#include "lazy_tree.h"

namespace hx::host::demo {
namespace {

constexpr int tvwChild = 4;
constexpr int lvwLeft = 0;
constexpr int lvwRight = 1;
constexpr int lvwReport = 3;

constexpr std::array<std::string_view, 8> kStyleNames{"0", "1", "2", "3", "4", "5", "6", "7"};

// A link to another folder keeps the open branches and the list's order (the tree's LinkFor
// carries them both) but not the list's page, which belongs to the folder shown now: the next
// folder's list starts at page 1.
std::string FolderLink(const Dispatch& tree, const std::string& path) {
  std::string link = tree.Call("LinkFor", path).Text();
  const std::size_t from = link.find("&LVPage=");
  if (from != std::string::npos) link.erase(from, link.find('&', from + 1) - from);
  return link;
}

void Breadcrumbs(Page& page, const Dispatch& tree, const GeneratedFolders& folders,
                 const std::string& selected) {
  page.Write("<p class=\"crumbs\" id=\"crumbs\">");
  const std::vector<std::string> chain = folders.PathTo(selected);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) page.Write(" &rsaquo; ");
    const std::string& name = folders.Find(chain[i])->name;
    if (i + 1 == chain.size()) {
      page.Write("<b>");
      page.WriteText(name);
      page.Write("</b>");
    } else {
      page.Write("<a href=\"");
      page.WriteText(FolderLink(tree, chain[i]));
      page.Write("\">");
      page.WriteText(name);
      page.Write("</a>");
    }
  }
  page.Write("</p>\n");
}

}  // namespace

void FoldersPage(Page& page) {
  const int style = QueryNumber(page, "style", 0, 7, 7);
  const int singleSelect = QueryNumber(page, "single", 0, 1, 0);
  const int autoScrolling = QueryNumber(page, "scroll", 0, 1, 0);
  const int accessible = Accessible(page);
  Settings settings;
  settings.Set("style", std::to_string(style));
  settings.Set("single", std::to_string(singleSelect));
  settings.Set("scroll", std::to_string(autoScrolling));
  settings.Set("a11y", std::to_string(accessible));

  BeginPage(page, "Folders", "/folders");
  page.Write(
      "<p class=\"intro\">A million folders, generated and never stored. Each request adds to "
      "the tree only the open branches and the children of their folders; a folder whose "
      "children were left out still gets its plus box. A column header sorts the list and the "
      "pager pages it; the tree's toggles and the list's links keep the open folders and the "
      "list's order and page, and a folder link opens its list at page 1.</p>\n"
      "<div class=\"switches\">");
  std::vector<Choice> styles;
  for (int s = 0; s < 8; ++s) {
    styles.push_back({"folders?" + settings.With("style", std::to_string(s)),
                      std::string(kStyleNames[s]), s == style});
  }
  SwitchRow(page, "Style", styles);
  SwitchRow(page, "SingleSelect",
            {{"folders?" + settings.With("single", "0"), "False", singleSelect == 0},
             {"folders?" + settings.With("single", "1"), "True", singleSelect == 1}});
  SwitchRow(page, "AutoScrolling",
            {{"folders?" + settings.With("scroll", "0"), "False", autoScrolling == 0},
             {"folders?" + settings.With("scroll", "1"), "True", autoScrolling == 1}});
  AccessibleSwitch(page, [&settings](std::string_view value) {
    return "folders?" + settings.With("a11y", value);
  });
  page.Write("</div>\n");

  Dispatch tree = page.Create("HXTREE.ASPTreeView");
  tree.Let("ImagePath", "images");
  tree.Let("Style", style);
  tree.Let("SingleSelect", singleSelect == 1);
  tree.Let("AutoScrolling", autoScrolling == 1);
  tree.Let("QueryString", settings.Query());
  tree.Let("AccessibleMarkup", accessible == 1);

  // The requested keys, and the first root: selected when nothing else is, its list needs its
  // children in the tree.
  const GeneratedFolders folders;
  std::vector<std::string> open;
  Dispatch keys = tree.Get("RequestedKeys");
  const int count = keys.Get("Count").Int();
  for (int i = 1; i <= count; ++i) open.push_back(keys.Get("Item", i).Text());
  open.push_back(folders.Children("").front().path);

  Dispatch nodes = tree.Get("Nodes");
  AddOpenBranches(folders, open,
                  [&](const std::string& parent, const std::string& key, bool expandable) {
                    const std::string& name = folders.Find(key)->name;
                    Dispatch node = parent.empty() ? nodes.Call("Add", Omit, Omit, key, name,
                                                                "folder16.gif", "folderopen16.gif")
                                                   : nodes.Call("Add", parent, tvwChild, key, name,
                                                                "folder16.gif", "folderopen16.gif");
                    if (expandable) node.Let("Expandable", true);
                  });

  // The folder the tree will select: the one sNode names as it is (the tree compares sNode with
  // the keys exactly), else the first root. The list shows it, and is built before the tree is
  // shown.
  const GeneratedFolders::Folder* clicked = folders.Find(page.Query("sNode"));
  const GeneratedFolders::Folder selected = clicked ? *clicked : folders.Children("").front();

  Dispatch list = page.Create("HXLIST.ASPListView");
  list.Let("ImagePath", "images");
  list.Let("View", lvwReport);
  list.Let("Width", 330);
  list.Let("Class", "lv");
  list.Let("BackColor", "#FFFFFF");
  list.Let("AccessibleMarkup", accessible == 1);
  list.Let("AllowSorting", true);
  list.Let("AllowPaging", true);
  list.Let("PageSize", 20);
  Dispatch headers = list.Get("ColumnHeaders");
  headers.Call("Add", Omit, "name", "Name", 150, lvwLeft, "document16.gif");
  headers.Call("Add", Omit, "size", "Size (KB)", 80, lvwRight);
  headers.Call("Add", Omit, "modified", "Modified", 100, lvwLeft, "calendar16.gif");
  Dispatch items = list.Get("ListItems");
  std::vector<std::pair<Dispatch, std::string>> folderItems;  // linked once the tree is shown
  int position = 0;
  for (const GeneratedFolders::Folder& child : folders.Children(selected.path)) {
    Dispatch item = items.Call(
        "Add", Omit, "e" + std::to_string(++position), child.name, "folder32.gif", "folder16.gif",
        Omit, Omit, "Open " + child.name + ", " + std::to_string(child.below) + " folders below");
    Dispatch subItems = item.Get("ListSubItems");
    subItems.Call("Add", Omit, "size", "");
    subItems.Call("Add", Omit, "modified", GeneratedFolders::Modified(child.path));
    folderItems.emplace_back(item, child.path);
  }
  for (const GeneratedFolders::File& file : folders.Files(selected.path)) {
    Dispatch item = items.Call("Add", Omit, "e" + std::to_string(++position), file.name,
                               "document32.gif", "document16.gif");
    Dispatch subItems = item.Get("ListSubItems");
    subItems.Call("Add", Omit, "size", std::to_string(file.sizeKb));
    subItems.Call("Add", Omit, "modified", file.modified);
  }

  // Each control keeps its state in its own links and carries the other's, in this order: the
  // tree writes its links in Show, so it needs the list's state first (and the list its items,
  // which decide the page count); the tree's state exists only after its Show; the list writes
  // its links in its own Show. The list's links also select the selected folder again, as
  // StateQuery alone (the open branches) would select the first root.
  tree.Let("QueryString", settings.Query() + list.Get("StateQuery").Text());
  page.Write("<div class=\"demo\"><div class=\"panel tree\" id=\"tree\">");
  tree.Call("Show");
  Dispatch shown = tree.Get("SelectedItem");
  const bool shownOpen = shown.Get("Expanded").Bool() && shown.Get("Children").Int() > 0;
  list.Let("QueryString", tree.Get("StateQuery").Text() +
                              "&sNode=" + PercentEncodeComponent(shown.Get("Key").Text()) +
                              (shownOpen ? "&Exp=Y" : "&Exp=N"));
  for (const auto& [item, path] : folderItems) item.Let("URL", FolderLink(tree, path));

  page.Write("</div>\n<aside class=\"panel\">");
  Breadcrumbs(page, tree, folders, selected.path);
  page.Write("<div class=\"list\" id=\"list\">");
  list.Call("Show");  // the list drops its own parameters from its QueryString
  const std::int32_t pageSize = list.Get("PageSize").Int();
  page.Write("</div>\n<p class=\"note\" id=\"page\">Page ");
  page.WriteText(std::to_string(list.Get("CurrentPage").Int()));
  page.Write(" of ");
  page.WriteText(std::to_string((items.Get("Count").Int() + pageSize - 1) / pageSize));
  page.Write(".</p>\n<p class=\"note\">");
  page.WriteText(std::to_string(nodes.Get("Count").Int()));
  page.Write(" of 1,000,000 folders added for this request. State query: <code id=\"state\">");
  page.WriteText(tree.Get("StateQuery").Text());
  page.Write("</code></p></aside></div>\n");
  EndPage(page);
}

}  // namespace hx::host::demo
