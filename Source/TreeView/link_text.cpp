#include "link_text.h"

namespace hx::tree {

void WriteToggleAddress(frame::MarkupWriter& out, std::string_view pageName,
                        std::string_view stateQuery, std::string_view key, bool expand, bool anchor,
                        std::string_view stateName) {
  // Without a StateName (nearly every tree) the names are whole literals: a line's toggle
  // address is one of its most frequent pieces.
  if (stateName.empty()) {
    out.Raw(pageName, stateQuery, stateQuery.empty() ? "?sNode=" : "&sNode=").UrlComponent(key);
    out.Raw(expand ? "&Exp=Y" : "&Exp=N");
  } else {
    out.Raw(pageName, stateQuery, stateQuery.empty() ? "?" : "&", stateName, "sNode=")
        .UrlComponent(key);
    out.Raw("&", stateName, expand ? "Exp=Y" : "Exp=N");
  }
  if (anchor) out.Raw("#").UrlComponent(key);
}

}  // namespace hx::tree
