// The fragment pages written as a C++ page would be written for speed: whatever does not depend
// on the request (the tree's nodes, the list's texts and links, the query strings) is made once,
// and each request sets the controls' properties and adds what it shows.

#include "fragment_pages.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "demo_data.h"
#include "hx/class_builder.h"
#include "hx/keys.h"
#include "hx/tree_source.h"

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

// The demo's tree as the data module builds it (site/_demo_data.lua), held once and answered
// for one node at a time; keys are found ignoring letter case, as the tree's Nodes compare them.
class DemoTree final : public Object, public TreeSource {
 public:
  DemoTree() {
    AddComputer();
    AddNetwork();
    AddFavourites();
    AddHelp();
  }

  std::vector<TreeNode> Roots() const override { return NodesAt(roots_); }
  std::vector<TreeNode> Children(std::string_view key) const override {
    const Held* held = Find(key);
    return held ? NodesAt(held->children) : std::vector<TreeNode>{};
  }
  std::optional<TreeNode> Parent(std::string_view key) const override {
    const Held* held = Find(key);
    if (!held || held->parent == kNoParent) return std::nullopt;
    return held_[held->parent].node;
  }
  bool HasChildren(std::string_view key) const override {
    const Held* held = Find(key);
    return held && !held->children.empty();
  }

  const ClassInfo& Describe() const override {
    static const ClassInfo info =
        ClassBuilder<DemoTree>("DemoTree", "{3B7E1C52-9A40-4D8F-B26E-5F1A0C7D8E91}",
                               "{3B7E1C52-9A40-4D8F-B26E-5F1A0C7D8E92}")
            .Build();
    return info;
  }

 private:
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
  struct Held {
    TreeNode node;
    std::size_t parent = kNoParent;
    std::vector<std::size_t> children;
  };

  const Held* Find(std::string_view key) const {
    const auto found = byKey_.find(FoldKey(key));
    return found == byKey_.end() ? nullptr : &held_[found->second];
  }
  std::vector<TreeNode> NodesAt(const std::vector<std::size_t>& at) const {
    std::vector<TreeNode> nodes;
    nodes.reserve(at.size());
    for (const std::size_t i : at) nodes.push_back(held_[i].node);
    return nodes;
  }

  // Adds a node under the parent (kNoParent for a root) and gives its place.
  std::size_t Add(TreeNode node, std::size_t parent) {
    const std::size_t at = held_.size();
    byKey_.emplace(FoldKey(node.key), at);
    held_.push_back({std::move(node), parent, {}});
    (parent == kNoParent ? roots_ : held_[parent].children).push_back(at);
    return at;
  }

  // A file-system entry and everything below it.
  void AddEntry(const Entry& entry, std::size_t parent) {
    TreeNode node{.key = entry.key, .text = entry.name, .image = entry.icon + "16.gif"};
    if (entry.IsFolder()) {
      if (entry.icon == "folder") node.expandedImage = "folderopen16.gif";
      node.url = "listview?folder=" + entry.key;
      node.toolTipText = "Show " + entry.name + " as a list";
    } else {
      node.toolTipText =
          entry.type + ", " + std::to_string(entry.sizeKb) + " KB, changed " + entry.modified;
    }
    node.bold = entry.recent;
    if (entry.hidden) node.foreColor = "#6E6E6E";
    const std::size_t at = Add(std::move(node), parent);
    for (const Entry& child : entry.children) AddEntry(child, at);
  }

  void AddComputer() {
    const Entry& computer = demo::Computer();
    const std::size_t root = Add({.key = computer.key,
                                  .text = computer.name,
                                  .image = "computer16.gif",
                                  .url = "listview?folder=computer",
                                  .toolTipText = "Everything on this machine",
                                  .bold = true},
                                 kNoParent);
    for (const Entry& drive : computer.children) AddEntry(drive, root);
  }

