#include "tree_render.h"

#include <initializer_list>
#include <string_view>

#include "link_text.h"

namespace hx::tree {
namespace {

// Pieces written one after another, in the template's order.
void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece);
}

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  Append(joined, pieces);
  return joined;
}

// A value in double quotes.
std::string Quoted(std::string_view value) {
  return Join({"\"", value, "\""});
}

// Styles 1, 3, 5 and 7 draw the node's picture.
bool HasPicture(std::int32_t style) {
  return style == tvwPictureText || style == tvwPlusPictureText ||
         style == tvwTreelinesPictureText || style == tvwTreelinesPlusMinusPictureText;
}

// Builds the three parts of one node's line, template piece by template piece.
class NodeLineBuilder {
 public:
  NodeLineBuilder(const TreeViewFields& tree, const std::string& pageName,
                  const VisibleNode& visible)
      : tree_(tree), f_(Internal(*visible.node)), lines_(visible.lines) {
    // Keys are percent-encoded in addresses and escaped in NAME, so that any key comes back
    // as it went out and none breaks out of the markup.
    selectParam_ = Join({tree.stateQuery.empty() ? "?sNode=" : "&sNode=", PercentEncode(f_.key)});
    if (tree.autoScrolling) {
      anchorName_ = Join({"NAME=", Quoted(EscapeHtml(f_.key))});
      anchorRef_ = Join({"#", PercentEncode(f_.key)});
    }
    if (!f_.target.empty()) targetText_ = Join({"TARGET=", Quoted(f_.target)});
    if (!f_.toolTipText.empty()) {
      altText_ = Join({"ALT=", Quoted(f_.toolTipText)});
      titleText_ = Join({"TITLE=", Quoted(f_.toolTipText)});
    }
    toggleAddress_ = Join(
        {pageName, tree.stateQuery, selectParam_, f_.expanded ? "&Exp=N" : "&Exp=Y", anchorRef_});
  }

  std::string BuildNodeLine() {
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
        return "";
    }
    if (HasPicture(style)) AppendPicture();
    AppendText();
    return Join({leadPart_, picturePart_, textPart_});
  }

 private:
  void AppendUrlLink(std::string& out) const {
    Append(out, {"<A ", tree_.classText, " HREF=", Quoted(f_.url), " ", titleText_, " ",
                 targetText_, " ", f_.dhtml, " >"});
  }

  void AppendToggleLink(std::string& out) const {
    Append(out, {"<A ", tree_.classText, " ", anchorName_, " HREF=", Quoted(toggleAddress_), " >"});
  }

  // A 16 by 20 image of the ImagePath folder.
  void AppendImage(std::string& out, std::string_view file) const {
    Append(out, {"<IMG ALIGN=ABSMIDDLE SRC=", Quoted(Join({tree_.imagePath, file})),
                 " WIDTH=16 HEIGHT=20 BORDER=0>"});
  }

  void AppendToggleImage(std::string& out, std::string_view file) const {
    Append(out, {"<A ", anchorName_, " HREF=", Quoted(toggleAddress_), " >"});
    AppendImage(out, file);
    out += "</A>";
  }

  void AppendIndent() {
    const std::int64_t levels = tree_.effectiveLineStyle == tvwRootLines ? f_.level : f_.level - 1;
    const std::int64_t width = f_.level == 0 ? 0 : 16 * levels;
    if (width <= 0) return;
    Append(leadPart_, {"<IMG ALIGN=ABSMIDDLE SRC=", Quoted(Join({tree_.imagePath, "tv_space.gif"})),
                       " WIDTH=", std::to_string(width), " HEIGHT=20 BORDER=0>"});
  }

  void AppendPlusMinus() {
    // A root under tvwTreeLines has no toggle image; its picture or text becomes the toggle.
    if (f_.level == 0 && tree_.effectiveLineStyle != tvwRootLines) return;
    AppendIndent();
    if (f_.children > 0) {
      AppendToggleImage(leadPart_, f_.expanded ? "tv_minus.gif" : "tv_plus.gif");
    } else {
      AppendImage(leadPart_, "tv_space.gif");
    }
  }

  void AppendTreeLines() {
    for (const LineColumn column : lines_.columns) {
      AppendImage(leadPart_, column == LineColumn::Space ? "tv_space.gif" : "tv_dotsl.gif");
    }
    if (lines_.connector.empty()) return;
    if (lines_.toggle) {
      AppendToggleImage(leadPart_, lines_.connector);
    } else {
      AppendImage(leadPart_, lines_.connector);
    }
  }

  // The link that opens before the picture or text. Called with level and line style 0 (styles
  // 0, 1, 4 and 5, and roots under tvwTreeLines), a parent has no toggle image of its own and
  // gets the toggle link here; every other node links to its URL when it has one.
  void OpenNodeLink(std::int32_t level, std::int32_t lineStyle) {
    if (level != 0 || lineStyle != 0 || f_.children <= 0) {
      if (f_.url.empty()) return;
      AppendUrlLink(leadPart_);
      linkOpen_ = true;
      return;
    }
    AppendToggleLink(leadPart_);
    altText_.clear();
    linkOpen_ = true;
    if (HasPicture(tree_.style)) pictureInToggle_ = true;
  }

  void AppendPicture() {
    if (f_.image.empty()) return;
    const std::string& file =
        f_.expanded && !f_.expandedImage.empty() ? f_.expandedImage : f_.image;
    Append(picturePart_, {"<IMG ALIGN=ABSMIDDLE ", altText_, " SRC=",
                          Quoted(Join({tree_.imagePath, file})), " WIDTH=16 HEIGHT=16 BORDER=0>"});
  }

  void AppendText() {
    if (pictureInToggle_) {
      textPart_ += "</A>";
      linkOpen_ = !f_.url.empty();
      if (linkOpen_) AppendUrlLink(textPart_);
    }
    textPart_ += "&nbsp;";
    if (!f_.foreColor.empty()) Append(textPart_, {"<FONT Color=", f_.foreColor, " >"});
    if (f_.bold) {
      Append(textPart_, {"<B>", f_.text, "</B>"});
    } else {
      textPart_ += f_.text;
    }
    if (!f_.foreColor.empty()) textPart_ += "</FONT>";
    if (linkOpen_) textPart_ += "</A>";
  }

  const TreeViewFields& tree_;
  const NodeFields& f_;
  const TreeLines& lines_;
  std::string selectParam_, anchorName_, anchorRef_, targetText_, altText_, titleText_;
  std::string toggleAddress_;
  std::string leadPart_, picturePart_, textPart_;
  bool linkOpen_ = false;
  bool pictureInToggle_ = false;
};

}  // namespace

std::string NodePiece(const TreeViewFields& tree, const std::string& pageName,
                      const VisibleNode& visible) {
  std::string piece = NodeLineBuilder(tree, pageName, visible).BuildNodeLine();
  piece += "<BR>";
  return piece;
}

void RenderTree(const TreeViewFields& tree, const ASPNodes& nodes, const std::string& pageName,
                frame::PageFrame& frame) {
  frame.EmitFirst(Join({"<NOBR><SPAN ", tree.classText, " >"}));
  TreeWalk walk(nodes, tree.style, tree.effectiveLineStyle);
  while (const auto visible = walk.Next()) frame.Emit(NodePiece(tree, pageName, *visible));
  frame.Emit("</SPAN></NOBR>");
}

}  // namespace hx::tree
