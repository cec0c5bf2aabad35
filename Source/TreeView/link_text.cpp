#include "link_text.h"

namespace hx::tree {

void WriteToggleAddress(frame::MarkupWriter& out, std::string_view pageName,
                        std::string_view stateQuery, std::string_view key, bool expand, bool anchor,
                        std::string_view stateName) {
  out.Raw(pageName, stateQuery, stateQuery.empty() ? "?" : "&", stateName, "sNode=")
      .UrlComponent(key);
  out.Raw("&", stateName, expand ? "Exp=Y" : "Exp=N");
  if (anchor) out.Raw("#").UrlComponent(key);
}

}  // namespace hx::tree
