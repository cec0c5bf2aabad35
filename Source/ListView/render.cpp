#include "render.h"

#include "hx/frame/readable_colour.h"
#include "list_internal.h"

namespace hx::list {

const ASPListItems& Render::ListItems() const {
  const auto& items = Internal::HeldListItems(view);
  if (!items) throw AutomationError(ErrorCode::ObjectNotSet, "ListItems");
  return *items;
}

const ASPColumnHeaders& Render::ColumnHeaders() const {
  const auto& headers = Internal::HeldColumnHeaders(view);
  if (!headers) throw AutomationError(ErrorCode::ObjectNotSet, "ColumnHeaders");
  return *headers;
}

Render PrepareRender(ASPListView& view) {
  Attributes attr;
  if (!view.BackColor().empty()) attr.backColorAttr = "BGCOLOR=" + view.BackColor();
  if (view.GridLines()) attr.gridAttr = "BORDER=1 BORDERCOLOR=C0C0C0";
  if (!view.Class().empty()) attr.classAttr = "CLASS=\"" + view.Class() + "\"";
  if (!view.Picture().empty())
    attr.backgroundAttr = "BACKGROUND=" + view.ImagePath() + view.Picture();
  if (view.Width() == 0) view.Width(350);
  if (view.Height() == 0) view.Height(200);
  if (!view.LabelWrap()) attr.noWrapAttr = "NOWRAP";
  if (view.AccessibleMarkup()) {
    attr.accessible = true;
    attr.ghostedClassAttr = "CLASS=\"" + (view.Class().empty() ? "" : view.Class() + " ") +
                            "hx-ghosted\" aria-disabled=\"true\"";
    const std::string& background = view.BackColor().empty() ? "#FFFFFF" : view.BackColor();
    attr.ghostedFont = "<FONT COLOR=" + frame::ReadableColour("C0C0C0", background) + " >";
  }
  return Render{view, Internal::Sink(view), std::move(attr), {}, {}};
}

std::vector<ASPListItem*> InOrder(const ASPListItems& items) {
  std::vector<ASPListItem*> inOrder;
  inOrder.reserve(static_cast<std::size_t>(items.Count()));
  for (const auto& item : items) inOrder.push_back(item.get());
  return inOrder;
}

void AppendTableStart(std::string& out, const Render& render, std::string_view opening,
                      std::int32_t size, std::string_view spacing) {
  out.append(opening);
  AppendNumber(out, size);
  Append(out, {spacing, render.attr.backColorAttr, " ", render.attr.gridAttr, " ",
               render.attr.backgroundAttr, " >"});
}

void AppendAltAttr(std::string& out, std::string_view toolTipText) {
  if (!toolTipText.empty()) Append(out, {"ALT=\"", toolTipText, "\""});
}

void AppendItemImage(std::string& out, const Render& render, const std::string& file,
                     std::string_view toolTipText, std::string_view tail) {
  Append(out, {"<IMG SRC=\"", render.view.ImagePath(), file, "\" "});
  // In the accessible markup an image without a tooltip is named by the text beside it.
  if (toolTipText.empty() && render.attr.accessible) {
    out += "ALT=\"\"";
  } else {
    AppendAltAttr(out, toolTipText);
  }
  out.append(tail);
}

void AppendStyledText(std::string& out, const std::string& foreColor, bool bold,
                      const std::string& text) {
  if (!foreColor.empty()) Append(out, {"<FONT COLOR=", foreColor, " >"});
  if (bold) out += "<B>";
  out += text;
  if (bold) out += "</B>";
  if (!foreColor.empty()) out += "</FONT>";
}

namespace {

// The pieces in which the large and the small label differ; a ghosted text opens with the
// separator, then the grey font.
struct LabelPieces {
  const std::string& (ASPListItem::*image)() const;
  std::string_view imageTail;
  std::string_view separator;
};

constexpr LabelPieces kLarge{&ASPListItem::Icon, " WIDTH=32 HEIGHT=32 BORDER=0 >", "<BR>"};
constexpr LabelPieces kSmall{&ASPListItem::SmallIcon,
                             " ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >", "&nbsp;"};

void AppendLabelImage(std::string& out, const Render& render, const ASPListItem& item,
                      const LabelPieces& form) {
  const std::string& image = (item.*form.image)();
  if (!image.empty()) AppendItemImage(out, render, image, item.ToolTipText(), form.imageTail);
}

// <A CLASS HREF="URL" TARGET="Target" TITLE="ToolTipText" DHTML >, the last three when set.
void AppendLinkOpening(std::string& out, const Render& render, const ASPListItem& item) {
  Append(out, {"<A ", render.attr.classAttr, " HREF=\"", item.URL(), "\""});
  if (!item.Target().empty()) Append(out, {" TARGET=\"", item.Target(), "\""});
  if (!item.ToolTipText().empty()) Append(out, {" TITLE=\"", item.ToolTipText(), "\""});
  if (!item.DHTML().empty()) Append(out, {" ", item.DHTML()});
  out += " >";
}

}  // namespace

void AppendItemLabel(std::string& out, const Render& render, const ASPListItem& item,
                     LabelForm form) {
  const LabelPieces& pieces = form == LabelForm::Large ? kLarge : kSmall;
  if (item.Ghosted()) {
    AppendLabelImage(out, render, item, pieces);
    Append(out, {pieces.separator, render.attr.ghostedFont, item.Text(), "</FONT>"});
    return;
  }
  const bool linked = !item.URL().empty();
  if (linked) AppendLinkOpening(out, render, item);
  AppendLabelImage(out, render, item, pieces);
  out += pieces.separator;
  AppendStyledText(out, item.ForeColor(), item.Bold(), item.Text());
  if (linked) out += "</A>";
}

}  // namespace hx::list
