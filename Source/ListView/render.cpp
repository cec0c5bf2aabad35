/*
 * Turns a list control's properties into the markup pieces its views share. PrepareRender runs
 * first: it escapes and assembles the attribute texts once into a Render, so the per-cell
 * functions only copy them. Those functions append to a MarkupWriter and neither clear nor emit,
 * which leaves each view free to join several calls into one piece. AppendItemLabel combines
 * image, link and styled text into the content of one item cell.
 */
#include "render.h"

#include "hx/frame/readable_colour.h"
#include "list_internal.h"

namespace hx::list {

// Hands out a reference without a share of ownership, so the control must keep holding the
// collection while a view walks it.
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
  if (view.EncodeTexts()) attr.values = frame::PageValues::Encoded;
  // Read before any text is built, because each page text below is escaped according to it.
  const frame::PageValues values = attr.values;
  if (!view.BackColor().empty()) {
    attr.backColorAttr = "BGCOLOR=" + frame::PageUnquotedText(view.BackColor(), values);
  }
  if (view.GridLines()) attr.gridAttr = "BORDER=1 BORDERCOLOR=C0C0C0";
  const std::string cssClass = frame::PageAttributeText(view.Class(), values);
  if (!cssClass.empty()) attr.classAttr = "CLASS=\"" + cssClass + "\"";
  if (!view.Picture().empty()) {
    attr.backgroundAttr =
        "BACKGROUND=" + frame::PageUnquotedText(view.ImagePath() + view.Picture(), values);
  }
  // The sizes are stored before a view reads them for its table and row arithmetic: a small icon
  // view with Width 0 becomes 350, giving 350 / 155 = 2 items to a row.
  if (view.Width() == 0) view.Width(350);
  if (view.Height() == 0) view.Height(200);
  if (!view.LabelWrap()) attr.noWrapAttr = "NOWRAP";
  if (view.AccessibleMarkup()) {
    attr.accessible = true;
    // The class text is already escaped and is joined inside one quoted value: class "row" gives
    // "row hx-ghosted", no class gives "hx-ghosted" alone.
    attr.ghostedClassAttr = "CLASS=\"" + (cssClass.empty() ? "" : cssClass + " ") +
                            "hx-ghosted\" aria-disabled=\"true\"";
    // The two branches differ in type, so the conditional yields a temporary string, which this
    // reference keeps alive. White stands in when no background is set.
    const std::string& background = view.BackColor().empty() ? "#FFFFFF" : view.BackColor();
    attr.ghostedFont = "<FONT COLOR=" + frame::ReadableColour("C0C0C0", background) + " >";
  }
  frame::PageFrame& sink = Internal::Sink(view);
  // The values follow the member order of Render: piece, links and boundItems start empty, and
  // words is bound by reference rather than copied.
  return Render{view, sink, std::move(attr),
                {},   {},   sink.Setting(&PageSettings::ListWords, CurrentListViewWords()),
                {}};
}

// The pointers own nothing, so the collection has to outlive the vector. Positions here are the
// ones the sorted order refers back to.
std::vector<ASPListItem*> InOrder(const ASPListItems& items) {
  std::vector<ASPListItem*> inOrder;
  inOrder.reserve(static_cast<std::size_t>(items.Count()));
  for (const auto& item : items) inOrder.push_back(item.get());
  return inOrder;
}

void AppendTableStart(frame::MarkupWriter& out, const Render& render, std::string_view opening,
                      std::int32_t size, std::string_view spacing) {
  // The number goes directly between the two texts, so opening must end at the equals sign and
  // spacing must begin with a blank, as in WIDTH=350 CELLPADDING=1.
  out.Raw(opening);
  out.Number(size);
  out.Raw(spacing, render.attr.backColorAttr, " ", render.attr.gridAttr, " ",
          render.attr.backgroundAttr, " >");
}

void AppendAltAttr(frame::MarkupWriter& out, std::string_view toolTipText,
                   frame::PageValues values) {
  if (!toolTipText.empty()) out.Raw("ALT=\"").Page(toolTipText, values).Raw("\"");
}

