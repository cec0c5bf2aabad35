#include "request_state.h"

#include <string_view>

#include "hx/frame/markup_writer.h"

namespace hx::tree {
namespace {

void OpenAncestors(const ASPNode& node) {
  for (ASPNode* a = Internal(node).parent; a; a = Internal(*a).parent) {
    Internal(*a).expanded = true;
  }
}

// Whether M lies below the node keyed like S: some node on the walk up from M has a parent
// with S's key.
bool LiesInside(const ASPNode& m, const ASPNode& s) {
  for (const ASPNode* x = &m; x; x = Internal(*x).parent) {
    const ASPNode* parent = Internal(*x).parent;
    if (parent && Internal(*parent).key == Internal(s).key) return true;
  }
  return false;
}

// Node values below a selected node that was just closed are forgotten.
bool InsideClosedSelection(const ASPNode& m, const ASPNode& s) {
  return Internal(m).level > Internal(s).level && !Internal(s).expanded && LiesInside(m, s);
}

bool IsKeyOfNodeOrAncestor(std::string_view value, const ASPNode& node) {
  for (const ASPNode* x = &node; x; x = Internal(*x).parent) {
    if (Internal(*x).key == value) return true;
  }
  return false;
}

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The clicked node and the nodes already marked open (by EnsureVisible, or by an earlier
// render of this request): select, open or close them and open their ancestors.
void ApplyClickAndMarks(TreeViewFields& tree, const ASPNodes& nodes, const RequestValues& request) {
  const std::string& sNode = request.sNode;
  std::int32_t position = 0;
  for (const auto& n : Internal(nodes).entries) {
    NodeFields& f = Internal(*n);
    f.listPosition = ++position;
    if (!((!sNode.empty() && sNode == f.key) || f.expanded)) continue;

    const std::shared_ptr<ASPNode>& t = n;
    if (!f.expanded) {
      f.expanded = request.exp == "Y";
      tree.selectedItem = t;
    } else {
      if (sNode != f.key) {
        f.expanded = false;
      } else {
        tree.selectedItem = t;
        if (request.exp == "N") f.expanded = false;
      }
      if (f.parent && !tree.selectedItem) tree.selectedItem = t->Parent();
    }

    // The clicked node's FullPath, rebuilt from nothing so that a second Show of the same
    // request does not add to the first one's.
    const bool clicked = sNode == f.key;
    NodeFields* path = clicked ? &Internal(*tree.selectedItem) : nullptr;
    std::string fullPath;
    for (ASPNode* a = f.parent; a; a = Internal(*a).parent) {
      Internal(*a).expanded = true;
      if (path) fullPath = std::string(Internal(*a).text) + tree.pathSeparator + fullPath;
    }
    if (path) SetText(*path, FullPathOf(*path), fullPath.append(path->text));
  }
}

// Node values open their nodes and those nodes' ancestors. A value naming no node is a link
// from before the tree changed: it opens nothing.
void OpenNodeValues(TreeViewFields& tree, const ASPNodes& nodes, const RequestValues& request) {
  for (const std::string& value : request.nodeValues) {
    if (value == request.sNode) continue;
    ASPNode* m = FindNode(nodes, value);
    if (!m) continue;
    // With nothing selected there is no closed selection to stay out of.
    if (tree.selectedItem && InsideClosedSelection(*m, *tree.selectedItem)) continue;
    Internal(*m).expanded = true;
    OpenAncestors(*m);
  }
}

}  // namespace

void RunRequestStatePass(TreeViewFields& tree, const ASPNodes& nodes,
                         const RequestValues& request) {
  if (tree.effectiveLineStyle == tvwTreeLines && (tree.style == 0 || tree.style == 1)) {
    tree.effectiveLineStyle = tvwRootLines;
  }
  ApplyClickAndMarks(tree, nodes, request);
  if (!tree.singleSelect) OpenNodeValues(tree, nodes, request);
  // A tree without nodes selects nothing and needs no state query.
  const bool empty = nodes.Count() == 0;
  if (!tree.selectedItem && !empty) {
    tree.selectedItem = nodes.Item(1);
    NodeFields& selected = Internal(*tree.selectedItem);
    SetText(selected, FullPathOf(selected), selected.text);
  }
  if (!tree.className.empty()) tree.classText = "Class=\"" + tree.className + "\"";
  if (!empty) {
    tree.stateQuery = BuildStateQuery(*tree.selectedItem, nodes, request.nodeValues,
                                      tree.queryString, tree.stateName);
  }
  tree.selectionNamed = !request.sNode.empty() && tree.selectedItem &&
                        Internal(*tree.selectedItem).key == request.sNode;
}

RequestValues WithPageDefaults(RequestValues request, const ASPNodes& nodes) {
  if (!request.sNode.empty() || !request.nodeValues.empty()) return request;
  const NodesFields& collection = Internal(nodes);
  if (!collection.block || collection.block->pageDefaults == 0) return request;
  const NodeFields* selected = nullptr;
  std::vector<const NodeFields*> expanded;
  for (const auto& n : Internal(nodes).entries) {
    const NodeFields& f = Internal(*n);
    if (f.pageSelected && !selected) {
      selected = &f;
    } else if (f.pageExpanded) {
      expanded.push_back(&f);
    }
  }
  if (selected) {
    request.sNode = selected->key;
    request.exp = selected->pageExpanded ? "Y" : "N";
  }
  for (const NodeFields* f : expanded) request.nodeValues.emplace_back(f->key);
  return request;
}

std::string BuildLinkState(const TreeViewFields& tree, const ASPNodes& nodes) {
  if (!tree.passRun || !tree.selectedItem || nodes.Count() == 0) return {};
  std::string none;
  std::string state =
      BuildStateQuery(*tree.selectedItem, nodes, tree.passNodeValues, none, tree.stateName);
  if (!state.empty()) state.front() = '&';
  if (!tree.selectionNamed) return state;
  const NodeFields& s = Internal(*tree.selectedItem);
  frame::MarkupWriter out(state);
  out.Raw("&", tree.stateName, "sNode=").UrlComponent(s.key);
  out.Raw("&", tree.stateName, s.expanded ? "Exp=Y" : "Exp=N");
  return state;
}

std::string BuildStateQuery(const ASPNode& selected, const ASPNodes& nodes,
                            const std::vector<std::string>& nodeValues, std::string& queryString,
                            std::string_view stateName) {
  const NodeFields& s = Internal(selected);
  std::string query;
  frame::MarkupWriter out(query);
  for (const std::string& value : nodeValues) {
    // Ancestors of the selected node are implied by it.
    if (IsKeyOfNodeOrAncestor(value, selected)) continue;
    const ASPNode* m = FindNode(nodes, value);
    if (!m || InsideClosedSelection(*m, selected)) continue;
    out.Raw("&", stateName, "Node=").UrlComponent(value);
  }
  if (s.expanded) {
    out.Raw("&", stateName, "Node=").UrlComponent(s.key);
  } else if (s.parent) {
    out.Raw("&", stateName, "Node=").UrlComponent(Internal(*s.parent).key);
  }
  if (!query.empty() && query.front() == '&') query.front() = '?';

  std::string stateQuery = query;
  if (!TrimSpaces(queryString).empty()) {
    if (queryString.front() == '&') queryString.erase(0, 1);
    stateQuery =
        TrimSpaces(stateQuery).empty() ? "?" + queryString : stateQuery + "&" + queryString;
  }
  return stateQuery;
}

}  // namespace hx::tree
