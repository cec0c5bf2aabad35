#include "tree_render.h"

#include <string_view>

#include "hx/frame/markup_writer.h"
#include "hx/tree_texts.h"
#include "link_text.h"

namespace hx::tree {
namespace {

// Styles 1, 3, 5 and 7 draw the node's picture.
bool HasPicture(std::int32_t style) {
  return style == tvwPictureText || style == tvwPlusPictureText ||
         style == tvwTreelinesPictureText || style == tvwTreelinesPlusMinusPictureText;
}

// The tree-wide values of one render as the markup writes them: as the tree holds them, or
// escaped once with EncodeTexts.
struct TreeAttributes {
  explicit TreeAttributes(const TreeViewFields& tree)
      : values(EncodesTexts(tree) ? frame::PageValues::Encoded : frame::PageValues::AsSet),
        classText(tree.classText),
        stateQuery(tree.stateQuery),
        imagePath(tree.imagePath) {
    if (values == frame::PageValues::AsSet) return;
    // Class="..." keeps its quotes; what stands between them is the page's.
    if (!classText.empty()) {
      const std::string_view name = std::string_view(classText).substr(7, classText.size() - 8);
      encodedClassText = "Class=\"" + frame::PageAttributeText(name, values) + "\"";
      classText = encodedClassText;
    }
    encodedStateQuery = frame::PageAttributeText(stateQuery, values);
    stateQuery = encodedStateQuery;
    encodedImagePath = frame::PageAttributeText(imagePath, values);
    imagePath = encodedImagePath;
  }
  TreeAttributes(const TreeAttributes&) = delete;
  TreeAttributes& operator=(const TreeAttributes&) = delete;

  frame::PageValues values;
  std::string_view classText;
  std::string_view stateQuery;
  std::string_view imagePath;

 private:
  std::string encodedClassText;
  std::string encodedStateQuery;
  std::string encodedImagePath;
};

// Writes one node's line, template piece by template piece, into the render's one buffer: the
// lead (indent, toggle or tree lines, and the link opening), the picture, then the text.
class NodeLineWriter {
 public:
  NodeLineWriter(frame::MarkupWriter& out, const TreeViewFields& tree,
                 const TreeAttributes& attributes, const std::string& pageName,
                 const VisibleNode& visible)
      : out_(out),
        tree_(tree),
        attributes_(attributes),
        values_(attributes.values),
        pageName_(pageName),
        f_(Internal(*visible.node)),
        lines_(visible.lines),
        altShown_(!f_.toolTipText.empty()),
        accessible_(tree.accessibleMarkup),
        selected_(accessible_ && tree.selectedItem.get() == visible.node) {}

  void WriteNodeLine() {
    const std::int32_t style = tree_.style;
    const std::int32_t level = f_.level;
    const std::int32_t lineStyle = tree_.effectiveLineStyle;
    switch (style) {
      case tvwTextOnly:
      case tvwPictureText:
        AppendIndent();
        OpenNodeLink(0, 0);
        break;
      case tvwPlusMinusText:
      case tvwPlusPictureText:
        AppendPlusMinus();
        OpenNodeLink(level, lineStyle);
        break;
      case tvwTreelinesText:
      case tvwTreelinesPictureText:
        AppendTreeLines();
        OpenNodeLink(0, 0);
        break;
      case tvwTreelinesPlusMinusText:
      case tvwTreelinesPlusMinusPictureText:
        AppendTreeLines();
        OpenNodeLink(level, lineStyle);
        break;
      default:
        return;
    }
    if (HasPicture(style)) AppendPicture();
    AppendText();
  }

 private:
  // NAME="Key", when AutoScrolling; keys are escaped in NAME and percent-encoded in addresses,
  // so that any key comes back as it went out and none breaks out of the markup.
  void AppendAnchorName() {
    if (!tree_.autoScrolling) return;
    out_.Raw("NAME=").QuotedEscaped(f_.key);
  }

