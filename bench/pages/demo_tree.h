#pragma once

// The demo's tree as the TreeView pages show it: the computer (demo_data.h) with a network,
// favourites and help beside it, built once and answered for one node at a time, so that a page
// hands it to ASPTreeView::Populate and adds only the nodes a request shows. It holds what
// site/_demo_data.lua builds for the script pages, node for node.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "demo_data.h"
#include "hx/object.h"
#include "hx/tree_source.h"

namespace hx::host::demo {

// Keys are found ignoring letter case, as the tree's Nodes compare them.
class DemoTree final : public Object, public TreeSource {
 public:
  DemoTree();

  std::vector<TreeNode> Roots() const override;
  std::vector<TreeNode> Children(std::string_view key) const override;
  std::optional<TreeNode> Parent(std::string_view key) const override;
  bool HasChildren(std::string_view key) const override;

  // How many nodes the whole tree holds, for the page's note.
  std::size_t Count() const { return held_.size(); }

  const ClassInfo& Describe() const override;

 private:
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
  struct Held {
    TreeNode node;
    std::size_t parent = kNoParent;
    std::vector<std::size_t> children;
  };

  const Held* Find(std::string_view key) const;
  std::vector<TreeNode> NodesAt(const std::vector<std::size_t>& at) const;
  std::size_t Add(TreeNode node, std::size_t parent);

  void AddEntry(const Entry& entry, std::size_t parent);
  void AddComputer();
  void AddFiles(std::size_t parent, const std::string& prefix,
                std::initializer_list<const char*> names, const char* image, const char* tip);
  void AddNetwork();
  void AddFavourites();
  void AddHelp();

  std::vector<Held> held_;
  std::vector<std::size_t> roots_;
  std::unordered_map<std::string, std::size_t> byKey_;
};

// The one tree every page shares; built on first use, never changed.
const std::shared_ptr<DemoTree>& SharedDemoTree();

}  // namespace hx::host::demo
