// The modern markup of the tree:
//
//   <nav class="hx-tree hx-style-7 hx-lines hx-plus hx-pictures hx-rootlines" aria-label="Tree">
//   <ul><li><a class="hx-toggle" href="..." aria-expanded="true">Close A</a><img ...>A
//     <ul><li><a href="a1.asp" class="hx-selected" aria-current="true">A1</a></li></ul></li>
//   </ul></nav>
//
// One list item per visible node, nested as the nodes are; the Style and LineStyle are classes
// on the wrapper, and the theme draws the plus/minus signs and the tree lines from them. Every
// toggle's content names its action: "Open A" or "Close A" (the theme shows a sign in its
// place), the picture's ALT when the picture is the toggle, or the words in front of the text
// when the text is.

#include <algorithm>
#include <string_view>
#include <vector>

#include "hx/frame/css_values.h"
#include "hx/frame/markup_writer.h"
#include "hx/tree_texts.h"
#include "link_text.h"
#include "tree_render.h"

namespace hx::tree {
namespace {

// Which parts a Style shows, from its number: 1 the picture, 2 the plus/minus, 4 the tree lines.
struct StyleParts {
  explicit StyleParts(std::int32_t style)
      : known(style >= tvwTextOnly && style <= tvwTreelinesPlusMinusPictureText),
        pictures(known && (style & 1) != 0),
        plusMinus(known && (style & 2) != 0),
        lines(known && (style & 4) != 0) {}

  bool known;
  bool pictures;
  bool plusMinus;
  bool lines;
};

// The tree-wide values as the markup writes them: as the tree holds them, or escaped once when
// the tree encodes.
struct ModernAttributes {
  explicit ModernAttributes(const TreeViewFields& tree)
      : values(EncodesTexts(tree) ? frame::PageValues::Encoded : frame::PageValues::AsSet),
        className(frame::PageAttributeText(tree.className, values)),
        stateQuery(frame::PageAttributeText(tree.stateQuery, values)),
        stateName(frame::PageAttributeText(tree.stateName, values)),
        imagePath(frame::PageAttributeText(tree.imagePath, values)) {}

  frame::PageValues values;
  std::string className;
  std::string stateQuery;
  std::string stateName;
  std::string imagePath;
};

// How a parent opens and closes: by a link of its own that the theme draws as a sign, by its
// picture, or by its text; a leaf has none.
enum class Toggle { None, Sign, Picture, Text };

class ModernNodeWriter {
 public:
  ModernNodeWriter(frame::MarkupWriter& out, const TreeViewFields& tree,
                   const ModernAttributes& attributes, const StyleParts& parts,
                   const std::string& pageName, const NodeFields& f)
      : out_(out),
        tree_(tree),
        attributes_(attributes),
        values_(attributes.values),
        parts_(parts),
        pageName_(pageName),
        f_(f),
        toggle_(ToggleOf()),
        selected_(tree.selectedItem.get() == &f.node) {}

  // <li>, the toggle, the picture and the text; the item stays open for the node's children.
  void WriteItem() {
    out_.Raw("<li");
    AppendAnchorId();
    out_.Raw(">");
    switch (toggle_) {
      case Toggle::Sign:
        AppendSignToggle();
        AppendLinkedText(true);
        break;
      case Toggle::Picture:
        AppendPictureToggle();
        AppendLinkedText(false);
        break;
      case Toggle::Text:
        AppendTextToggle();
        break;
      case Toggle::None:
        AppendLinkedText(true);
        break;
    }
  }

 private:
  // The text toggles where the style has no sign of its own (and for roots under
  // tvwTreeLines, which have neither sign nor lines); in the picture styles the picture does,
  // or, when the node has none, a sign.
  Toggle ToggleOf() const {
    if (!HasChildren(f_)) return Toggle::None;
    const bool rootWithoutLines = f_.level == 0 && tree_.effectiveLineStyle != tvwRootLines;
    if (parts_.plusMinus && !rootWithoutLines) return Toggle::Sign;
    if (!parts_.pictures) return Toggle::Text;
    return f_.image.empty() ? Toggle::Sign : Toggle::Picture;
  }

  // id="Key" (percent-encoded, as the toggle addresses' anchor writes it), when AutoScrolling.
  void AppendAnchorId() {
    if (!tree_.autoScrolling || f_.key.empty()) return;
    out_.Raw(" id=\"").UrlComponent(f_.key).Raw("\"");
  }

