#pragma once

// The request-state pass: the first part of every Show. It reads the clicked node (sNode), what
// the click asked for (Exp) and the nodes that stay open (Node, repeated) into the nodes'
// Expanded flags and the control's SelectedItem, and computes StateQuery, the query text every
// toggle link of the new page carries forward.

#include <string>
#include <vector>

#include "tree_internal.h"

namespace hx::tree {

struct RequestValues {
  std::string sNode;
  std::string exp;
  std::vector<std::string> nodeValues;  // in the order received
};

void RunRequestStatePass(TreeViewFields& tree, const ASPNodes& nodes, const RequestValues& request);

// The request's tree state; a request without any (no sNode and no Node value) reads as if it
// named the page's defaults: the node set Selected as sNode (Exp=Y when it is set Expanded too,
// else N), every other node set Expanded as a Node value, in collection order.
RequestValues WithPageDefaults(RequestValues request, const ASPNodes& nodes);

// The Node values that survive, then the selected node (open) or its parent (closed), then the
// script's QueryString, which loses a leading "&" for good. The names carry the StateName.
std::string BuildStateQuery(const ASPNode& selected, const ASPNodes& nodes,
                            const std::vector<std::string>& nodeValues, std::string& queryString,
                            std::string_view stateName = {});

// The tree's state as the page's other controls carry it: the Node values of the state query,
// then, when the request (or the page's defaults) selected a node, its sNode and Exp. Empty
// before a pass and for a tree without nodes.
std::string BuildLinkState(const TreeViewFields& tree, const ASPNodes& nodes);

}  // namespace hx::tree
