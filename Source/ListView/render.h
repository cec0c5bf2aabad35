#pragma once

// What the four ListView renderers share: the attribute texts prepared once per Show, the table
// start, and the item image and label. Each view has its own renderer; Icon and SmallIcon share
// the flow renderer (flow_view.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hx/frame/markup_writer.h"
#include "list_internal.h"
#include "list_links.h"

namespace hx::list {

// The attribute texts of one render, each empty when its condition does not hold.
struct Attributes {
  std::string backColorAttr;   // BGCOLOR=BackColor
  std::string gridAttr;        // BORDER=1 BORDERCOLOR=C0C0C0
  std::string classAttr;       // CLASS="Class"
  std::string backgroundAttr;  // BACKGROUND=ImagePath Picture
  std::string noWrapAttr;      // NOWRAP unless LabelWrap
  // The accessible markup: the hooks of a ghosted item's cells joined to CLASS="Class", and the
  // grey of its text readable on BackColor.
  bool accessible = false;
  std::string ghostedClassAttr;
  std::string ghostedFont = "<FONT COLOR=C0C0C0 >";
  // EncodeTexts: the page's texts and values escaped as they are written.
  frame::PageValues values = frame::PageValues::AsSet;
};

// One render of one control: what the views read and where their pieces go. Every piece is
// built in `piece` (cleared, its capacity kept) and written from there.
struct Render {
  ASPListView& view;
  frame::PageFrame& sink;
  Attributes attr;
  std::string piece;
  // Sorting and paging: what the links carry, and the page shown once the items are counted.
  ListLinks links;
  // The pager's words: the page's, or the process's.
  const ListViewWords& words;
  // A bound list: the items made for the shown page, alive for the render.
  std::shared_ptr<ASPListItems> boundItems;

  // The collections the control holds; ObjectNotSet when it holds none (before OnStartPage,
  // after OnEndPage, or set to none).
  const ASPListItems& ListItems() const;
  const ASPColumnHeaders& ColumnHeaders() const;
};

// CLASS="Class" of an item's cell; a ghosted item's in the accessible markup with its hooks.
inline const std::string& ItemCellClass(const Attributes& attr, bool ghosted) {
  return attr.accessible && ghosted ? attr.ghostedClassAttr : attr.classAttr;
}

// Show's first step, before it looks at View: the attribute texts, and a Width or Height of 0
// replaced by 350 or 200 in the control itself.
Render PrepareRender(ASPListView& view);

void RenderIconView(Render& render);
void RenderSmallIconView(Render& render);
void RenderListView(Render& render);
void RenderReportView(Render& render);
// The modern markup of every view, its pager included; a View outside 0 to 3 writes nothing.
void RenderModern(Render& render);

// Show's first step with AllowSorting or AllowPaging, before any piece: asks the page context
// for Request (ObjectNotSet without one), derives PageName and reads the list's parameters; a
// valid sort parameter becomes the control's Sorted, SortKey and SortOrder. Also writes
// QueryString back in its normalised form. Without either member nothing is read. For a render
// (`forRender`), the links carry what the list's page state hands it before its QueryString.
ListLinks ReadListLinks(ASPListView& view, bool forRender = false);

// ReadState: the requested sort as ReadListLinks applies it, and the requested page, clamped to
// the pages the items make, into CurrentPage.
void ReadListState(ASPListView& view);

// With EncodeTexts, the StateName and QueryString the links write, attribute-escaped once; the
// request was read with the names as set.
void EncodeLinkTexts(ListLinks& links, frame::PageValues values);

// The items a view renders: the shown page, in sorted order when Sorted. Sets the page count
// and the shown page in the render, and CurrentPage in the control.
std::vector<ASPListItem*> ShownItems(Render& render);

// A bound list (bound_rows.cpp). The items of the shown page, read from the source; sets the
// page count and shown page as ShownItems does, and the boundaries of the page's first and last
// rows.
bool IsBound(const ASPListView& view);
std::vector<ASPListItem*> ShownRows(Render& render);
// The rows the list shows: the source's total (none when it has none), or the items' count.
std::optional<std::int64_t> RowTotal(const ASPListView& view);
// The page into the pages of that many rows; any page from 1 without a total.
std::int32_t ClampToRows(std::int32_t page, const std::optional<std::int64_t>& total,
                         std::int32_t pageSize);
// The source field a sort by the column reads: none unbound, for a column without a field, or
// for a field the source cannot sort.
std::optional<std::int32_t> SortField(const ASPListView& view, std::int32_t column);
// Whether a request may sort by the column: always for a list of items.
bool SortableColumn(const ASPListView& view, std::int32_t column);
// A bound, paged list whose source keeps a keyset on the shown order.
bool KeysetPaging(const ASPListView& view);

// The column header's SortType; a column without a header, or an unknown type, reads numbers.
lvwASPSortType ColumnSortType(const Render& render, std::int32_t column);

// The pager's entries for the shown page: without a total, no Last.
std::vector<PagerEntry> ShownPagerEntries(const ListLinks& links);
// On a Next link "&" StateName "After=" the page's last boundary, on a Previous link
// "&" StateName "Before=" its first, percent-encoded; nothing else, or without a keyset.
void AppendBoundary(frame::MarkupWriter& out, const ListLinks& links, PagerEntry::Kind kind,
                    std::string_view ampersand);

// The column index (0 the item's Text, n its n-th sub-item) the items are sorted by, or
// nothing when they are not sorted; and whether descending.
std::optional<std::int32_t> SortedColumn(const ASPListView& view);
bool SortsDescending(const ASPListView& view);

// A header cell's link with AllowSorting: <A CLASS HREF="PageName?LVSort=k&LVOrder=X&LVPage=1
// QueryString" >, where X is D when column k is the sorted one ascending, A otherwise.
void AppendSortLinkOpening(frame::MarkupWriter& out, const Render& render, std::int32_t column);

// The pager after "</TABLE>", one piece, with AllowPaging and more than one page.
void EmitPager(Render& render);

// The list's own parameters as the next render writes them, for ASPListView::StateQuery.
std::string StateQueryOf(ASPListView& view);

// The items in position order, taken once per render so the views can index them.
std::vector<ASPListItem*> InOrder(const ASPListItems& items);

// "<TABLE WIDTH=" or "<TABLE HEIGHT=", the size, the padding and spacing text, then the
// background colour, grid and background image attributes, blanks kept when they are empty.
void AppendTableStart(frame::MarkupWriter& out, const Render& render, std::string_view opening,
                      std::int32_t size, std::string_view spacing);

// ALT="ToolTipText", or nothing without a tooltip.
void AppendAltAttr(frame::MarkupWriter& out, std::string_view toolTipText,
                   frame::PageValues values);

// <IMG SRC="ImagePath file" ALT="ToolTipText" tail.
void AppendItemImage(frame::MarkupWriter& out, const Render& render, std::string_view file,
                     std::string_view toolTipText, std::string_view tail);

enum class LabelForm { Large, Small };

// The content of an item's cell: link, image, text with colour and bold; a ghosted item only
// its image and grey text.
void AppendItemLabel(frame::MarkupWriter& out, const Render& render, const ASPListItem& item,
                     LabelForm form);

// <FONT COLOR=foreColor ><B>text</B></FONT>, the font and bold tags only when set.
void AppendStyledText(frame::MarkupWriter& out, std::string_view foreColor, bool bold,
                      std::string_view text, frame::PageValues values);

}  // namespace hx::list