  void AddFiles(std::size_t parent, const std::string& prefix,
                std::initializer_list<const char*> names, const char* image, const char* tip) {
    for (const std::string name : names) {
      const char* picture = image            ? image
                            : name[0] == 'f' ? "picture16.gif"
                            : name[0] == 'p' ? "sheet16.gif"
                                             : "document16.gif";
      Add({.key = prefix + name, .text = name, .image = picture, .toolTipText = tip}, parent);
    }
  }

  void AddNetwork() {
    const std::size_t net =
        Add({.key = "net", .text = "Network", .image = "globe16.gif"}, kNoParent);
    const std::size_t files =
        Add({.key = "net-files", .text = "File server", .image = "drive16.gif"}, net);
    const std::size_t pub = Add({.key = "net-public",
                                 .text = "public",
                                 .image = "folder16.gif",
                                 .expandedImage = "folderopen16.gif"},
                                files);
    AddFiles(pub, "net-public-", {"price-list.csv", "floor-plan.png", "visitors.txt"}, nullptr,
             "On the file server, readable by everyone");
    const std::size_t backup = Add({.key = "net-backup",
                                    .text = "backup",
                                    .image = "folder16.gif",
                                    .expandedImage = "folderopen16.gif"},
                                   files);
    AddFiles(backup, "net-backup-", {"monday.zip", "tuesday.zip", "wednesday.zip"}, "archive16.gif",
             "Nightly backup");
    const std::size_t print = Add({.key = "net-print",
                                   .text = "Print server",
                                   .image = "computer16.gif",
                                   .toolTipText = "Two jobs waiting",
                                   .foreColor = "#C0392B"},
                                  net);
    Add({.key = "net-print-1", .text = "quarterly-report.doc", .image = "document16.gif"}, print);
    Add({.key = "net-print-2", .text = "poster.png", .image = "picture16.gif"}, print);
  }

  void AddFavourites() {
    struct Favourite {
      const char* key;
      const char* text;
      const char* image;
      const char* url;
      const char* target;
      const char* tip;
      const char* colour;
    };
    const Favourite favourites[] = {
        {"fav-apollo", "Apollo, report view", "folder16.gif",
         "listview?folder=d-projects-apollo&view=3", "", "The Apollo project as a table",
         "#1F3F66"},
        {"fav-pictures", "Anna's pictures as icons", "picture16.gif",
         "listview?folder=c-users-anna-pictures&view=0", "", "Large icons", "#2E6B2A"},
        {"fav-calendar", "This month", "calendar16.gif", "monthview", "_blank",
         "Opens the calendar in a new window", "#C0392B"},
        {"fav-overview", "Overview of the controls", "book16.gif", "/", "", "The start page", ""},
    };
    const std::size_t root =
        Add({.key = "fav", .text = "Favourites", .image = "star16.gif", .bold = true}, kNoParent);
    for (const Favourite& f : favourites) {
      Add({.key = f.key,
           .text = f.text,
           .image = f.image,
           .url = f.url,
           .target = f.target,
           .toolTipText = f.tip,
           .foreColor = f.colour},
          root);
    }
  }

  void AddHelp() {
    const std::size_t help = Add({.key = "help", .text = "Help", .image = "help16.gif"}, kNoParent);
    Add({.key = "help-start",
         .text = "Getting started",
         .image = "book16.gif",
         .url = "/",
         .target = "_blank",
         .toolTipText = "Opens in a new window"},
        help);
    Add({.key = "help-state",
         .text = "How the tree keeps its state",
         .image = "book16.gif",
         .toolTipText = "Every toggle link carries the open nodes in its query string: no session"},
        help);
    Add({.key = "help-mail",
         .text = "Write to support",
         .image = "mail16.gif",
         .toolTipText = "support@example.invalid",
         .foreColor = "#8E5BA8"},
        help);
  }

  std::vector<Held> held_;
  std::vector<std::size_t> roots_;
  std::unordered_map<std::string, std::size_t> byKey_;
};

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
  static const auto source = std::make_shared<DemoTree>();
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
  tree.Call("Populate", source);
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