  // href="PageName StateQuery ?sNode=Key &Exp=Y or N #Key" aria-expanded="true or false"
  void AppendToggleAttributes() {
    out_.Raw("href=\"");
    WriteToggleAddress(out_, pageName_, attributes_.stateQuery, f_.key, !f_.expanded,
                       tree_.autoScrolling, attributes_.stateName);
    out_.Raw(f_.expanded ? "\" aria-expanded=\"true\"" : "\" aria-expanded=\"false\"");
  }

  // "Open" or "Close" in the render's words.
  std::string_view ActionWord() const {
    return f_.expanded ? tree_.words->close : tree_.words->open;
  }

  // <a class="hx-toggle" href="..." aria-expanded="false">Open A</a>
  void AppendSignToggle() {
    out_.Raw("<a class=\"hx-toggle\" ");
    AppendToggleAttributes();
    out_.Raw(">").Escaped(ActionWord()).Raw(" ").Page(f_.text, values_).Raw("</a>");
  }

  // <a class="hx-toggle-picture" href="..." aria-expanded="false"><img alt="Open A" ...></a>
  void AppendPictureToggle() {
    out_.Raw("<a class=\"hx-toggle-picture\" ");
    AppendToggleAttributes();
    out_.Raw("><img src=\"");
    AppendPictureFile();
    out_.Raw("\" width=\"16\" height=\"16\" alt=\"").Escaped(ActionWord()).Raw(" ");
    AppendTextOfMarkup(f_.text);
    out_.Raw("\"></a>");
  }

  // <a href="..." aria-expanded="false"><span class="hx-action">Open </span>A</a>
  void AppendTextToggle() {
    out_.Raw("<a ");
    AppendToggleAttributes();
    AppendSelectedMark();
    out_.Raw("><span class=\"hx-action\">").Escaped(ActionWord()).Raw(" </span>");
    AppendStyledText();
    out_.Raw("</a>");
  }

  // The node's picture (unless it is the toggle) and text, inside the node's own link when it
  // has one: its URL, or with NodeLinks the link that selects it.
  void AppendLinkedText(bool withPicture) {
    const bool link = !f_.url.empty() || tree_.nodeLinks;
    if (!f_.url.empty()) {
      AppendUrlLinkOpening();
    } else if (tree_.nodeLinks) {
      AppendSelectLinkOpening();
    } else if (selected_) {
      out_.Raw("<span");
      AppendSelectedMark();
      out_.Raw(">");
    }
    if (withPicture) AppendPicture();
    AppendStyledText();
    if (link) {
      out_.Raw("</a>");
    } else if (selected_) {
      out_.Raw("</span>");
    }
  }

  // <a href="URL" title="ToolTipText" target="Target" DHTML>
  void AppendUrlLinkOpening() {
    out_.Raw("<a href=\"").PageAddress(f_.url, values_).Raw("\"");
    if (!f_.toolTipText.empty()) out_.Raw(" title=\"").Page(f_.toolTipText, values_).Raw("\"");
    if (!f_.target.empty()) out_.Raw(" target=\"").Page(f_.target, values_).Raw("\"");
    if (!f_.dhtml.empty()) out_.Raw(" ", f_.dhtml);
    AppendSelectedMark();
    out_.Raw(">");
  }

  // <a href="the address LinkFor gives">
  void AppendSelectLinkOpening() {
    out_.Raw("<a href=\"");
    WriteToggleAddress(out_, pageName_, attributes_.stateQuery, f_.key,
                       f_.expanded && HasChildren(f_), tree_.autoScrolling, attributes_.stateName);
    out_.Raw("\"");
    AppendSelectedMark();
    out_.Raw(">");
  }

  //  class="hx-selected" aria-current="true", on the selected node's text element.
  void AppendSelectedMark() {
    if (selected_) out_.Raw(" class=\"hx-selected\" aria-current=\"true\"");
  }

  // <img src="ImagePath Image" width="16" height="16" alt="ToolTipText">, in the picture styles.
  void AppendPicture() {
    if (!parts_.pictures || f_.image.empty()) return;
    out_.Raw("<img src=\"");
    AppendPictureFile();
    out_.Raw("\" width=\"16\" height=\"16\" alt=\"").Page(f_.toolTipText, values_).Raw("\">");
  }

  // The ExpandedImage while the node is open and has one, else the Image.
  void AppendPictureFile() {
    const std::string_view file =
        f_.expanded && !f_.expandedImage.empty() ? f_.expandedImage : f_.image;
    out_.Raw(attributes_.imagePath).Page(file, values_);
  }

