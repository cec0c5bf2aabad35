// A page that adds only the open branches (by hand, as the lazy builder of the demo's pages
// does, with Expandable on the folders it left closed, or through Populate from a tree source)
// writes what the page that adds the whole tree writes: for random hierarchies, random requests
// (clicks, Exp values, Node lists with stale, repeated and differently cased keys) and links
// followed from one page to the next, in every style, with SingleSelect, AutoScrolling, both
// line styles, EnsureVisible marks and nodes the page opens or selects itself; with keys that
// ignore letter case and keys compared byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "hx/frame/keys.h"
#include "hx/tree_source.h"
#include "lazy_tree.h"
#include "tree_test_support.h"

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

struct Folder {
  std::string parent;  // empty for a root
  std::string key;
  std::string text;
  std::string image;
  std::string expandedImage;
  std::string url;
  std::string toolTipText;
  bool bold = false;
  std::string foreColor;
  bool unknownChildren = false;  // a leaf whose children are not known yet
};

// Keys compared as the tree's Nodes compare them.
struct KeyHash {
  bool caseSensitive = false;
  std::size_t operator()(const std::string& key) const {
    return caseSensitive ? std::hash<std::string>()(key) : hx::frame::KeyHash(key);
  }
};
struct KeyEqual {
  bool caseSensitive = false;
  bool operator()(const std::string& a, const std::string& b) const {
    return caseSensitive ? a == b : hx::frame::KeysEqual(a, b);
  }
};

// A random hierarchy with keys unique as the tree compares them (ignoring letter case, or byte
// for byte, when siblings may be keyed "a" and "A"), some holding characters that links must
// encode. It answers Populate's four questions as a source does.
class Hierarchy : public hx::TreeSource {
 public:
  explicit Hierarchy(std::mt19937& random, bool caseSensitive = false)
      : byKey_(0, KeyHash{caseSensitive}, KeyEqual{caseSensitive}) {
    const int count = std::uniform_int_distribution<int>(1, 40)(random);
    std::uniform_int_distribution<int> chance(0, 99);
    const std::string alphabet = "aAbBcC01 &\"%";
    while (static_cast<int>(folders_.size()) < count) {
      std::string key;
      const int length = std::uniform_int_distribution<int>(1, 4)(random);
      for (int i = 0; i < length; ++i) {
        key += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      }
      if (byKey_.contains(key)) continue;
      Folder folder;
      folder.key = key;
      folder.text = "T" + std::to_string(folders_.size());
      // Later folders mostly go under an earlier one, so that branches get deep.
      if (!folders_.empty() && chance(random) < 80) {
        folder.parent =
            folders_[std::uniform_int_distribution<std::size_t>(0, folders_.size() - 1)(random)]
                .key;
      }
      if (chance(random) < 60) folder.image = "f.gif";
      if (chance(random) < 30) folder.expandedImage = "o.gif";
      if (chance(random) < 30) folder.url = "u" + std::to_string(folders_.size()) + ".html";
      if (chance(random) < 20) folder.toolTipText = "tip " + key;
      folder.bold = chance(random) < 15;
      if (chance(random) < 15) folder.foreColor = "#C0392B";
      folder.unknownChildren = chance(random) < 10;
      byKey_.emplace(key, folders_.size());
      children_[folder.parent].push_back(key);
      folders_.push_back(std::move(folder));
    }
  }

  std::vector<std::string> ChildrenOf(const std::string& key) const {
    const auto found = children_.find(key);
    return found == children_.end() ? std::vector<std::string>{} : found->second;
  }
  bool HasChildren(const std::string& key) const {
    return children_.contains(key) || Find(key)->unknownChildren;
  }

  // The source's side: keys are found as the tree compares them.
  std::vector<hx::TreeNode> Roots() const override { return NodesOf(""); }
  std::vector<hx::TreeNode> Children(std::string_view key) const override {
    const Folder* f = Find(std::string(key));
    return f ? NodesOf(f->key) : std::vector<hx::TreeNode>{};
  }
  std::optional<hx::TreeNode> Parent(std::string_view key) const override {
    const Folder* f = Find(std::string(key));
    if (!f || f->parent.empty()) return std::nullopt;
    return NodeOf(*Find(f->parent));
  }
  bool HasChildren(std::string_view key) const override {
    const Folder* f = Find(std::string(key));
    return f && HasChildren(f->key);
  }
  std::vector<std::string> PathTo(const std::string& text) const {
    std::vector<std::string> path;
    for (const Folder* f = Find(text); f; f = f->parent.empty() ? nullptr : Find(f->parent)) {
      path.insert(path.begin(), f->key);
    }
    return path;
  }

