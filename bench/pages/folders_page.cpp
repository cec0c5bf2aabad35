// The Folders demo: a tree of 1,000,000 generated folders, of which each request adds only the
// roots, the branches it opens or selects and their children (the others drawn Expandable),
// beside a sorted, paged list of the selected folder's entries and a calendar of their
// modification dates. One page state joins the three: the links of each keep the others' state
// and the page's settings.

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "demo_pages.h"
#include "folder_tree.h"
#include "hx/class_builder.h"
#include "hx/escape.h"
#include "hx/tree_source.h"
#include "layout.h"

namespace hx::host::demo {
namespace {

constexpr int lvwLeft = 0;
constexpr int lvwRight = 1;
constexpr int lvwReport = 3;

constexpr std::array<std::string_view, 8> kStyleNames{"0", "1", "2", "3", "4", "5", "6", "7"};

// The hierarchy as the tree asks it, one folder at a time: keys are paths, found ignoring
// letter case.
class FolderTree final : public Object, public TreeSource {
 public:
  explicit FolderTree(const GeneratedFolders& folders) : folders_(folders) {}

  std::vector<TreeNode> Roots() const override { return NodesIn(""); }
  std::vector<TreeNode> Children(std::string_view key) const override {
    const GeneratedFolders::Folder* folder = Find(key);
    return folder ? NodesIn(folder->path) : std::vector<TreeNode>{};
  }
  std::optional<TreeNode> Parent(std::string_view key) const override {
    const GeneratedFolders::Folder* folder = Find(key);
    const std::size_t slash = folder ? folder->path.rfind('/') : std::string::npos;
    if (slash == std::string::npos) return std::nullopt;
    return NodeOf(*folders_.Find(folder->path.substr(0, slash)));
  }
  bool HasChildren(std::string_view key) const override {
    const GeneratedFolders::Folder* folder = Find(key);
    return folder && folder->below > 0;
  }

  const ClassInfo& Describe() const override {
    static const ClassInfo info =
        ClassBuilder<FolderTree>("FolderTree", "{8C2D6A41-7F0B-4E9A-B35C-1D2E3F405162}",
                                 "{8C2D6A41-7F0B-4E9A-B35C-1D2E3F405163}")
            .Build();
    return info;
  }

 private:
  // The folder a key names in any letter case: its own path is known once the tree has been
  // told of the folder; another case walks down from the roots.
  const GeneratedFolders::Folder* Find(std::string_view key) const {
    const std::string text(key);
    if (const GeneratedFolders::Folder* folder = folders_.Find(text)) return folder;
    const std::vector<std::string> chain = folders_.PathTo(text);
    return chain.empty() ? nullptr : folders_.Find(chain.back());
  }
  static TreeNode NodeOf(const GeneratedFolders::Folder& folder) {
    return {.key = folder.path,
            .text = folder.name,
            .image = "folder16.gif",
            .expandedImage = "folderopen16.gif"};
  }
  std::vector<TreeNode> NodesIn(const std::string& path) const {
    std::vector<TreeNode> nodes;
    for (const GeneratedFolders::Folder& child : folders_.Children(path)) {
      nodes.push_back(NodeOf(child));
    }
    return nodes;
  }

  const GeneratedFolders& folders_;
};

// A link to another folder keeps the open branches and the list's order, but leaves out the
// list's page, which belongs to the folder shown now: the next folder's list starts at page 1.
std::string FolderLink(const Dispatch& tree, const std::string& path) {
  return tree.Call("LinkFor", path, "LVPage").Text();
}

// The names of the entries changed on each day, and the days in the order first met.
struct Changes {
  std::map<std::string, std::vector<std::string>> names;
  std::vector<std::string> days;

  void Add(const std::string& date, const std::string& name) {
    auto [at, added] = names.try_emplace(date);
    if (added) days.push_back(date);
    at->second.push_back(name);
  }
};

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
  settings.Set("markup", std::string(MarkupName(page)));