  // [<span style="--hx-fore: ForeColor">][<b>]Text[</b>][</span>]; a ForeColor that is not a
  // CSS colour is left out, so that the theme's colour stands.
  void AppendStyledText() {
    const bool coloured = frame::IsCssColour(f_.foreColor);
    if (coloured) out_.Raw("<span style=\"--hx-fore: ").Escaped(f_.foreColor).Raw("\">");
    if (f_.bold) out_.Raw("<b>");
    out_.Page(f_.text, values_);
    if (f_.bold) out_.Raw("</b>");
    if (coloured) out_.Raw("</span>");
  }

  // A node's Text in an attribute: escaped when the tree encodes; else markup, whose tags are
  // left out and whose quotes cannot end the attribute.
  void AppendTextOfMarkup(std::string_view text) {
    if (values_ == frame::PageValues::Encoded) {
      out_.Page(text, values_);
      return;
    }
    bool inTag = false;
    for (const char c : text) {
      if (c == '<') inTag = true;
      if (!inTag) out_.Escaped(std::string_view(&c, 1));
      if (c == '>') inTag = false;
    }
  }

  frame::MarkupWriter out_;  // a copy: the writer is a reference to the one buffer
  const TreeViewFields& tree_;
  const ModernAttributes& attributes_;
  frame::PageValues values_;
  const StyleParts& parts_;
  const std::string& pageName_;
  const NodeFields& f_;
  Toggle toggle_;
  bool selected_;
};

// The list items still open, root first: a node's item stands inside its parent's list, so the
// items of the nodes that are not its ancestors close before it opens.
class ListNesting {
 public:
  // Closes the items the node does not stand inside and opens its parent's list when it is the
  // first child written. False, with nothing written, when the parent was not written: the
  // node (shown because it is open itself) has no list to stand in.
  bool Enter(frame::MarkupWriter& out, const NodeFields& f) {
    const ASPNode* parent = f.parent;
    if (parent && std::find(open_.begin(), open_.end(), parent) == open_.end()) return false;
    if (!open_.empty() && open_.back() == parent) {
      out.Raw("<ul>");
    } else if (!open_.empty()) {
      out.Raw("</li>");
      open_.pop_back();
      while (!open_.empty() && open_.back() != parent) {
        out.Raw("</ul></li>");
        open_.pop_back();
      }
    }
    open_.push_back(&f.node);
    return true;
  }

  // Closes every item still open.
  void Leave(frame::MarkupWriter& out) {
    if (open_.empty()) return;
    out.Raw("</li>");
    for (std::size_t nested = 1; nested < open_.size(); ++nested) out.Raw("</ul></li>");
    open_.clear();
  }

 private:
  std::vector<const ASPNode*> open_;
};

// <nav class="hx-tree hx-style-N [hx-lines] [hx-plus] [hx-pictures] hx-rootlines|hx-treelines
// [Class]" aria-label="Tree"><ul>
void WriteModernOpening(frame::MarkupWriter& out, const TreeViewFields& tree,
                        const ModernAttributes& attributes, const StyleParts& parts) {
  out.Raw("<nav class=\"hx-tree hx-style-").Number(tree.style);
  if (parts.lines) out.Raw(" hx-lines");
  if (parts.plusMinus) out.Raw(" hx-plus");
  if (parts.pictures) out.Raw(" hx-pictures");
  out.Raw(tree.effectiveLineStyle == tvwRootLines ? " hx-rootlines" : " hx-treelines");
  if (!attributes.className.empty()) out.Raw(" ", attributes.className);
  out.Raw("\" aria-label=").QuotedEscaped(tree.words->tree).Raw("><ul>");
}

}  // namespace

// One piece before the nodes, one per visible node, one after them, as the classic markup.
void RenderModernTree(const TreeViewFields& tree, const ASPNodes& nodes,
                      const std::string& pageName, frame::PageFrame& frame) {
  std::string piece;
  frame::MarkupWriter out(piece);
  const ModernAttributes attributes(tree);
  const StyleParts parts(tree.style);
  WriteModernOpening(out, tree, attributes, parts);
  frame.EmitFirst(piece);
  ListNesting nesting;
  // The lines are the theme's: the walk need not work out the classic images.
  TreeWalk walk(nodes, tvwTextOnly, tree.effectiveLineStyle);
  while (const VisibleNode* visible = walk.Next()) {
    piece.clear();
    const NodeFields& f = Internal(*visible->node);
    if (!parts.known || !nesting.Enter(out, f)) continue;
    ModernNodeWriter(out, tree, attributes, parts, pageName, f).WriteItem();
    frame.Emit(piece);
  }
  piece.clear();
  nesting.Leave(out);
  out.Raw("</ul></nav>");
  frame.Emit(piece);
}

}  // namespace hx::tree
