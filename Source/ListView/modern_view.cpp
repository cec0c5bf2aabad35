// The modern markup of the four views, for the shipped theme: HTML5 without presentational
// attributes, the look left to the style sheet. Every view stands in one wrapper:
//
//   <div class="hx-list hx-list-VIEW [hx-grid] [hx-nowrap] Class" style="--hx-back: ...">
//     Report:          <table>[<colgroup>]<thead><tr><th scope="col">...</tr></thead>
//                      <tbody><tr><td>item</td><td>sub-item</td>...</tr>...</tbody></table>
//     Icon, SmallIcon: <ul class="hx-figures"><li><figure>[img]<figcaption>[link]text[/link]
//                      </figcaption></figure></li>...</ul>
//     List:            <ul class="hx-columns"><li>[link][img]text</li>...</ul>
//     [<nav class="hx-pager" aria-label="Pages"><ul><li>...</li></ul></nav>]
//   </div>
//
// One piece for the opening, one per item, one for the closing, the pager's and "</div>".

#include <optional>

#include "hx/frame/custom_properties.h"
#include "layout.h"
#include "list_internal.h"
#include "render.h"

namespace hx::list {
namespace {

using frame::MarkupWriter;
using frame::PageValues;

struct ModernView {
  std::string_view wrapperClass;  // after hx-list
  std::string_view listOpening;   // after the wrapper's opening
  std::string_view listClosing;
  LabelForm label;
};

constexpr ModernView kModernIcon{"hx-list-icon", "<ul class=\"hx-figures\">", "</ul>",
                                 LabelForm::Large};
constexpr ModernView kModernSmallIcon{"hx-list-smallicon", "<ul class=\"hx-figures\">", "</ul>",
                                      LabelForm::Small};
constexpr ModernView kModernList{"hx-list-list", "<ul class=\"hx-columns\">", "</ul>",
                                 LabelForm::Small};
constexpr ModernView kModernReport{"hx-list-report", "<table>", "</tbody></table>",
                                   LabelForm::Small};

// <div class="hx-list hx-list-VIEW ..." style="...">
void AppendWrapperOpening(MarkupWriter& out, const Render& render, const ModernView& form) {
  const ASPListView& view = render.view;
  const PageValues values = render.attr.values;
  out.Raw("<div class=\"hx-list ", form.wrapperClass);
  if (view.GridLines()) out.Raw(" hx-grid");
  if (!view.LabelWrap()) out.Raw(" hx-nowrap");
  if (!view.Class().empty()) out.Raw(" ").Page(view.Class(), values);
  out.Raw("\"");
  std::string width = std::to_string(view.Width()) + "px";
  frame::AppendCustomProperties(out, {{"--hx-back", view.BackColor()},
                                      {"--hx-width", width, frame::CustomProperty::Kind::Length}});
  out.Raw(">");
}

// <img src="ImagePath file" alt="ToolTipText" width=".." height="..">: the alt is empty when
// the text beside the image names it.
void AppendImage(MarkupWriter& out, const Render& render, std::string_view file,
                 std::string_view alt, std::string_view size) {
  const PageValues values = render.attr.values;
  out.Raw("<img src=\"").Page(render.view.ImagePath(), values).Page(file, values);
  out.Raw("\" alt=\"").Page(alt, values).Raw("\" ", size, ">");
}

constexpr std::string_view kSmallSize = "width=\"16\" height=\"16\"";
constexpr std::string_view kLargeSize = "width=\"32\" height=\"32\"";

// The text with its colour and bold: <span style="--hx-fore: red"><b>text</b></span>.
void AppendText(MarkupWriter& out, std::string_view foreColor, bool bold, std::string_view text,
                PageValues values) {
  // Most texts have no colour: the check of the value waits for one.
  const bool coloured = !foreColor.empty() && frame::IsCssColour(foreColor);
  if (coloured) {
    out.Raw("<span");
    frame::AppendCustomProperties(out, {{"--hx-fore", foreColor}});
    out.Raw(">");
  }
  if (bold) out.Raw("<b>");
  out.Page(text, values);
  if (bold) out.Raw("</b>");
  if (coloured) out.Raw("</span>");
}

// <a href="URL" target="Target" title="ToolTipText" DHTML>, the last three when set.
void AppendItemLinkOpening(MarkupWriter& out, const Render& render, const ASPListItem::State& f) {
  const PageValues values = render.attr.values;
  out.Raw("<a href=\"").PageAddress(f.url, values).Raw("\"");
  if (!f.Target().empty()) out.Raw(" target=\"").Page(f.Target(), values).Raw("\"");
  if (!f.toolTipText.empty()) out.Raw(" title=\"").Page(f.toolTipText, values).Raw("\"");
  if (!f.DHTML().empty()) out.Raw(" ", f.DHTML());
  out.Raw(">");
}

bool Linked(const ASPListItem& item) {
  return !item.Ghosted() && !Internal::Of(item).url.empty();
}

// The List view's and the Report view's label: [link][small image]text[/link].
void AppendSmallLabel(MarkupWriter& out, const Render& render, const ASPListItem& item) {
  const ASPListItem::State& f = Internal::Of(item);
  const bool linked = Linked(item);
  if (linked) AppendItemLinkOpening(out, render, f);
  if (!f.smallIcon.empty()) AppendImage(out, render, f.smallIcon, f.toolTipText, kSmallSize);
  if (item.Ghosted()) {
    out.Page(f.text, render.attr.values);
  } else {
    AppendText(out, f.ForeColor(), item.Bold(), f.text, render.attr.values);
  }
  if (linked) out.Raw("</a>");
}

// <figure>[image]<figcaption><a>text</a></figcaption></figure>: the link holds the text, so that
// text browsers show it, and the theme stretches it over the figure.
void AppendFigure(MarkupWriter& out, const Render& render, const ASPListItem& item,
                  LabelForm form) {
  const ASPListItem::State& f = Internal::Of(item);
  const bool linked = Linked(item);
  out.Raw("<figure>");
  const bool large = form == LabelForm::Large;
  const frame::StoredText& image = large ? f.icon : f.smallIcon;
  if (!image.empty()) {
    AppendImage(out, render, image, f.toolTipText, large ? kLargeSize : kSmallSize);
  }
  out.Raw("<figcaption>");
  if (linked) AppendItemLinkOpening(out, render, f);
  if (item.Ghosted()) {
    out.Page(f.text, render.attr.values);
  } else {
    AppendText(out, f.ForeColor(), item.Bold(), f.text, render.attr.values);
  }
  out.Raw(linked ? "</a></figcaption></figure>" : "</figcaption></figure>");
}

// <li>label</li>; a ghosted item is greyed by the theme.
void AppendListEntry(MarkupWriter& out, const Render& render, const ASPListItem& item,
                     const ModernView& form) {
  out.Raw(item.Ghosted() ? "<li class=\"hx-ghosted\">" : "<li>");
  if (&form == &kModernList) {
    AppendSmallLabel(out, render, item);
  } else {
    AppendFigure(out, render, item, form.label);
  }
  out.Raw("</li>");
}

// The class of a cell in a column that is not aligned to the start, with its leading blank.
std::string_view AlignClass(const ASPColumnHeader& column) {
  switch (column.Alignment()) {
    case lvwRight:
      return " class=\"hx-end\"";
    case lvwCenter:
      return " class=\"hx-center\"";
    default:
      return {};
  }
}

// <colgroup><col style="--hx-column-width: 150px">...</colgroup> when a column has a width.
void AppendColumnWidths(MarkupWriter& out, const ASPColumnHeaders& columns) {
  bool any = false;
  for (const auto& column : columns) any = any || column->Width() > 0;
  if (!any) return;
  out.Raw("<colgroup>");
  for (const auto& column : columns) {
    out.Raw("<col");
    if (column->Width() > 0)
      out.Raw(" style=\"--hx-column-width: ").Number(column->Width()).Raw("px\"");
    out.Raw(">");
  }
  out.Raw("</colgroup>");
}

// <th scope="col" aria-sort="..."><a href="sort link">[image]Text</a></th>; the theme draws the
// sort arrow of the sorted column.
void AppendHeaderCell(MarkupWriter& out, const Render& render, const ASPColumnHeader& column,
                      std::int32_t index) {
  const PageValues values = render.attr.values;
  out.Raw("<th scope=\"col\"", AlignClass(column));
  if (SortedColumn(render.view) == index) {
    out.Raw(" aria-sort=\"", SortsDescending(render.view) ? "descending" : "ascending", "\"");
  }
  out.Raw(">");
  const bool sortLink = render.links.allowSorting;
  if (sortLink) {
    const ListLinks& links = render.links;
    const bool ascending = SortedColumn(render.view) == index && !SortsDescending(render.view);
    out.Raw("<a href=\"", links.pageName, "?", links.stateName, "Sort=").Number(index);
    out.Raw("&amp;", links.stateName, "Order=", ascending ? "D" : "A");
    if (links.allowPaging) out.Raw("&amp;", links.stateName, "Page=1");
    out.Raw(links.queryString, "\">");
  }
  if (!column.Icon().empty()) AppendImage(out, render, column.Icon(), "", kSmallSize);
  out.Page(column.Text(), values);
  if (sortLink) out.Raw("</a>");
  out.Raw("</th>");
}

void AppendReportHead(MarkupWriter& out, const Render& render) {
  const ASPColumnHeaders& columns = render.ColumnHeaders();
  AppendColumnWidths(out, columns);
  if (!render.view.HideColumnHeaders()) {
    out.Raw("<thead><tr>");
    for (std::int32_t k = 0; k < columns.Count(); ++k) {
      AppendHeaderCell(out, render, Internal::At(columns, k), k);
    }
    out.Raw("</tr></thead>");
  }
  out.Raw("<tbody>");
}

// <tr><td>item</td><td>sub-item</td>...<td></td></tr>; a ghosted row is marked disabled.
// Flattened, as the classic item cells: its many small appends stay a few stores each.
[[gnu::flatten]] void AppendReportRow(MarkupWriter& out, const Render& render,
                                      const ASPListItem& item) {
  const ASPColumnHeaders& columns = render.ColumnHeaders();
  // Fails with the collection's out-of-range error when there is no column, as the classic row.
  const std::shared_ptr<ASPColumnHeader> first = columns.Item(Variant(1));
  const bool ghosted = item.Ghosted();
  out.Raw(ghosted ? "<tr class=\"hx-ghosted\" aria-disabled=\"true\">" : "<tr>");
  out.Raw("<td", AlignClass(*first), ">");
  AppendSmallLabel(out, render, item);
  out.Raw("</td>");
  const ASPListSubItems* subItems = Internal::SubItemsToRender(item);
  const SubItemCells cells = SubItemCellsFor(subItems ? subItems->Count() : 0, columns.Count());
  for (std::int32_t j = 1; j <= cells.written; ++j) {
    const ASPListSubItem::State& f = Internal::Of(Internal::At(*subItems, j - 1));
    out.Raw("<td", AlignClass(Internal::At(columns, j)), ">");
    if (!f.reportIcon.empty()) AppendImage(out, render, f.reportIcon, f.ToolTipText(), kSmallSize);
    if (ghosted) {
      out.Page(f.text, render.attr.values);
    } else {
      AppendText(out, f.ForeColor(), f.bold, f.text, render.attr.values);
    }
    out.Raw("</td>");
  }
  for (std::int32_t i = 0; i < cells.empty; ++i) out.Raw("<td></td>");
  out.Raw("</tr>");
}

// A pager link: PageName?LVPage=p[&LVSort=k&LVOrder=X]QueryString.
void AppendPageAddress(MarkupWriter& out, const Render& render, const PagerEntry& entry) {
  const std::int32_t page = entry.page;
  const ListLinks& links = render.links;
  out.Raw("\"", links.pageName, "?", links.stateName, "Page=").Number(page);
  if (render.view.AllowSorting() && render.view.Sorted()) {
    out.Raw("&amp;", links.stateName, "Sort=").Number(*SortedColumn(render.view));
    out.Raw("&amp;", links.stateName, "Order=", SortsDescending(render.view) ? "D" : "A");
  }
  if (entry.link) AppendBoundary(out, links, entry.kind, "&amp;");
  out.Raw(links.queryString, "\"");
}

// <li><a href="...">word</a></li>; the shown page's number links to itself, marked as the
// current page, and a word that leads nowhere else is plain text.
void AppendPagerEntry(MarkupWriter& out, const Render& render, const PagerEntry& entry) {
  const bool number = entry.kind == PagerEntry::Kind::Number;
  out.Raw("<li>");
  if (entry.link || number) {
    out.Raw("<a href=");
    AppendPageAddress(out, render, entry);
    out.Raw(entry.link ? ">" : " aria-current=\"page\">");
  } else {
    out.Raw("<span>");
  }
  if (number) {
    out.Number(entry.page);
  } else {
    out.Escaped(PagerWord(entry.kind, render.words));
  }
  out.Raw(entry.link || number ? "</a></li>" : "</span></li>");
}

void EmitModernPager(Render& render) {
  const ListLinks& links = render.links;
  if (!links.allowPaging || links.pageCount <= 1) return;
  MarkupWriter out(render.piece);
  render.piece.clear();
  out.Raw("<nav class=\"hx-pager\" aria-label=\"").Escaped(render.words.pages).Raw("\"><ul>");
  for (const PagerEntry& entry : ShownPagerEntries(links)) {
    AppendPagerEntry(out, render, entry);
  }
  out.Raw("</ul></nav>");
  render.sink.Emit(render.piece);
}

const ModernView* ModernViewOf(lvwASPListView view) {
  switch (view) {
    case lvwIcon:
      return &kModernIcon;
    case lvwSmallIcon:
      return &kModernSmallIcon;
    case lvwList:
      return &kModernList;
    case lvwReport:
      return &kModernReport;
  }
  return nullptr;
}

}  // namespace

void RenderModern(Render& render) {
  const ModernView* form = ModernViewOf(render.view.View());
  if (!form) return;  // as the classic markup: nothing written
  const std::vector<ASPListItem*> items = ShownItems(render);
  MarkupWriter out(render.piece);
  render.piece.clear();
  AppendWrapperOpening(out, render, *form);
  out.Raw(form->listOpening);
  if (form == &kModernReport) AppendReportHead(out, render);
  render.sink.EmitFirst(render.piece);
  for (const ASPListItem* item : items) {
    render.piece.clear();
    if (form == &kModernReport) {
      AppendReportRow(out, render, *item);
    } else {
      AppendListEntry(out, render, *item, *form);
    }
    render.sink.Emit(render.piece);
  }
  render.sink.Emit(form->listClosing);
  EmitModernPager(render);
  render.sink.Emit("</div>");
}

}  // namespace hx::list