  const Folder* Find(const std::string& text) const {
    const auto found = byKey_.find(text);
    return found == byKey_.end() ? nullptr : &folders_[found->second];
  }
  const std::vector<Folder>& Folders() const { return folders_; }

  // Adds the folder; a leaf with unknown children is Expandable.
  void Add(hx::ASPNodes& nodes, const std::string& key) const {
    const Folder& f = *Find(key);
    const auto node = nodes.Add(hx::NodeSpec{.relative = f.parent,
                                             .key = f.key,
                                             .text = f.text,
                                             .image = f.image,
                                             .expandedImage = f.expandedImage,
                                             .url = f.url,
                                             .toolTipText = f.toolTipText});
    node->Bold(f.bold);
    node->ForeColor(f.foreColor);
    if (f.unknownChildren) node->Expandable(true);
  }

  // Every folder, a parent before its children: depth first, or level by level.
  void AddAll(hx::ASPNodes& nodes, bool levelByLevel) const {
    std::vector<std::string> queue = ChildrenOf("");
    // The queue grows while it is walked, hence the index instead of iterators, which insert would
    // invalidate. When going depth first this loop changes nothing and addBranch does the work.
    for (std::size_t i = 0; i < queue.size(); ++i) {
      if (levelByLevel) {
        Add(nodes, queue[i]);
        const auto children = ChildrenOf(queue[i]);
        queue.insert(queue.end(), children.begin(), children.end());
      }
    }
    if (levelByLevel) return;
    const std::function<void(const std::string&)> addBranch = [&](const std::string& parent) {
      for (const std::string& key : ChildrenOf(parent)) {
        Add(nodes, key);
        addBranch(key);
      }
    };
    addBranch("");
  }

 private:
  static hx::TreeNode NodeOf(const Folder& f) {
    return {.key = f.key,
            .text = f.text,
            .image = f.image,
            .expandedImage = f.expandedImage,
            .url = f.url,
            .toolTipText = f.toolTipText,
            .bold = f.bold,
            .foreColor = f.foreColor};
  }
  std::vector<hx::TreeNode> NodesOf(const std::string& parent) const {
    std::vector<hx::TreeNode> nodes;
    for (const std::string& key : ChildrenOf(parent)) nodes.push_back(NodeOf(*Find(key)));
    return nodes;
  }

  std::vector<Folder> folders_;
  std::unordered_map<std::string, std::size_t, KeyHash, KeyEqual> byKey_;
  // Looked up by exact spelling, unlike byKey_, so callers need the key as stored, not one in
  // another letter case.
  std::map<std::string, std::vector<std::string>> children_;
};

struct Settings {
  std::int32_t style = 7;
  std::int32_t lineStyle = 1;
  bool singleSelect = false;
  bool autoScrolling = false;
  std::string queryString;
  std::string ensureVisible;  // a key marked before Show, or empty
  // The page's own defaults for a request without tree state, written before Show.
  std::vector<std::string> pageExpanded;
  std::string pageSelected;
};

// How the page that adds only what the request shows builds its tree.
enum class Build { ByHand, Populate };

// The nodes the page opens or selects itself.
std::vector<std::string> PageKeys(const Settings& settings) {
  std::vector<std::string> keys = settings.pageExpanded;
  for (const std::string* key : {&settings.ensureVisible, &settings.pageSelected}) {
    if (!key->empty()) keys.push_back(*key);
  }
  return keys;
}

void MarkPageNodes(hx::ASPNodes& nodes, const Settings& settings) {
  if (!settings.ensureVisible.empty()) nodes.Item(settings.ensureVisible)->EnsureVisible();
  for (const std::string& key : settings.pageExpanded) nodes.Item(key)->Expanded(true);
  if (!settings.pageSelected.empty()) nodes.Item(settings.pageSelected)->Selected(true);
}

void Configure(hx::ASPTreeView& tree, const Settings& settings) {
  tree.Style(settings.style);
  tree.LineStyle(settings.lineStyle);
  tree.SingleSelect(settings.singleSelect);
  tree.AutoScrolling(settings.autoScrolling);
  tree.QueryString(settings.queryString);
}

