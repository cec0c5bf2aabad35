#include "tree_render.h"

#include <charconv>
#include <iterator>
#include <string_view>

#include "hx/tree_texts.h"
#include "link_text.h"

namespace hx::tree {
namespace {

// Styles 1, 3, 5 and 7 draw the node's picture.
bool HasPicture(std::int32_t style) {
  return style == tvwPictureText || style == tvwPlusPictureText ||
         style == tvwTreelinesPictureText || style == tvwTreelinesPlusMinusPictureText;
}

// Writes one node's line, template piece by template piece, into the render's one buffer: the
// lead (indent, toggle or tree lines, and the link opening), the picture, then the text.
class NodeLineWriter {
 public:
  NodeLineWriter(std::string& out, const TreeViewFields& tree, const std::string& pageName,
                 const VisibleNode& visible)
      : out_(out),
        tree_(tree),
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
  std::string& Put(std::string_view text) { return out_.append(text); }

  // NAME="Key", when AutoScrolling; keys are escaped in NAME and percent-encoded in addresses,
  // so that any key comes back as it went out and none breaks out of the markup.
  void AppendAnchorName() {
    if (!tree_.autoScrolling) return;
    Put("NAME=\"");
    AppendEscapedHtml(out_, f_.key);
    Put("\"");
  }

  // PageName StateQuery ?sNode=Key &Exp=N or Y #Key (the anchor when AutoScrolling).
  void AppendToggleAddress() {
    Put(pageName_)
        .append(tree_.stateQuery)
        .append(tree_.stateQuery.empty() ? "?sNode=" : "&sNode=");
    AppendPercentEncoded(out_, f_.key);
    Put(f_.expanded ? "&Exp=N" : "&Exp=Y");
    if (tree_.autoScrolling) {
      Put("#");
      AppendPercentEncoded(out_, f_.key);
    }
  }

  // ClassText; on the link around the selected node's text, in the accessible markup, the hook
  // class joins the page's class and aria-current follows.
  void AppendTextLinkClass() {
    if (!selected_) {
      Put(tree_.classText);
      return;
    }
    const std::string_view classText = tree_.classText;
    if (classText.empty()) {
      Put("Class=\"hx-selected\"");
    } else {
      Put(classText.substr(0, classText.size() - 1)).append(" hx-selected\"");
    }
    Put(" aria-current=\"true\"");
  }

  // aria-expanded and aria-label="Open Text" or "Close Text", in the accessible markup.
  void AppendToggleState() {
    if (!accessible_) return;
    Put(f_.expanded ? "aria-expanded=\"true\" aria-label=\""
                    : "aria-expanded=\"false\" aria-label=\"");
    AppendToggleName();
    Put("\" ");
  }

  // ALT="Open Text" or "Close Text" on an image that is a toggle link's only content: the
  // link's text then names it for every reader, a text browser or images off included.
  void AppendToggleAlt() {
    Put("ALT=\"");
    AppendToggleName();
    Put("\"");
  }

  // The words of CurrentTreeTexts and the node's Text, as attribute text.
  void AppendToggleName() {
    const TreeTexts& words = CurrentTreeTexts();
    AppendEscapedHtml(out_, f_.expanded ? words.close : words.open);
    Put(" ");
    AppendTextOfMarkup(f_.text);
  }

  // A node's Text is markup: its tags are left out of an attribute, and a quote cannot end it.
  void AppendTextOfMarkup(std::string_view text) {
    bool inTag = false;
    for (const char c : text) {
      if (c == '<') inTag = true;
      if (!inTag) {
        if (c == '"') {
          Put("&quot;");
        } else if (c == '>') {
          Put("&gt;");
        } else {
          out_ += c;
        }
      }
      if (c == '>') inTag = false;
    }
  }

  // ALT="" before the other attributes of a decorative image, in the accessible markup.
  void AppendDecorativeAlt() {
    if (accessible_) Put("ALT=\"\" ");
  }

  void AppendUrlLink() {
    Put("<A ");
    AppendTextLinkClass();
    Put(" HREF=\"").append(f_.url).append("\" ");
    if (!f_.toolTipText.empty()) Put("TITLE=\"").append(f_.toolTipText).append("\"");
    Put(" ");
    if (!f_.target.empty()) Put("TARGET=\"").append(f_.target).append("\"");
    Put(" ").append(f_.dhtml).append(" >");
  }

  // Around the node's text, or in the picture styles around its picture alone.
  void AppendToggleLink() {
    Put("<A ");
    if (HasPicture(tree_.style)) {
      Put(tree_.classText);
    } else {
      AppendTextLinkClass();
    }
    Put(" ");
    AppendToggleState();
    AppendAnchorName();
    Put(" HREF=\"");
    AppendToggleAddress();
    Put("\" >");
  }