  // PageName StateQuery ?sNode=Key &Exp=N or Y #Key (the anchor when AutoScrolling).
  void AppendToggleAddress() {
    WriteToggleAddress(out_, pageName_, attributes_.stateQuery, f_.key, !f_.expanded,
                       tree_.autoScrolling, tree_.stateName);
  }

  // With NodeLinks, the text of a node without a URL selects it and keeps it as it is: the
  // address LinkFor gives.
  void AppendSelectLink() {
    out_.Raw("<A ");
    AppendTextLinkClass();
    out_.Raw(" HREF=\"");
    WriteToggleAddress(out_, pageName_, attributes_.stateQuery, f_.key,
                       f_.expanded && HasChildren(f_), tree_.autoScrolling, tree_.stateName);
    out_.Raw("\" >");
  }

  // The node's own link around its text: its URL, or with NodeLinks the link that selects it.
  // False when the text stays without a link.
  bool OpenTextLink() {
    if (!f_.url.empty()) {
      AppendUrlLink();
    } else if (tree_.nodeLinks) {
      AppendSelectLink();
    } else {
      return false;
    }
    return true;
  }

  // ClassText; on the link around the selected node's text, in the accessible markup, the hook
  // class joins the page's class and aria-current follows.
  void AppendTextLinkClass() {
    if (!selected_) {
      out_.Raw(attributes_.classText);
      return;
    }
    const std::string_view classText = attributes_.classText;
    if (classText.empty()) {
      out_.Raw("Class=\"hx-selected\"");
    } else {
      out_.Raw(classText.substr(0, classText.size() - 1), " hx-selected\"");
    }
    out_.Raw(" aria-current=\"true\"");
  }

  // aria-expanded and aria-label="Open Text" or "Close Text", in the accessible markup.
  void AppendToggleState() {
    if (!accessible_) return;
    out_.Raw(f_.expanded ? "aria-expanded=\"true\" aria-label=\""
                         : "aria-expanded=\"false\" aria-label=\"");
    AppendToggleName();
    out_.Raw("\" ");
  }

  // ALT="Open Text" or "Close Text" on an image that is a toggle link's only content: the
  // link's text then names it for every reader, a text browser or images off included.
  void AppendToggleAlt() {
    out_.Raw("ALT=\"");
    AppendToggleName();
    out_.Raw("\"");
  }

  // The render's words and the node's Text, as attribute text.
  void AppendToggleName() {
    const TreeTexts& words = *tree_.words;
    out_.Escaped(f_.expanded ? words.close : words.open).Raw(" ");
    AppendTextOfMarkup(f_.text);
  }

  // A node's Text is markup: its tags are left out of an attribute, and a quote cannot end it.
  // With EncodeTexts it is plain text, escaped.
  void AppendTextOfMarkup(std::string_view text) {
    if (values_ == frame::PageValues::Encoded) {
      out_.Page(text, values_);
      return;
    }
    bool inTag = false;
    std::size_t run = 0;  // the first byte not yet written
    for (std::size_t at = 0; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '<') inTag = true;
      const std::string_view reference = inTag ? "" : c == '"' ? "&quot;" : c == '>' ? "&gt;" : "";
      if (inTag || !reference.empty()) {
        out_.Raw(text.substr(run, at - run), reference);
        run = at + 1;
      }
      if (c == '>') inTag = false;
    }
    out_.Raw(text.substr(run));
  }

  // ALT="" before the other attributes of a decorative image, in the accessible markup.
  void AppendDecorativeAlt() {
    if (accessible_) out_.Raw("ALT=\"\" ");
  }

