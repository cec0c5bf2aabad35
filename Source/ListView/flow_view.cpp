// The Icon and SmallIcon views: cells of one size filled row by row, Width / cell width to a
// row. The two views differ only in the figures and texts of their geometry.

#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

struct FlowGeometry {
  std::int32_t cellWidth;
  std::int32_t cellHeight;
  std::string_view itemCellAttrs;  // between an item cell's CLASS and its NOWRAP
  std::string_view fillerCell;
  LabelForm label;  // the image above the text, or the small one beside it
};

// A SmallIcon item cell states no width; only its filler cells do.
constexpr FlowGeometry kIconGeometry{75, 75, " WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER ",
                                     "<TD WIDTH=75 HEIGHT=75 VALIGN=TOP ALIGN=CENTER>&nbsp;</TD>",
                                     LabelForm::Large};
constexpr FlowGeometry kSmallIconGeometry{155, 16, " HEIGHT=16 ALIGN=LEFT ",
                                          "<TD WIDTH=155 HEIGHT=16 ALIGN=LEFT>&nbsp;</TD>",
                                          LabelForm::Small};

void SizeFlowItem(ASPListItem& item, const FlowGeometry& geometry) {
  item.Width(geometry.cellWidth);
  Internal::SetHeight(item, geometry.cellHeight);
}

void AppendItemCell(frame::MarkupWriter& rowText, const Render& render, ASPListItem& item,
                    const FlowGeometry& geometry) {
  SizeFlowItem(item, geometry);
  rowText.Raw("<TD ", ItemCellClass(render.attr, item.Ghosted()), geometry.itemCellAttrs,
              render.attr.noWrapAttr, " >");
  AppendItemLabel(rowText, render, item, geometry.label);
  rowText.Raw("</TD>");
}

void AppendFlowRow(frame::MarkupWriter& rowText, const Render& render,
                   const std::vector<ASPListItem*>& items, const FlowPiece& piece,
                   const FlowGeometry& geometry) {
  if (piece.opensRow) rowText.Raw("<TR>");
  for (std::int32_t i = 0; i < piece.itemCells; ++i) {
    AppendItemCell(rowText, render, *items[static_cast<std::size_t>(piece.firstItem + i)],
                   geometry);
  }
  for (std::int32_t i = 0; i < piece.fillerCells; ++i) rowText.Raw(geometry.fillerCell);
  rowText.Raw(piece.lastRow ? "</TR>" : "</TR><TR>");
}

void RenderFlowView(Render& render, const FlowGeometry& geometry) {
  ASPListView& view = render.view;
  const std::vector<ASPListItem*> items = ShownItems(render);
  frame::MarkupWriter rowText(render.piece);
  AppendTableStart(rowText, render, "<TABLE WIDTH=", view.Width(), " CELLPADDING=0 CELLSPACING=0 ");
  render.sink.EmitFirst(render.piece);
  const auto count = static_cast<std::int32_t>(items.size());
  for (const FlowPiece& piece : FlowRows(count, ItemsPerRow(view.Width(), geometry.cellWidth))) {
    render.piece.clear();
    AppendFlowRow(rowText, render, items, piece, geometry);
    // The item that finds the row full is sized before the row goes out.
    if (!piece.lastRow) {
      SizeFlowItem(*items[static_cast<std::size_t>(piece.firstItem + piece.itemCells)], geometry);
    }
    render.sink.Emit(render.piece);
  }
  render.sink.Emit("</TABLE>");
}

}  // namespace

void RenderIconView(Render& render) {
  RenderFlowView(render, kIconGeometry);
}

void RenderSmallIconView(Render& render) {
  RenderFlowView(render, kSmallIconGeometry);
}

}  // namespace hx::list
