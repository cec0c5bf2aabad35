#include "tree_render.h"

#include <charconv>
#include <iterator>
#include <string_view>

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
        altShown_(!f_.toolTipText.empty()) {}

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

  void AppendUrlLink() {
    Put("<A ").append(tree_.classText).append(" HREF=\"").append(f_.url).append("\" ");
    if (!f_.toolTipText.empty()) Put("TITLE=\"").append(f_.toolTipText).append("\"");
    Put(" ");
    if (!f_.target.empty()) Put("TARGET=\"").append(f_.target).append("\"");
    Put(" ").append(f_.dhtml).append(" >");
  }

  void AppendToggleLink() {
    Put("<A ").append(tree_.classText).append(" ");
    AppendAnchorName();
    Put(" HREF=\"");
    AppendToggleAddress();
    Put("\" >");
  }

  // A 16 by 20 image of the ImagePath folder.
  void AppendImage(std::string_view file) {
    Put("<IMG ALIGN=ABSMIDDLE SRC=\"")
        .append(tree_.imagePath)
        .append(file)
        .append("\" WIDTH=16 HEIGHT=20 BORDER=0>");
  }

  void AppendToggleImage(std::string_view file) {
    Put("<A ");
    AppendAnchorName();
    Put(" HREF=\"");
    AppendToggleAddress();
    Put("\" >");
    AppendImage(file);
    Put("</A>");
  }

  void AppendIndent() {
    const std::int64_t levels = tree_.effectiveLineStyle == tvwRootLines ? f_.level : f_.level - 1;
    const std::int64_t width = f_.level == 0 ? 0 : 16 * levels;
    if (width <= 0) return;
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), width).ptr;
    Put("<IMG ALIGN=ABSMIDDLE SRC=\"")
        .append(tree_.imagePath)
        .append("tv_space.gif\" WIDTH=")
        .append(digits, written)
        .append(" HEIGHT=20 BORDER=0>");
  }

  void AppendPlusMinus() {
    // A root under tvwTreeLines has no toggle image; its picture or text becomes the toggle.
    if (f_.level == 0 && tree_.effectiveLineStyle != tvwRootLines) return;
    AppendIndent();
    if (f_.children > 0) {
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
    if (level != 0 || lineStyle != 0 || f_.children <= 0) {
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
    if (altShown_) Put("ALT=\"").append(f_.toolTipText).append("\"");
    Put(" SRC=\"").append(tree_.imagePath).append(file).append("\" WIDTH=16 HEIGHT=16 BORDER=0>");
  }

  void AppendText() {
    if (pictureInToggle_) {
      Put("</A>");
      linkOpen_ = !f_.url.empty();
      if (linkOpen_) AppendUrlLink();
    }
    Put("&nbsp;");
    if (!f_.foreColor.empty()) Put("<FONT Color=").append(f_.foreColor).append(" >");
    if (f_.bold) {
      Put("<B>").append(f_.text).append("</B>");
    } else {
      Put(f_.text);
    }
    if (!f_.foreColor.empty()) Put("</FONT>");
    if (linkOpen_) Put("</A>");
  }

  std::string& out_;
  const TreeViewFields& tree_;
  const std::string& pageName_;
  const NodeFields& f_;
  const TreeLines& lines_;
  bool altShown_;  // ALT="ToolTipText" on the picture; a toggle link around it drops it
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
  piece.append("<NOBR><SPAN ").append(tree.classText).append(" >");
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
