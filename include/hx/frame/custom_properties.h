#pragma once

// The colours and widths a page set, as CSS custom properties on a modern wrapper:
// style="--hx-fore: #CC0000; --hx-width: 350px". A value that is no CSS colour or length is left
// out, so the theme's own value applies.

#include <initializer_list>
#include <string_view>

#include "hx/frame/css_values.h"
#include "hx/frame/markup_writer.h"

namespace hx::frame {

struct CustomProperty {
  enum class Kind : bool { Colour, Length };
  std::string_view name;  // "--hx-fore"
  std::string_view value;
  Kind kind = Kind::Colour;

  bool Valid() const { return kind == Kind::Colour ? IsCssColour(value) : IsCssLength(value); }
};

// ` style="--a: x; --b: y"` for the valid properties; nothing when none is.
inline void AppendCustomProperties(MarkupWriter& out,
                                   std::initializer_list<CustomProperty> properties) {
  std::string_view separator = " style=\"";
  for (const CustomProperty& property : properties) {
    if (!property.Valid()) continue;
    out.Raw(separator, property.name, ": ").Escaped(property.value);
    separator = "; ";
  }
  if (separator == "; ") out.Raw("\"");
}

}  // namespace hx::frame