void AppendItemImage(frame::MarkupWriter& out, const Render& render, std::string_view file,
                     std::string_view toolTipText, std::string_view tail) {
  const frame::PageValues values = render.attr.values;
  // Path and file name are joined with nothing between them, so ImagePath has to bring its own
  // trailing slash.
  out.Raw("<IMG SRC=\"").Page(render.view.ImagePath(), values).Page(file, values).Raw("\" ");
  // In the accessible markup an image without a tooltip is named by the text beside it.
  if (toolTipText.empty() && render.attr.accessible) {
    out.Raw("ALT=\"\"");
  } else {
    AppendAltAttr(out, toolTipText, values);
  }
  // The tail has to close the image tag; the label tails also carry the size.
  out.Raw(tail);
}

void AppendStyledText(frame::MarkupWriter& out, std::string_view foreColor, bool bold,
                      std::string_view text, frame::PageValues values) {
  if (!foreColor.empty()) out.Raw("<FONT COLOR=").PageUnquoted(foreColor, values).Raw(" >");
  if (bold) out.Raw("<B>");
  out.Page(text, values);
  if (bold) out.Raw("</B>");
  if (!foreColor.empty()) out.Raw("</FONT>");
}

namespace {

// The pieces in which the large and the small label differ; a ghosted text opens with the
// separator, then the grey font.
struct LabelPieces {
  // A pointer to member selects which stored image the shared label code reads, so both sizes use
  // the same functions.
  frame::StoredText ASPListItem::State::*image;
  std::string_view imageTail;
  std::string_view separator;
};

constexpr LabelPieces kLarge{&ASPListItem::State::icon, " WIDTH=32 HEIGHT=32 BORDER=0 >", "<BR>"};
constexpr LabelPieces kSmall{&ASPListItem::State::smallIcon,
                             " ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >", "&nbsp;"};

void AppendLabelImage(frame::MarkupWriter& out, const Render& render, const ASPListItem& item,
                      const LabelPieces& form) {
  const ASPListItem::State& f = Internal::Of(item);
  const frame::StoredText& image = f.*form.image;
  // Without an image nothing is written here, yet the caller still writes the separator before the
  // text.
  if (!image.empty()) AppendItemImage(out, render, image, f.toolTipText, form.imageTail);
}

// <A CLASS HREF="URL" TARGET="Target" TITLE="ToolTipText" DHTML >, the last three when set.
void AppendLinkOpening(frame::MarkupWriter& out, const Render& render, const ASPListItem& item) {
  const ASPListItem::State& f = Internal::Of(item);
  const frame::PageValues values = render.attr.values;
  out.Raw("<A ", render.attr.classAttr, " HREF=\"").PageAddress(f.url, values).Raw("\"");
  if (!f.Target().empty()) out.Raw(" TARGET=\"").Page(f.Target(), values).Raw("\"");
  if (!f.toolTipText.empty()) out.Raw(" TITLE=\"").Page(f.toolTipText, values).Raw("\"");
  if (!f.DHTML().empty()) out.Raw(" ", f.DHTML());
  out.Raw(" >");
}

}  // namespace

// Every item cell of the flow and list views comes through here: flattened, its dozens of small
// appends stay a few stores each instead of calls.
[[gnu::flatten]] void AppendItemLabel(frame::MarkupWriter& out, const Render& render,
                                      const ASPListItem& item, LabelForm form) {
  const LabelPieces& pieces = form == LabelForm::Large ? kLarge : kSmall;
  const ASPListItem::State& f = Internal::Of(item);
  if (item.Ghosted()) {
    AppendLabelImage(out, render, item, pieces);
    out.Raw(pieces.separator, render.attr.ghostedFont).Page(f.text, render.attr.values);
    out.Raw("</FONT>");
    // Leaving here keeps a ghosted item free of the link, its own colour and bold.
    return;
  }
  // Decided once so that the opening and closing link tags always pair up; the image lies between
  // them and is part of the link.
  const bool linked = !f.url.empty();
  if (linked) AppendLinkOpening(out, render, item);
  AppendLabelImage(out, render, item, pieces);
  out.Raw(pieces.separator);
  AppendStyledText(out, f.ForeColor(), item.Bold(), f.text, render.attr.values);
  if (linked) out.Raw("</A>");
}

}  // namespace hx::list
