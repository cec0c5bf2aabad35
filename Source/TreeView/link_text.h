#pragma once

// Node keys travel through toggle links and come back as query values, so they are encoded
// wherever they are written into a link or an attribute.

#include <string_view>

#include "hx/frame/markup_writer.h"

namespace hx::tree {

// The address of a node's toggle link, for the render's links and LinkFor alike:
// PageName StateQuery ?sNode=Key &Exp=Y (expand) or N, then #Key when the tree scrolls to it;
// the parameter names carry the tree's StateName in front when it has one.
void WriteToggleAddress(frame::MarkupWriter& out, std::string_view pageName,
                        std::string_view stateQuery, std::string_view key, bool expand, bool anchor,
                        std::string_view stateName = {});

}  // namespace hx::tree
