/*
 * Builds one fixed tree of nodes in memory and answers questions about it by key. The constructor
 * runs the four builders, which put each node through Add into one flat vector, where parents and
 * children refer to each other by index. A side map leads from a folded key to that index, and a
 * separate list holds the roots. Queries go from key to index to node and return copies, so
 * callers can't alter the tree. Nothing is added after construction, which keeps the indices and
 * the pointers from Find valid.
 */
#include "demo_tree.h"

#include <utility>

#include "hx/class_builder.h"
#include "hx/keys.h"

namespace hx::host::demo {

// The order of these calls is the order of the roots. All four builders share one key map, so a
// key used in one must not appear in another.
DemoTree::DemoTree() {
  AddComputer();
  AddNetwork();
  AddFavourites();
  AddHelp();
}

std::vector<TreeNode> DemoTree::Roots() const {
  return NodesAt(roots_);
}

// An unknown key gives the same empty list as a leaf.
std::vector<TreeNode> DemoTree::Children(std::string_view key) const {
  const Held* held = Find(key);
  return held ? NodesAt(held->children) : std::vector<TreeNode>{};
}

// Gives nothing both for an unknown key and for a root. The kNoParent test has to come before the
// indexing, because that value lies far outside the vector.
std::optional<TreeNode> DemoTree::Parent(std::string_view key) const {
  const Held* held = Find(key);
  if (!held || held->parent == kNoParent) return std::nullopt;
  return held_[held->parent].node;
}

bool DemoTree::HasChildren(std::string_view key) const {
  const Held* held = Find(key);
  return held && !held->children.empty();
}

const ClassInfo& DemoTree::Describe() const {
  static const ClassInfo info =
      ClassBuilder<DemoTree>("DemoTree", "{3B7E1C52-9A40-4D8F-B26E-5F1A0C7D8E91}",
                             "{3B7E1C52-9A40-4D8F-B26E-5F1A0C7D8E92}")
          .Build();
  return info;
}

// Folds the key just as Add does when storing it, which is what makes lookups ignore letter case.
// The pointer goes into held_, so it would dangle if a node were added later.
const DemoTree::Held* DemoTree::Find(std::string_view key) const {
  const auto found = byKey_.find(FoldKey(key));
  return found == byKey_.end() ? nullptr : &held_[found->second];
}

std::vector<TreeNode> DemoTree::NodesAt(const std::vector<std::size_t>& at) const {
  std::vector<TreeNode> nodes;
  nodes.reserve(at.size());
  for (const std::size_t i : at) nodes.push_back(held_[i].node);
  return nodes;
}

// Adds a node under the parent (kNoParent for a root) and gives its place.
std::size_t DemoTree::Add(TreeNode node, std::size_t parent) {
  // The index is taken before the push, so it is the place the new node will get.
  const std::size_t at = held_.size();
  // Must run before the node is moved from below, since it reads the key. emplace keeps the first
  // of two keys that fold alike: a later one would still be listed under its parent, but looking
  // it up would find the first.
  byKey_.emplace(FoldKey(node.key), at);
  // The push comes before the parent's child list is reached, as growing the vector can move every
  // element.
  held_.push_back({std::move(node), parent, {}});
  (parent == kNoParent ? roots_ : held_[parent].children).push_back(at);
  return at;
}

// A file-system entry and everything below it.
void DemoTree::AddEntry(const Entry& entry, std::size_t parent) {
  TreeNode node{.key = entry.key, .text = entry.name, .image = entry.icon + "16.gif"};
  if (entry.IsFolder()) {
    // Drives and the computer count as folders too, but only a plain folder changes its picture
    // when open.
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
  // Passing the index on, not a reference, matters here: the recursion grows held_ and may move
  // the parent.
  for (const Entry& child : entry.children) AddEntry(child, at);
}

void DemoTree::AddComputer() {
  const Entry& computer = Computer();
  // The root is written out by hand instead of going through AddEntry, to be bold and have its own
  // tip; its drives then take the common path.
  const std::size_t root = Add({.key = computer.key,
                                .text = computer.name,
                                .image = "computer16.gif",
                                .url = "listview?folder=computer",
                                .toolTipText = "Everything on this machine",
                                .bold = true},
                               kNoParent);
  for (const Entry& drive : computer.children) AddEntry(drive, root);
}

// With a null image the picture follows the first letter of the name, not its extension:
// floor-plan.png gets the picture, price-list.csv the sheet and visitors.txt the document. This
// fits just the names passed below, so a new name starting with f or p needs a check.
void DemoTree::AddFiles(std::size_t parent, const std::string& prefix,
                        std::initializer_list<const char*> names, const char* image,
                        const char* tip) {
  for (const std::string name : names) {
    const char* picture = image            ? image
                          : name[0] == 'f' ? "picture16.gif"
                          : name[0] == 'p' ? "sheet16.gif"
                                           : "document16.gif";
    Add({.key = prefix + name, .text = name, .image = picture, .toolTipText = tip}, parent);
  }
}

void DemoTree::AddNetwork() {
  const std::size_t net = Add({.key = "net", .text = "Network", .image = "globe16.gif"}, kNoParent);
  const std::size_t files =
      Add({.key = "net-files", .text = "File server", .image = "drive16.gif"}, net);
  // The place in the tree comes from the index passed as parent, not from the key: net-public sits
  // under net-files though its key doesn't say so.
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

void DemoTree::AddFavourites() {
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
       "listview?folder=d-projects-apollo&view=3", "", "The Apollo project as a table", "#1F3F66"},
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

void DemoTree::AddHelp() {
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

// The static local is built once, on the first call, even when several threads arrive together.
// Copying the returned pointer shares the tree and doesn't duplicate it.
const std::shared_ptr<DemoTree>& SharedDemoTree() {
  static const auto tree = std::make_shared<DemoTree>();
  return tree;
}

}  // namespace hx::host::demo