  void AppendUrlLink() {
    out_.Raw("<A ");
    AppendTextLinkClass();
    out_.Raw(" HREF=\"").PageAddress(f_.url, values_).Raw("\" ");
    if (!f_.toolTipText.empty()) out_.Raw("TITLE=\"").Page(f_.toolTipText, values_).Raw("\"");
    out_.Raw(" ");
    if (!f_.target.empty()) out_.Raw("TARGET=\"").Page(f_.target, values_).Raw("\"");
    out_.Raw(" ", f_.dhtml, " >");
  }

  // Around the node's text, or in the picture styles around its picture alone.
  void AppendToggleLink() {
    out_.Raw("<A ");
    if (HasPicture(tree_.style)) {
      out_.Raw(attributes_.classText);
    } else {
      AppendTextLinkClass();
    }
    out_.Raw(" ");
    AppendToggleState();
    AppendAnchorName();
    out_.Raw(" HREF=\"");
    AppendToggleAddress();
    out_.Raw("\" >");
  }

  // What an image's ALT says in the accessible markup: nothing (decorative), or the name of the
  // toggle whose link holds the image alone.
  enum class Alt { Empty, ToggleName };

  // A 16 by 20 image of the ImagePath folder.
  void AppendImage(std::string_view file, Alt alt = Alt::Empty) {
    out_.Raw("<IMG ");
    if (accessible_ && alt == Alt::ToggleName) {
      AppendToggleAlt();
      out_.Raw(" ");
    } else {
      AppendDecorativeAlt();
    }
    out_.Raw("ALIGN=ABSMIDDLE SRC=\"", attributes_.imagePath, file,
             "\" WIDTH=16 HEIGHT=20 BORDER=0>");
  }

  void AppendToggleImage(std::string_view file) {
    out_.Raw("<A ");
    AppendToggleState();
    AppendAnchorName();
    out_.Raw(" HREF=\"");
    AppendToggleAddress();
    out_.Raw("\" >");
    AppendImage(file, Alt::ToggleName);
    out_.Raw("</A>");
  }

  void AppendIndent() {
    const std::int64_t levels = tree_.effectiveLineStyle == tvwRootLines ? f_.level : f_.level - 1;
    const std::int64_t width = f_.level == 0 ? 0 : 16 * levels;
    if (width <= 0) return;
    out_.Raw("<IMG ");
    AppendDecorativeAlt();
    out_.Raw("ALIGN=ABSMIDDLE SRC=\"", attributes_.imagePath, "tv_space.gif\" WIDTH=")
        .Number(width);
    out_.Raw(" HEIGHT=20 BORDER=0>");
  }

  void AppendPlusMinus() {
    // A root under tvwTreeLines has no toggle image; its picture or text becomes the toggle.
    if (f_.level == 0 && tree_.effectiveLineStyle != tvwRootLines) return;
    AppendIndent();
    if (HasChildren(f_)) {
      AppendToggleImage(f_.expanded ? "tv_minus.gif" : "tv_plus.gif");
    } else {
      AppendImage("tv_space.gif");
    }
  }

  void AppendTreeLines() {
    for (const LineColumn column : lines_.columns) {
      AppendImage(column == LineColumn::Space ? "tv_space.gif" : "tv_dotsl.gif");
    }
    if (lines_.connector.empty()) return;
    if (lines_.toggle) {
      AppendToggleImage(lines_.connector);
    } else {
      AppendImage(lines_.connector);
    }
  }

  // The link that opens before the picture or text. Called with level and line style 0 (styles
  // 0, 1, 4 and 5, and roots under tvwTreeLines), a parent has no toggle image of its own and
  // gets the toggle link here; every other node links to its URL when it has one.
  void OpenNodeLink(std::int32_t level, std::int32_t lineStyle) {
    if (level != 0 || lineStyle != 0 || !HasChildren(f_)) {
      linkOpen_ = OpenTextLink();
      return;
    }
    AppendToggleLink();
    altShown_ = false;
    linkOpen_ = true;
    if (HasPicture(tree_.style)) pictureInToggle_ = true;
  }