  // What an image's ALT says in the accessible markup: nothing (decorative), or the name of the
  // toggle whose link holds the image alone.
  enum class Alt { Empty, ToggleName };

  // A 16 by 20 image of the ImagePath folder.
  void AppendImage(std::string_view file, Alt alt = Alt::Empty) {
    Put("<IMG ");
    if (accessible_ && alt == Alt::ToggleName) {
      AppendToggleAlt();
      Put(" ");
    } else {
      AppendDecorativeAlt();
    }
    Put("ALIGN=ABSMIDDLE SRC=\"")
        .append(tree_.imagePath)
        .append(file)
        .append("\" WIDTH=16 HEIGHT=20 BORDER=0>");
  }

  void AppendToggleImage(std::string_view file) {
    Put("<A ");
    AppendToggleState();
    AppendAnchorName();
    Put(" HREF=\"");
    AppendToggleAddress();
    Put("\" >");
    AppendImage(file, Alt::ToggleName);
    Put("</A>");
  }

  void AppendIndent() {
    const std::int64_t levels = tree_.effectiveLineStyle == tvwRootLines ? f_.level : f_.level - 1;
    const std::int64_t width = f_.level == 0 ? 0 : 16 * levels;
    if (width <= 0) return;
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), width).ptr;
    Put("<IMG ");
    AppendDecorativeAlt();
    Put("ALIGN=ABSMIDDLE SRC=\"")
        .append(tree_.imagePath)
        .append("tv_space.gif\" WIDTH=")
        .append(digits, written)
        .append(" HEIGHT=20 BORDER=0>");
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
      if (f_.url.empty()) return;
      AppendUrlLink();
      linkOpen_ = true;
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
    Put("<IMG ALIGN=ABSMIDDLE ");
    if (altShown_) {
      Put("ALT=\"").append(f_.toolTipText).append("\"");
    } else if (accessible_ && pictureInToggle_) {
      AppendToggleAlt();
    } else if (accessible_) {
      Put("ALT=\"\"");
    }
    Put(" SRC=\"").append(tree_.imagePath).append(file).append("\" WIDTH=16 HEIGHT=16 BORDER=0>");
  }

  void AppendText() {
    if (pictureInToggle_) {
      Put("</A>");
      linkOpen_ = !f_.url.empty();
      if (linkOpen_) AppendUrlLink();
    }
    Put("&nbsp;");
    // The selected node's text without a link of its own is marked by a SPAN instead.
    const bool selectedSpan = selected_ && !linkOpen_;
    if (selectedSpan) Put("<SPAN Class=\"hx-selected\" aria-current=\"true\">");
    if (!f_.foreColor.empty()) Put("<FONT Color=").append(f_.foreColor).append(" >");
    if (f_.bold) {
      Put("<B>").append(f_.text).append("</B>");
    } else {
      Put(f_.text);
    }
    if (!f_.foreColor.empty()) Put("</FONT>");
    if (selectedSpan) Put("</SPAN>");
    if (linkOpen_) Put("</A>");
  }

  std::string& out_;
  const TreeViewFields& tree_;
  const std::string& pageName_;
  const NodeFields& f_;
  const TreeLines& lines_;
  bool altShown_;  // ALT="ToolTipText" on the picture; a toggle link around it drops it
  bool accessible_;
  bool selected_;  // the SelectedItem, marked in the accessible markup
  bool linkOpen_ = false;
  bool pictureInToggle_ = false;
};

}  // namespace

void AppendNodePiece(std::string& out, const TreeViewFields& tree, const std::string& pageName,
                     const VisibleNode& visible) {
  NodeLineWriter(out, tree, pageName, visible).WriteNodeLine();
  out += "<BR>";
}

std::string NodePiece(const TreeViewFields& tree, const std::string& pageName,
                      const VisibleNode& visible) {
  std::string piece;
  AppendNodePiece(piece, tree, pageName, visible);
  return piece;
}

// Each piece is built in the one buffer and written from it.
void RenderTree(const TreeViewFields& tree, const ASPNodes& nodes, const std::string& pageName,
                frame::PageFrame& frame) {
  std::string piece;
  piece.append("<NOBR><SPAN ").append(tree.classText);
  if (tree.accessibleMarkup) {
    piece.append(" role=\"navigation\" aria-label=\"");
    AppendEscapedHtml(piece, CurrentTreeTexts().tree);
    piece.append("\"");
  }
  piece.append(" >");
  frame.EmitFirst(piece);
  TreeWalk walk(nodes, tree.style, tree.effectiveLineStyle);
  while (const VisibleNode* visible = walk.Next()) {
    piece.clear();
    AppendNodePiece(piece, tree, pageName, *visible);
    frame.Emit(piece);
  }
  frame.Emit("</SPAN></NOBR>");
}

}  // namespace hx::tree
