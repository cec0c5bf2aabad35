#pragma once

// What the four ListView renderers share: the attribute texts prepared once per Show, the table
// start, and the item image and label. Each view's own renderer is in its own file.

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "list_internal.h"

namespace hx::list {

// The attribute texts of one render, each empty when its condition does not hold.
struct Attributes {
  std::string backColorAttr;   // BGCOLOR=BackColor
  std::string gridAttr;        // BORDER=1 BORDERCOLOR=C0C0C0
  std::string classAttr;       // CLASS="Class"
  std::string backgroundAttr;  // BACKGROUND=ImagePath Picture
  std::string noWrapAttr;      // NOWRAP unless LabelWrap
};

// One render of one control: what the views read and where their pieces go. Every piece is
// built in `piece` (cleared, its capacity kept) and written from there.
struct Render {
  ASPListView& view;
  frame::PageFrame& sink;
  Attributes attr;
  std::string piece;

  // The collections the control holds; ObjectNotSet when it holds none (before OnStartPage,
  // after OnEndPage, or set to none).
  const ASPListItems& ListItems() const;
  const ASPColumnHeaders& ColumnHeaders() const;
};

// Show's first step, before it looks at View: the attribute texts, and a Width or Height of 0
// replaced by 350 or 200 in the control itself.
Render PrepareRender(ASPListView& view);

void RenderIconView(Render& render);
void RenderSmallIconView(Render& render);
void RenderListView(Render& render);
void RenderReportView(Render& render);

// Appends the pieces one after another: templates read as the markup they write.
inline void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) out.append(piece);
}

// The decimal text of a number, appended.
inline void AppendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

// The items in position order, taken once per render so the views can index them.
std::vector<ASPListItem*> InOrder(const ASPListItems& items);

// "<TABLE WIDTH=" or "<TABLE HEIGHT=", the size, the padding and spacing text, then the
// background colour, grid and background image attributes, blanks kept when they are empty.
void AppendTableStart(std::string& out, const Render& render, std::string_view opening,
                      std::int32_t size, std::string_view spacing);

// ALT="ToolTipText", or nothing without a tooltip.
void AppendAltAttr(std::string& out, std::string_view toolTipText);

// <IMG SRC="ImagePath file" ALT="ToolTipText" tail.
void AppendItemImage(std::string& out, const Render& render, std::string_view file,
                     std::string_view toolTipText, std::string_view tail);

enum class LabelForm { Large, Small };

// The content of an item's cell: link, image, text with colour and bold; a ghosted item only
// its image and grey text.
void AppendItemLabel(std::string& out, const Render& render, const ASPListItem& item,
                     LabelForm form);

// <FONT COLOR=foreColor ><B>text</B></FONT>, the font and bold tags only when set.
void AppendStyledText(std::string& out, std::string_view foreColor, bool bold,
                      std::string_view text);

}  // namespace hx::list
