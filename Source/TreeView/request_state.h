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

// The Node values that survive, then the selected node (open) or its parent (closed), then the
// script's QueryString, which loses a leading "&" for good.
std::string BuildStateQuery(const ASPNode& selected, const ASPNodes& nodes,
                            const std::vector<std::string>& nodeValues, std::string& queryString);

}  // namespace hx::tree
