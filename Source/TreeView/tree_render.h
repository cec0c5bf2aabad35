#pragma once

// The tree's markup: the opening wrapper, one piece per visible node, the closing wrapper.

#include <string>

#include "hx/frame/markup_writer.h"
#include "hx/frame/page_frame.h"
#include "tree_layout.h"

namespace hx::tree {

// Runs after the request-state pass; emits through the frame's output sink.
void RenderTree(const TreeViewFields& tree, const ASPNodes& nodes, const std::string& pageName,
                frame::PageFrame& frame);

}  // namespace hx::tree
