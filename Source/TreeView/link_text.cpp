#include "link_text.h"

namespace hx::tree {

std::string PercentEncode(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  frame::MarkupWriter(encoded).UrlComponent(text);
  return encoded;
}

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  frame::MarkupWriter(escaped).Escaped(text);
  return escaped;
}

void WriteToggleAddress(frame::MarkupWriter& out, std::string_view pageName,
                        std::string_view stateQuery, std::string_view key, bool expand,
                        bool anchor) {
  out.Raw(pageName, stateQuery, stateQuery.empty() ? "?sNode=" : "&sNode=").UrlComponent(key);
  out.Raw(expand ? "&Exp=Y" : "&Exp=N");
  if (anchor) out.Raw("#").UrlComponent(key);
}

}  // namespace hx::tree