  void AppendPicture() {
    if (f_.image.empty()) return;
    const std::string_view file =
        f_.expanded && !f_.expandedImage.empty() ? f_.expandedImage : f_.image;
    out_.Raw("<IMG ALIGN=ABSMIDDLE ");
    if (altShown_) {
      out_.Raw("ALT=\"").Page(f_.toolTipText, values_).Raw("\"");
    } else if (accessible_ && pictureInToggle_) {
      AppendToggleAlt();
    } else if (accessible_) {
      out_.Raw("ALT=\"\"");
    }
    out_.Raw(" SRC=\"", attributes_.imagePath).Page(file, values_);
    out_.Raw("\" WIDTH=16 HEIGHT=16 BORDER=0>");
  }

  void AppendText() {
    if (pictureInToggle_) {
      out_.Raw("</A>");
      linkOpen_ = OpenTextLink();
    }
    out_.Raw("&nbsp;");
    // The selected node's text without a link of its own is marked by a SPAN instead.
    const bool selectedSpan = selected_ && !linkOpen_;
    if (selectedSpan) out_.Raw("<SPAN Class=\"hx-selected\" aria-current=\"true\">");
    if (!f_.foreColor.empty())
      out_.Raw("<FONT Color=").PageUnquoted(f_.foreColor, values_).Raw(" >");
    if (f_.bold) out_.Raw("<B>");
    out_.Page(f_.text, values_);
    if (f_.bold) out_.Raw("</B>");
    if (!f_.foreColor.empty()) out_.Raw("</FONT>");
    if (selectedSpan) out_.Raw("</SPAN>");
    if (linkOpen_) out_.Raw("</A>");
  }

  frame::MarkupWriter out_;  // a copy: the writer is a reference to the one buffer
  const TreeViewFields& tree_;
  const TreeAttributes& attributes_;
  frame::PageValues values_;
  const std::string& pageName_;
  const NodeFields& f_;
  const TreeLines& lines_;
  bool altShown_;  // ALT="ToolTipText" on the picture; a toggle link around it drops it
  bool accessible_;
  bool selected_;  // the SelectedItem, marked in the accessible markup
  bool linkOpen_ = false;
  bool pictureInToggle_ = false;
};

// Every line of a tree comes through here, and its pieces are dozens of small appends: flattened,
// each append of a literal becomes a few stores, where the compiler's own limits for the file
// would leave many of them calls.
[[gnu::flatten]] void WriteNodePiece(frame::MarkupWriter& out, const TreeViewFields& tree,
                                     const TreeAttributes& attributes, const std::string& pageName,
                                     const VisibleNode& visible) {
  NodeLineWriter(out, tree, attributes, pageName, visible).WriteNodeLine();
  out.Raw("<BR>");
}

void WriteTreeOpening(frame::MarkupWriter& out, const TreeViewFields& tree,
                      const TreeAttributes& attributes) {
  out.Raw("<NOBR><SPAN ", attributes.classText);
  if (tree.accessibleMarkup) {
    out.Raw(" role=\"navigation\" aria-label=").QuotedEscaped(tree.words->tree);
  }
  out.Raw(" >");
}

}  // namespace

// Each piece is built in the one buffer and written from it.
void RenderTree(const TreeViewFields& tree, const ASPNodes& nodes, const std::string& pageName,
                frame::PageFrame& frame) {
  std::string piece;
  frame::MarkupWriter out(piece);
  const TreeAttributes attributes(tree);
  WriteTreeOpening(out, tree, attributes);
  frame.EmitFirst(piece);
  TreeWalk walk(nodes, tree.style, tree.effectiveLineStyle);
  while (const VisibleNode* visible = walk.Next()) {
    piece.clear();
    WriteNodePiece(out, tree, attributes, pageName, *visible);
    frame.Emit(piece);
  }
  frame.Emit("</SPAN></NOBR>");
}

}  // namespace hx::tree
