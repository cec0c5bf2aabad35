#pragma once

// Building a tree from a large hierarchy one request at a time: only the roots, the branches the
// request opens or selects and the children of each node on them are added; an added folder
// whose children were left out is marked Expandable, so it is drawn with its plus box all the
// same. It is what a page that adds its nodes itself does; the demo pages leave it to
// ASPTreeView::Populate, and the lazy-tree test checks both against whole trees.

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace hx::host::demo {

// What the builder asks of a hierarchy, one folder at a time:
//   std::vector<std::string> ChildrenOf(const std::string& key) const;  // "" for the roots
//   bool HasChildren(const std::string& key) const;
//   std::vector<std::string> PathTo(const std::string& text) const;
// ChildrenOf gives keys in the hierarchy's order; PathTo the keys from a root down to the folder
// that the text names (ignoring letter case, as the tree's collection does), or none.
//
// add(parentKey, key, expandable) is called in display order, parents before their children
// and siblings in the hierarchy's order; parentKey is empty for a root. Every key in `open`
// (requested keys, and any the page wants open for itself) has its branch added down to it and
// its own children too.
template <class Hierarchy>
void AddOpenBranches(const Hierarchy& hierarchy, const std::vector<std::string>& open,
                     const std::function<void(const std::string&, const std::string&, bool)>& add) {
  std::unordered_set<std::string> opened;  // the folders whose children are added
  for (const std::string& text : open) {
    for (std::string& key : hierarchy.PathTo(text)) opened.insert(std::move(key));
  }
  const std::function<void(const std::string&)> addChildren = [&](const std::string& parent) {
    for (const std::string& key : hierarchy.ChildrenOf(parent)) {
      const bool children = opened.contains(key);
      add(parent, key, !children && hierarchy.HasChildren(key));
      if (children) addChildren(key);
    }
  };
  addChildren("");
}

}  // namespace hx::host::demo