// Swaps the case of ASCII letters only: "aB1" becomes "Ab1".
std::string Flip(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the sign; a shorter tail is copied as it stands. "a%26b" gives
    // "a&b": stoi reads 26 as hexadecimal, and both digits are skipped.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The query of a link the page wrote, as the host would decode it.
Query QueryOf(const std::string& address) {
  Query query;
  std::string rest = address.substr(address.find('?') + 1);
  rest = rest.substr(0, rest.find('#'));
  std::size_t at = 0;
  // The pairs are split before decoding, so an encoded & inside a key cannot cut it:
  // "tree.asp?Node=a&sNode=b%26#b" gives Node "a" and sNode "b&". At the last pair, end is the
  // size, and at moves past it to stop the loop.
  while (at <= rest.size()) {
    const std::size_t end = std::min(rest.find('&', at), rest.size());
    const std::string pair = rest.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) {
      query.emplace_back(pair.substr(0, equals), PercentDecode(pair.substr(equals + 1)));
    }
    at = end + 1;
  }
  return query;
}

class LazyTreeDifferential : public ::testing::Test {
 protected:
  std::string RandomKey(const Hierarchy& h) {
    const auto& folders = h.Folders();
    std::string key =
        folders[std::uniform_int_distribution<std::size_t>(0, folders.size() - 1)(random_)].key;
    const int kind = Percent();
    if (kind < 20) return Flip(key);     // the same node, another case
    // No key has more than four characters and this one has at least five, so it matches no
    // folder.
    if (kind < 35) return key + "gone";  // a link from before the tree changed
    if (kind < 40) return "";            // nothing
    return key;
  }

  // Puts a click (sNode with an Exp value) into about 80 of 100 requests and adds up to five Node
  // values, some repeating sNode. "Y" stands twice in the table, so it comes up in two of five
  // clicks.
  Query RandomRequest(const Hierarchy& h) {
    Query query;
    const int values = std::uniform_int_distribution<int>(0, 5)(random_);
    std::string sNode;
    if (Percent() < 80) {
      sNode = RandomKey(h);
      query.emplace_back("sNode", sNode);
      const char* exp[] = {"Y", "Y", "N", "y", ""};
      query.emplace_back("Exp", exp[std::uniform_int_distribution<int>(0, 4)(random_)]);
    }
    for (int i = 0; i < values; ++i) {
      query.emplace_back("Node", Percent() < 15 && !sNode.empty() ? sNode : RandomKey(h));
    }
    // Node values may thus stand before, between or after sNode and Exp.
    std::shuffle(query.begin(), query.end(), random_);
    return query;
  }

  Settings RandomSettings(const Hierarchy& h) {
    Settings s;
    s.style = std::uniform_int_distribution<std::int32_t>(0, 8)(random_);
    s.lineStyle = Percent() < 50 ? 0 : 1;
    s.singleSelect = Percent() < 40;
    s.autoScrolling = Percent() < 40;
    if (Percent() < 30) s.queryString = "&id=5";
    if (Percent() < 20) s.ensureVisible = AnyKey(h);
    if (Percent() < 20) s.pageSelected = AnyKey(h);
    for (int i = 0; i < 3; ++i) {
      if (Percent() < 15) s.pageExpanded.push_back(AnyKey(h));
    }
    return s;
  }

  std::string AnyKey(const Hierarchy& h) {
    const auto& folders = h.Folders();
    return folders[std::uniform_int_distribution<std::size_t>(0, folders.size() - 1)(random_)].key;
  }

  // Uniform from 0 to 99, so Percent() < 30 holds in 30 of 100 cases on average.
  int Percent() { return std::uniform_int_distribution<int>(0, 99)(random_); }