  BeginPage(page, "Folders", "/folders");
  page.Write(
      "<p class=\"intro\">A million folders, generated and never stored. Each request adds to "
      "the tree only the open branches and the children of their folders; a folder whose "
      "children were left out still gets its plus box. A column header sorts the list and the "
      "pager pages it; the calendar marks the days its entries changed. Every link keeps the "
      "open folders, the list's order and page and the calendar's month; a folder link opens "
      "its list at page 1.</p>\n"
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
  MarkupSwitch(page, [&settings](std::string_view value) {
    return "folders?" + settings.With("markup", value);
  });
  page.Write("</div>\n");

  // The three controls join one page state, which also carries the page's switches.
  Dispatch tree = page.Create("HXTREE.ASPTreeView");
  Dispatch list = page.Create("HXLIST.ASPListView");
  Dispatch calendar = page.Create("HXMONT.ASPMonthView");
  Dispatch state = page.PageState();
  state.Call("Add", tree);
  state.Call("Add", list);
  state.Call("Add", calendar);
  for (const char* name : {"style", "single", "scroll", "a11y", "markup"}) state.Call("Keep", name);

  tree.Let("EncodeTexts", true);
  tree.Let("ImagePath", "images");
  tree.Let("Style", style);
  tree.Let("SingleSelect", singleSelect == 1);
  tree.Let("AutoScrolling", autoScrolling == 1);
  tree.Let("AccessibleMarkup", accessible == 1);
  tree.Let("Markup", Markup(page));

  // The tree asks the hierarchy for what the request shows; the first root's children go in
  // too: it is selected when nothing else is, and its list needs them.
  const GeneratedFolders folders;
  Dispatch nodes = tree.Get("Nodes");
  tree.Call("Populate", std::make_shared<FolderTree>(folders), folders.Children("").front().path);

  // The tree's request pass, ahead of its render: the folder it selects is the one the list and
  // the calendar show.
  tree.Call("ReadState");
  const GeneratedFolders::Folder selected =
      *folders.Find(tree.Get("SelectedItem").Get("Key").Text());

  list.Let("EncodeTexts", true);
  list.Let("ImagePath", "images");
  list.Let("View", lvwReport);
  list.Let("Width", 330);
  list.Let("Class", "lv");
  list.Let("BackColor", "#FFFFFF");
  list.Let("AccessibleMarkup", accessible == 1);
  list.Let("Markup", Markup(page));
  list.Let("AllowSorting", true);
  list.Let("AllowPaging", true);
  list.Let("PageSize", 20);
  Dispatch headers = list.Get("ColumnHeaders");
  headers.Call("Add", Omit, "name", "Name", 150, lvwLeft, "document16.gif");
  headers.Call("Add", Omit, "size", "Size (KB)", 80, lvwRight);
  headers.Call("Add", Omit, "modified", "Modified", 100, lvwLeft, "calendar16.gif");
  Dispatch items = list.Get("ListItems");
  std::vector<std::pair<Dispatch, std::string>> folderItems;  // linked once every item is in
  Changes changes;
  int position = 0;
  for (const GeneratedFolders::Folder& child : folders.Children(selected.path)) {
    Dispatch item = items.Call(
        "Add", Omit, "e" + std::to_string(++position), child.name, "folder32.gif", "folder16.gif",
        Omit, Omit, "Open " + child.name + ", " + std::to_string(child.below) + " folders below");
    Dispatch subItems = item.Get("ListSubItems");
    const std::string modified = GeneratedFolders::Modified(child.path);
    subItems.Call("Add", Omit, "size", "");
    subItems.Call("Add", Omit, "modified", modified);
    folderItems.emplace_back(item, child.path);
    changes.Add(modified, child.name);
  }
  for (const GeneratedFolders::File& file : folders.Files(selected.path)) {
    Dispatch item = items.Call("Add", Omit, "e" + std::to_string(++position), file.name,
                               "document32.gif", "document16.gif");
    Dispatch subItems = item.Get("ListSubItems");
    subItems.Call("Add", Omit, "size", std::to_string(file.sizeKb));
    subItems.Call("Add", Omit, "modified", file.modified);
    changes.Add(file.modified, file.name);
  }
  for (const auto& [item, path] : folderItems) item.Let("URL", FolderLink(tree, path));

  // The calendar opens at the month of the latest change (until a link names a month) and marks
  // every day with a change, its names as the day's tool tip.
  calendar.Let("EncodeTexts", true);
  calendar.Let("Class", "mv");
  calendar.Let("Height", 180);
  calendar.Let("AccessibleMarkup", accessible == 1);
  calendar.Let("Markup", Markup(page));
  std::string latest = changes.days.front();
  Dispatch days = calendar.Get("Days");
  for (const std::string& date : changes.days) {
    latest = std::max(latest, date);
    Dispatch day = days.Call("Add", date);
    day.Let("Marked", true);
    day.Let("Class", "changed");
    std::string tip = "Changed:";
    const char* separator = " ";
    for (const std::string& name : changes.names[date]) {
      tip.append(separator).append(name);
      separator = ", ";
    }
    day.Let("ToolTipText", tip);
  }
  calendar.Let("VisibleMonth", latest);

  page.Write("<div class=\"demo\"><div class=\"panel tree\" id=\"tree\">");
  tree.Call("Show");
  page.Write("</div>\n<aside class=\"panel\">");
  Breadcrumbs(page, tree, folders, selected.path);
  page.Write("<div class=\"list\" id=\"list\">");
  list.Call("Show");
  const std::int32_t pageSize = list.Get("PageSize").Int();
  page.Write("</div>\n<p class=\"note\" id=\"page\">Page ");
  page.WriteText(std::to_string(list.Get("CurrentPage").Int()));
  page.Write(" of ");
  page.WriteText(std::to_string((items.Get("Count").Int() + pageSize - 1) / pageSize));
  page.Write(".</p>\n<div class=\"calendar\" id=\"calendar\">");
  calendar.Call("Show");
  page.Write("</div>\n<p class=\"note\">");
  page.WriteText(std::to_string(nodes.Get("Count").Int()));
  page.Write(" of 1,000,000 folders added for this request. State query: <code id=\"state\">");
  page.WriteText(tree.Get("StateQuery").Text());
  page.Write("</code></p></aside></div>\n");
  EndPage(page);
}

}  // namespace hx::host::demo
