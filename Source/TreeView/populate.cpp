// Populate: the tree pulls its nodes from a source, the roots and the open branches only. A
// node's children go in when the request (or the page) may open or select the node or one below
// it; every other node that has children is drawn Expandable. So the conditions of building
// only the open branches hold by construction: every root is added, siblings in the source's
// order, each requested node with its ancestors and the children of each of them.

#include <algorithm>
#include <unordered_set>

#include "hx/keys.h"
#include "tree_internal.h"

namespace hx {
namespace {

class Populator {
 public:
  Populator(const TreeSource& source, ASPNodes& nodes)
      : source_(source), nodes_(nodes), caseSensitive_(nodes.CaseSensitiveKeys()) {}

  // Marks the node the text names (as the collection compares keys) and its ancestors open.
  void OpenBranchTo(std::string_view text) {
    if (text.empty()) return;
    std::optional<TreeNode> parent = source_.Parent(text);
    const std::vector<TreeNode> siblings = parent ? source_.Children(parent->key) : source_.Roots();
    const auto named = std::find_if(siblings.begin(), siblings.end(),
                                    [&](const TreeNode& node) { return Same(node.key, text); });
    if (named == siblings.end() || !opened_.insert(named->key).second) return;
    // A branch met before is open up to its root; a source whose parents loop stops there too.
    while (parent && opened_.insert(parent->key).second) parent = source_.Parent(parent->key);
  }

  void AddRoots() {
    for (const TreeNode& root : source_.Roots()) Add(root, nullptr);
  }

  // A requested text that the source did not resolve may still name a node added as a child
  // of an open one (a source that matches keys exactly, under Nodes that ignore letter case):
  // the request pass opens it, so its children go in too, until no text names another.
  void OpenAddedNodes(const std::vector<std::string>& texts) {
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::string& text : texts) {
        const ASPNode* node = tree::FindNode(nodes_, text);
        if (!node || !opened_.insert(node->Key()).second) continue;
        AddChildren(node->Key());
        grew = true;
      }
    }
  }

 private:
  bool Same(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? a == b : KeysEqual(a, b);
  }

  void Add(const TreeNode& fields, const std::string* parentKey) {
    if (fields.key.empty())
      throw AutomationError(ErrorCode::InvalidArgument, "a node without a key");
    const std::shared_ptr<ASPNode> node = nodes_.Add(NodeSpec{
        .relative = parentKey ? *parentKey : std::string(),
        .key = fields.key,
        .text = fields.text,
        .image = fields.image,
        .expandedImage = fields.expandedImage,
        .url = fields.url,
        .target = fields.target,
        .toolTipText = fields.toolTipText,
    });
    if (fields.bold) node->Bold(true);
    if (!fields.foreColor.empty()) node->ForeColor(fields.foreColor);
    if (!fields.tag.IsEmpty()) node->Tag(fields.tag);
    if (opened_.contains(fields.key)) {
      AddChildren(fields.key);
    } else {
      node->Expandable(source_.HasChildren(fields.key));
    }
  }

  void AddChildren(const std::string& key) {
    const std::vector<TreeNode> children = source_.Children(key);
    for (const TreeNode& child : children) Add(child, &key);
    // Children not known yet: drawn as a parent all the same, with nothing beneath when open.
    ASPNode& node = *tree::FindNode(nodes_, key);
    node.Expandable(children.empty() && source_.HasChildren(key));
  }

  const TreeSource& source_;
  ASPNodes& nodes_;
  bool caseSensitive_;
  std::unordered_set<std::string> opened_;  // the nodes whose children go in, by exact key
};

}  // namespace

void ASPTreeView::Populate(const TreeSource& source, const std::vector<std::string>& pageKeys) {
  std::vector<std::string> wanted = RequestedKeys();
  wanted.insert(wanted.end(), pageKeys.begin(), pageKeys.end());
  Populator populator(source, *Nodes());
  for (const std::string& text : wanted) populator.OpenBranchTo(text);
  populator.AddRoots();
  populator.OpenAddedNodes(wanted);
}

}  // namespace hx