  // Renders the request both ways and compares; returns the links the lazy page offers.
  std::vector<std::string> Compare(const Hierarchy& h, const Settings& settings, const Query& query,
                                   bool levelByLevel, Build build = Build::ByHand,
                                   bool caseSensitive = false) {
    treetest::Page full(query);
    Configure(full.tree, settings);
    full.Nodes().CaseSensitiveKeys(caseSensitive);
    h.AddAll(full.Nodes(), levelByLevel);

    treetest::Page lazy(query);
    Configure(lazy.tree, settings);
    lazy.Nodes().CaseSensitiveKeys(caseSensitive);
    if (build == Build::Populate) {
      lazy.tree.Populate(h, PageKeys(settings));
    } else {
      std::vector<std::string> open = lazy.tree.RequestedKeys();
      for (const std::string& key : PageKeys(settings)) open.push_back(key);
      hx::host::demo::AddOpenBranches(
          h, open, [&](const std::string&, const std::string& key, bool expandable) {
            h.Add(lazy.Nodes(), key);
            // The builder knows only the children it can add.
            lazy.Nodes().Item(key)->Expandable(expandable || h.Find(key)->unknownChildren);
          });
    }

    MarkPageNodes(full.Nodes(), settings);
    MarkPageNodes(lazy.Nodes(), settings);
    full.tree.Show();
    lazy.tree.Show();

    std::string request;
    for (const auto& [name, value] : query) request += "&" + name + "=" + value;
    const std::string where = "request " + request + " style " + std::to_string(settings.style) +
                              " lines " + std::to_string(settings.lineStyle) + " single " +
                              std::to_string(settings.singleSelect) + " nodes " +
                              std::to_string(full.Nodes().Count()) + "/" +
                              std::to_string(lazy.Nodes().Count());
    EXPECT_EQ(lazy.Writes(), full.Writes()) << where;
    EXPECT_EQ(lazy.tree.StateQuery(), full.tree.StateQuery()) << where;
    EXPECT_EQ(lazy.tree.SelectedItem()->Key(), full.tree.SelectedItem()->Key()) << where;
    EXPECT_EQ(lazy.tree.SelectedItem()->FullPath(), full.tree.SelectedItem()->FullPath()) << where;

    std::vector<std::string> links;
    for (const auto& node : lazy.Nodes()) {
      const std::string link = lazy.tree.LinkFor(node->Key());
      EXPECT_EQ(link, full.tree.LinkFor(node->Key())) << where;
      links.push_back(link);
    }
    static const std::regex href(R"re(HREF="(tree\.asp[^"]*)")re");
    for (const std::string& piece : lazy.Writes()) {
      for (std::sregex_iterator m(piece.begin(), piece.end(), href), end; m != end; ++m) {
        links.push_back((*m)[1].str());
      }
    }
    return links;
  }

  // A fixed seed repeats the draws from run to run, so a failing case can be reproduced; an added
  // or removed draw shifts those that follow.
  std::mt19937 random_{20240601};
};

TEST_F(LazyTreeDifferential, RandomRequestsWriteWhatTheWholeTreeWrites) {
  // Stops at the first failing request, so the log is not flooded by later ones.
  for (int round = 0; round < 300 && !HasFailure(); ++round) {
    const Hierarchy h(random_);
    for (int request = 0; request < 8 && !HasFailure(); ++request) {
      Compare(h, RandomSettings(h), RandomRequest(h), Percent() < 30);
    }
  }
}

TEST_F(LazyTreeDifferential, PopulatedTreesWriteWhatTheWholeTreeWrites) {
  for (const bool caseSensitive : {false, true}) {
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
      const Hierarchy h(random_, caseSensitive);
      for (int request = 0; request < 8 && !HasFailure(); ++request) {
        Compare(h, RandomSettings(h), RandomRequest(h), Percent() < 30, Build::Populate,
                caseSensitive);
      }
    }
  }
}

// A user's walk: each request follows a toggle link or a LinkFor address of the page before,
// so branches open several levels deep and close again.
TEST_F(LazyTreeDifferential, FollowedLinksWriteWhatTheWholeTreeWrites) {
  for (int round = 0; round < 150 && !HasFailure(); ++round) {
    const Build build = round % 2 ? Build::Populate : Build::ByHand;
    const bool caseSensitive = build == Build::Populate && round % 4 == 1;
    const Hierarchy h(random_, caseSensitive);
    Settings settings = RandomSettings(h);
    settings.ensureVisible.clear();
    Query query;
    for (int click = 0; click < 12 && !HasFailure(); ++click) {
      const std::vector<std::string> links =
          Compare(h, settings, query, false, build, caseSensitive);
      if (links.empty()) break;
      query =
          QueryOf(links[std::uniform_int_distribution<std::size_t>(0, links.size() - 1)(random_)]);
    }
  }
}

}  // namespace
