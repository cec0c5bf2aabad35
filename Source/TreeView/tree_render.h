#pragma once

// The tree's markup: the opening wrapper, one piece per visible node, the closing wrapper; in
// the classic markup or the modern one (Markup = hxModern).

#include <string>

#include "hx/frame/markup_writer.h"
#include "hx/frame/page_frame.h"
#include "tree_layout.h"

namespace hx::tree {

// Runs after the request-state pass; emits through the frame's output sink.
void RenderTree(const TreeViewFields& tree, const ASPNodes& nodes, const std::string& pageName,
                frame::PageFrame& frame);

// The modern markup: nested lists of links inside a named navigation landmark, drawn by the
// theme. Runs after the request-state pass too; emits through the frame's output sink.
void RenderModernTree(const TreeViewFields& tree, const ASPNodes& nodes,
                      const std::string& pageName, frame::PageFrame& frame);

}  // namespace hx::tree
