// Whole renders as golden pieces, written from the markup templates by hand.

#include <gtest/gtest.h>

#include "tree_test_support.h"

namespace {

using treetest::Build;
using treetest::FailureOf;
using treetest::Page;
using treetest::Row;
using Pieces = std::vector<std::string>;

// Two spaces remain where the Class attribute would stand. The expected pieces are compared byte
// for byte, so such gaps in the strings below are part of the markup.
constexpr const char* kOpen = "<NOBR><SPAN  >";
constexpr const char* kClose = "</SPAN></NOBR>";

// Takes the lines by value and edits its own copy. The opening and closing tags are pieces of
// their own because Show writes them separately from the nodes.
Pieces Wrapped(Pieces lines) {
  lines.insert(lines.begin(), kOpen);
  lines.push_back(kClose);
  return lines;
}

// The response collects writes over the life of the page, so a second Show on the same page would
// return the pieces of both renders.
Pieces Render(Page& page) {
  page.tree.Show();
  return page.Writes();
}

// With text alone there is no image to click, so a parent's text becomes the toggle link, while a
// leaf's text links to its URL.
TEST(TreeRender, StyleTextOnly) {
  const auto setUp = [](Page& page) {
    Build(page.Nodes(), {{"", "r", "Root"}, {"r", "k", "Kid"}, {"", "h", "Home"}});
    auto kid = page.Nodes().Item("k");
    kid->URL("kid.asp");
    kid->ToolTipText("tip");
    kid->Target("main");
    page.Nodes().Item("h")->URL("home.asp");
    page.tree.Style(hx::tvwTextOnly);
  };
  // Attributes that are not set leave their separating space behind: Home has no title, target or
  // extra markup, hence the run of blanks before its bracket. Kid is one level deep and gets one
  // 16-pixel spacer.
  const Pieces open = Wrapped({
      R"(<A   HREF="tree.asp?Node=r&sNode=r&Exp=N" >&nbsp;Root</A><BR>)",
      R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
      R"(<A  HREF="kid.asp" TITLE="tip" TARGET="main"  >&nbsp;Kid</A><BR>)",
      R"(<A  HREF="home.asp"    >&nbsp;Home</A><BR>)",
  });
  // Style 0 renders the same under either line style (it forces tvwRootLines).
  for (const std::int32_t lineStyle : {hx::tvwRootLines, hx::tvwTreeLines}) {
    // The request opens r, so its own link now carries Node=r to keep the state and Exp=N to close
    // it.
    Page page({{"sNode", "r"}, {"Exp", "Y"}});
    setUp(page);
    page.tree.LineStyle(lineStyle);
    EXPECT_EQ(Render(page), open) << lineStyle;
  }
  // First request: the closed root's toggle address has no state query.
  Page first;
  // Without a query r stays closed: Kid is not written at all, and the link offers Exp=Y.
  setUp(first);
  EXPECT_EQ(Render(first), Wrapped({R"(<A   HREF="tree.asp?sNode=r&Exp=Y" >&nbsp;Root</A><BR>)",
                                    R"(<A  HREF="home.asp"    >&nbsp;Home</A><BR>)"}));
}

TEST(TreeRender, ClassAnchorsFontAndBold) {
  Page page({{"sNode", "r"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "r", "Root"}, {"r", "k", "Kid"}});
  auto kid = page.Nodes().Item("k");
  kid->URL("kid.asp");
  // Goes into the tag as it stands, quotes included, so the value has to be complete attribute
  // text.
  kid->DHTML("onclick=\"go()\"");
  kid->ForeColor("#FF0000");
  kid->Bold(true);
  page.tree.Style(hx::tvwTextOnly);
  page.tree.Class("menu");
  // Adds a NAME to the toggle link and the matching fragment to its address, here "r" and "#r".
  // The leaf's link to its URL gets neither.
  page.tree.AutoScrolling(true);
  // The leaf's piece needs the x delimiter, because its text contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  EXPECT_EQ(Render(page),
            (Pieces{
                R"(<NOBR><SPAN Class="menu" >)",
                R"(<A Class="menu" NAME="r" HREF="tree.asp?Node=r&sNode=r&Exp=N#r" >)"
                R"(&nbsp;Root</A><BR>)",
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"x(<A Class="menu" HREF="kid.asp"   onclick="go()" >)x"
                R"(&nbsp;<FONT Color=#FF0000 ><B>Kid</B></FONT></A><BR>)",
                kClose,
            }));
}

TEST(TreeRender, StylePictureText) {
  for (const std::int32_t lineStyle : {hx::tvwRootLines, hx::tvwTreeLines}) {
    // Node=s keeps s open while sNode=r with Exp=Y opens r, so both branches show. The links list
    // the state in that order, s before r, although r is displayed first.
    Page page({{"Node", "s"}, {"sNode", "r"}, {"Exp", "Y"}});
    Build(page.Nodes(),
          {{"", "r", "Root"}, {"r", "k", "Kid"}, {"", "s", "Second"}, {"s", "s1", "S1"}});
    auto root = page.Nodes().Item("r");
    root->Image("folder.gif");
    // Drawn in place of Image while the node is open, which is why the expected markup has
    // open.gif and never folder.gif.
    root->ExpandedImage("open.gif");
    root->URL("root.asp");
    root->ToolTipText("tip");
    auto kid = page.Nodes().Item("k");
    kid->Image("doc.gif");
    // The leaf has no URL and so no link to carry a TITLE; its tool tip appears just as the
    // picture's ALT.
    kid->ToolTipText("kt");
    page.Nodes().Item("s")->ExpandedImage("never.gif");  // without Image: never drawn
    page.tree.Style(hx::tvwPictureText);
    page.tree.LineStyle(lineStyle);
    EXPECT_EQ(Render(page),
              Wrapped({
                  // The toggle wraps the picture alone (no ALT); the text links to the URL.
                  R"(<A   HREF="tree.asp?Node=s&Node=r&sNode=r&Exp=N" >)"
                  R"(<IMG ALIGN=ABSMIDDLE  SRC="img/open.gif" WIDTH=16 HEIGHT=16 BORDER=0></A>)"
                  R"(<A  HREF="root.asp" TITLE="tip"   >&nbsp;Root</A><BR>)",
                  R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                  R"(<IMG ALIGN=ABSMIDDLE ALT="kt" SRC="img/doc.gif" WIDTH=16 HEIGHT=16 BORDER=0>)"
                  R"(&nbsp;Kid<BR>)",
                  R"(<A   HREF="tree.asp?Node=s&Node=r&sNode=s&Exp=N" ></A>&nbsp;Second<BR>)",
                  R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                  R"(&nbsp;S1<BR>)",
              }))
        << lineStyle;
  }
}

TEST(TreeRender, StylePlusMinusText) {
  const std::vector<Row> rows = {{"", "r", "Root"},
                                 {"r", "c", "Child"},
                                 {"c", "g", "Grand"},
                                 {"", "s", "Second"},
                                 {"s", "s1", "S1"}};
  const auto render = [&](std::int32_t lineStyle) {
    // Both r and c are open, yet the links carry Node=c alone: an open node implies its ancestors,
    // so r is left out of the state.
    Page page({{"Node", "r"}, {"sNode", "c"}, {"Exp", "Y"}});
    Build(page.Nodes(), rows);
    page.Nodes().Item("g")->URL("g.asp");
    page.tree.Style(hx::tvwPlusMinusText);
    page.tree.LineStyle(lineStyle);
    return Render(page);
  };
  // A leaf gets a 16-pixel spacer where a parent has its plus or minus image. Grand, two levels
  // deep, therefore has 32 pixels of indentation and then 16 more to line up with the toggles.
  EXPECT_EQ(render(hx::tvwRootLines),
            Wrapped({
                R"(<A  HREF="tree.asp?Node=c&sNode=r&Exp=N" >)"
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minus.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
                R"(&nbsp;Root<BR>)",
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"(<A  HREF="tree.asp?Node=c&sNode=c&Exp=N" >)"
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minus.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
                R"(&nbsp;Child<BR>)",
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=32 HEIGHT=20 BORDER=0>)"
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"(<A  HREF="g.asp"    >&nbsp;Grand</A><BR>)",
                R"(<A  HREF="tree.asp?Node=c&sNode=s&Exp=Y" >)"
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_plus.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
                R"(&nbsp;Second<BR>)",
            }));
  // Under tvwTreeLines roots have no image and toggle through their text; a root's child has
  // no indentation, a grandchild 16.
  EXPECT_EQ(render(hx::tvwTreeLines),
            Wrapped({
                R"(<A   HREF="tree.asp?Node=c&sNode=r&Exp=N" >&nbsp;Root</A><BR>)",
                R"(<A  HREF="tree.asp?Node=c&sNode=c&Exp=N" >)"
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minus.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
                R"(&nbsp;Child<BR>)",
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"(<A  HREF="g.asp"    >&nbsp;Grand</A><BR>)",
                R"(<A   HREF="tree.asp?Node=c&sNode=s&Exp=Y" >&nbsp;Second</A><BR>)",
            }));
}

TEST(TreeRender, PicturesTogglesAndLinksAcrossStyles) {
  {
    // Style 3: toggle image, then the picture (ALT from the tool tip), then the URL link.
    Page page({{"sNode", "r"}, {"Exp", "Y"}});
    // A root without a URL and a leaf with one. Here the root's picture stands outside any link,
    // while the leaf's single link encloses both picture and text.
    Build(page.Nodes(), {{"", "r", "R"}, {"r", "k", "K"}});
    auto root = page.Nodes().Item("r");
    root->Image("f.gif");
    root->ExpandedImage("fo.gif");
    root->ToolTipText("tip");
    auto kid = page.Nodes().Item("k");
    kid->Image("d.gif");
    kid->ToolTipText("kt");
    kid->URL("k.asp");
    kid->Target("t");
    page.tree.Style(hx::tvwPlusPictureText);
    EXPECT_EQ(Render(page),
              Wrapped({
                  R"(<A  HREF="tree.asp?Node=r&sNode=r&Exp=N" >)"
                  R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minus.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
                  R"(<IMG ALIGN=ABSMIDDLE ALT="tip" SRC="img/fo.gif" WIDTH=16 HEIGHT=16 BORDER=0>)"
                  R"(&nbsp;R<BR>)",
                  R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                  R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                  R"(<A  HREF="k.asp" TITLE="kt" TARGET="t"  >)"
                  R"(<IMG ALIGN=ABSMIDDLE ALT="kt" SRC="img/d.gif" WIDTH=16 HEIGHT=16 BORDER=0>)"
                  R"(&nbsp;K</A><BR>)",
              }));
  }
  {
    // Style 6 under tvwTreeLines with a class and anchors: the root toggles through its text
    // (with the class), a child through its connector (without it).
    Page page({{"sNode", "a1"}, {"Exp", "Y"}});
    // The request names a1 only, but a has to be open for a1 to be seen, so the ancestor is opened
    // too and offers Exp=N.
    Build(page.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"a1", "x", "X"}, {"", "b", "B"}});
    page.tree.Style(hx::tvwTreelinesPlusMinusText);
    page.tree.LineStyle(hx::tvwTreeLines);
    page.tree.Class("c");
    page.tree.AutoScrolling(true);
    // A1 is the last child of A and takes the connector for a last sibling. Nothing continues
    // below it in that column, so X is indented with a blank, not a vertical line.
    EXPECT_EQ(
        Render(page),
        (Pieces{
            R"(<NOBR><SPAN Class="c" >)",
            R"(<A Class="c" NAME="a" HREF="tree.asp?Node=a1&sNode=a&Exp=N#a" >&nbsp;A</A><BR>)",
            R"(<A NAME="a1" HREF="tree.asp?Node=a1&sNode=a1&Exp=N#a1" >)"
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minusdotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
            R"(&nbsp;A1<BR>)",
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
            R"(&nbsp;X<BR>)",
            R"(&nbsp;B<BR>)",
            kClose,
        }));
  }
  {
    // Style 7 under tvwTreeLines: a root with children wraps its picture (no ALT) in the
    // toggle, and its text then links to its URL.
    Page page;
    // No query, so r is closed: its child is not written and the link offers Exp=Y. Style is left
    // at its default of 7.
    Build(page.Nodes(), {{"", "r", "R"}, {"r", "k", "K"}});
    auto root = page.Nodes().Item("r");
    root->Image("f.gif");
    root->URL("r.asp");
    root->ToolTipText("tip");
    page.tree.LineStyle(hx::tvwTreeLines);
    EXPECT_EQ(Render(page),
              Wrapped({
                  R"(<A   HREF="tree.asp?sNode=r&Exp=Y" >)"
                  R"(<IMG ALIGN=ABSMIDDLE  SRC="img/f.gif" WIDTH=16 HEIGHT=16 BORDER=0></A>)"
                  R"(<A  HREF="r.asp" TITLE="tip"   >&nbsp;R</A><BR>)",
              }));
  }
  {
    // Style 7 under tvwRootLines: a closed last child toggles through its connector and
    // links its text to its URL.
    Page page({{"sNode", "a"}, {"Exp", "Y"}});
    // A is open and A1 closed although it has a child. B follows A, so the column in front of A1
    // is a vertical line, and B, the last root, gets the ending connector.
    Build(page.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"a1", "x", "X"}, {"", "b", "B"}});
    page.Nodes().Item("a1")->URL("a1.asp");
    EXPECT_EQ(
        Render(page),
        Wrapped({
            R"(<A  HREF="tree.asp?Node=a&sNode=a&Exp=N" >)"
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minusdotst.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
            R"(&nbsp;A<BR>)",
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsl.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
            R"(<A  HREF="tree.asp?Node=a&sNode=a1&Exp=Y" >)"
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_plusdotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
            R"(<A  HREF="a1.asp"    >&nbsp;A1</A><BR>)",
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;B<BR>)",
        }));
  }
}

// Roots A (key a, open, leaves A1 and A2) and B, with the default style 7.
Pieces RenderExample(std::int32_t lineStyle, bool withB, std::int32_t style = 7) {
  // The fixed request opens a. Whether B exists decides if A is the last root, which changes both
  // A's own connector and the column in front of its children.
  Page page({{"sNode", "a"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"a", "a2", "A2"}});
  if (withB) Build(page.Nodes(), {{"", "b", "B"}});
  page.tree.LineStyle(lineStyle);
  page.tree.Style(style);
  // Style 5 toggles through the picture, so the root needs one for the link to enclose an image.
  if (style == 5) page.Nodes().Item("a")->Image("f.gif");
  return Render(page);
}

// Connectors depend on position: A1 has a sibling below it and gets tv_dots, A2 is the last child
// and gets tv_dotsb. The same nodes are drawn under both line styles and with and without a second
// root.
TEST(TreeRender, TreeLines) {
  EXPECT_EQ(
      RenderExample(hx::tvwRootLines, true),
      Wrapped({
          R"(<A  HREF="tree.asp?Node=a&sNode=a&Exp=N" >)"
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minusdotst.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
          R"(&nbsp;A<BR>)",
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsl.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dots.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;A1<BR>)",
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsl.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;A2<BR>)",
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;B<BR>)",
      }));
  // The root toggles through its (empty) picture link under tvwTreeLines.
  EXPECT_EQ(RenderExample(hx::tvwTreeLines, true),
            Wrapped({
                R"(<A   HREF="tree.asp?Node=a&sNode=a&Exp=N" ></A>&nbsp;A<BR>)",
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dots.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"(&nbsp;A1<BR>)",
                R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
                R"(&nbsp;A2<BR>)",
                R"(&nbsp;B<BR>)",
            }));
  // Without B the root is first and last at once, which has an image of its own, and its
  // children's column changes from tv_dotsl to tv_space.
  EXPECT_EQ(
      RenderExample(hx::tvwRootLines, false),
      Wrapped({
          R"(<A  HREF="tree.asp?Node=a&sNode=a&Exp=N" >)"
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_minusdotsbt.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
          R"(&nbsp;A<BR>)",
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dots.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;A1<BR>)",
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>&nbsp;A2<BR>)",
      }));
  // Style 5: a plain connector, and the picture is the toggle.
  EXPECT_EQ(RenderExample(hx::tvwRootLines, true, 5)[1],
            R"(<IMG ALIGN=ABSMIDDLE SRC="img/tv_dotst.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
            R"(<A   HREF="tree.asp?Node=a&sNode=a&Exp=N" >)"
            R"(<IMG ALIGN=ABSMIDDLE  SRC="img/f.gif" WIDTH=16 HEIGHT=16 BORDER=0></A>&nbsp;A<BR>)");
}

// The setter accepts such a number and the render does not fail. Visibility still applies: A, A1
// and B each write a bare break, while X stays hidden under the closed A1.
TEST(TreeRender, StyleOutsideTheRangeWritesBreaksAlone) {
  for (const std::int32_t style : {8, -1}) {
    Page page({{"sNode", "a"}, {"Exp", "Y"}});
    Build(page.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"a1", "x", "X"}, {"", "b", "B"}});
    page.tree.Style(style);
    EXPECT_EQ(Render(page), Wrapped({"<BR>", "<BR>", "<BR>"})) << style;
  }
}

// Tags close where they should and no attribute value holds a bracket or a stray quote.
bool WellFormed(const std::string& markup) {
  // A scan with three states: text, inside a tag, and inside a quoted value within a tag. Quotes
  // in plain text are ignored; a quote inside a tag switches the third state on or off.
  bool inTag = false;
  bool inQuote = false;
  for (const char c : markup) {
    if (!inTag) {
      // A closing bracket in text has no tag to close, so a label has to reach the markup escaped
      // for this to pass.
      if (c == '>') return false;
      inTag = c == '<';
    } else if (c == '"') {
      inQuote = !inQuote;
    } else if (inQuote && (c == '<' || c == '>')) {
      return false;
    } else if (!inQuote && c == '<') {
      return false;
    } else if (!inQuote && c == '>') {
      inTag = false;
    }
  }
  // Markup that stops in the middle of a tag or a value fails as well.
  return !inTag && !inQuote;
}

// The HREF of the toggle link that selects `key`, as written.
std::string ToggleAddress(const std::string& markup, const std::string& encodedKey) {
  // The closing ampersand keeps one key from matching the start of a longer one: "sNode=a&" is not
  // found in "sNode=a1&".
  const std::string needle = "sNode=" + encodedKey + "&";
  const std::size_t at = markup.find(needle);
  if (at == std::string::npos) return "";
  // Searches backwards from the match to the HREF that contains it; 6 is the length of the text
  // searched for, so start is the first character of the address.
  const std::size_t start = markup.rfind("HREF=\"", at) + 6;
  return markup.substr(start, markup.find('"', start) - start);
}

// Expects a digit or an upper-case letter A to F and checks nothing: '7' gives 7 and 'C' gives 12.
// The addresses in these tests use upper case.
int Hex(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

// What the host hands the next request: the address's query, split and decoded.
std::vector<std::pair<std::string, std::string>> QueryOf(const std::string& address) {
  std::string query = address.substr(address.find('?') + 1);
  // The fragment is not part of what a browser sends. A # inside a key is written as %23, so the
  // first plain one starts the fragment.
  query = query.substr(0, query.find('#'));
  std::vector<std::pair<std::string, std::string>> values;
  std::size_t start = 0;
  while (start <= query.size()) {
    // The last part has no ampersand after it, so its end is clamped to the length. For "a=1&b=2"
    // the parts are 0 to 3 and 4 to 7; start then becomes 8 and the loop ends.
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string part = query.substr(start, end - start);
    const std::size_t equals = part.find('=');
    std::string value;
    for (std::size_t i = equals + 1; i < part.size(); ++i) {
      if (part[i] == '%') {
        // "%26" gives 2 * 16 + 6 = 38, the ampersand. The extra 2 added to i, with the loop's own
        // step, passes all three characters.
        value += static_cast<char>(Hex(part[i + 1]) * 16 + Hex(part[i + 2]));
        i += 2;
      } else {
        value += part[i];
      }
    }
    values.emplace_back(part.substr(0, equals), value);
    start = end + 1;
  }
  return values;
}

TEST(TreeRender, AnyKeyRoundTripsThroughTheLinks) {
  // The keys hold characters that would split a query, start a fragment, end a quoted attribute or
  // open a tag if they were written as they are.
  const std::string rootKey = "k&1 #\"x";
  const std::string childKey = "c d<";
  // Each request builds a new page with the same nodes, so nothing but the query carries the state
  // from one render to the next.
  const auto request = [&](std::vector<std::pair<std::string, std::string>> query) {
    auto page = std::make_unique<Page>(std::move(query));
    Build(page->Nodes(), {{"", rootKey, "Root"},
                          {rootKey, childKey, "Child"},
                          {childKey, "g", "Grand"},
                          {"", "plain", "Plain"},
                          {"plain", "p1", "P1"}});
    page->tree.AutoScrolling(true);
    return page;
  };

  auto first = request({});
  const std::string markup1 = first->tree.ViewSource();
  EXPECT_TRUE(WellFormed(markup1)) << markup1;
  // An attribute value is escaped for HTML, so the space and the # stay. The same key in an
  // address is percent-encoded instead, as the next checks show.
  EXPECT_NE(markup1.find(R"(NAME="k&amp;1 #&quot;x")"), std::string::npos);
  // Keys of unreserved characters are written as they are.
  EXPECT_NE(markup1.find(R"(NAME="plain" HREF="tree.asp?sNode=plain&Exp=Y#plain")"),
            std::string::npos);
  const std::string address1 = ToggleAddress(markup1, "k%261%20%23%22x");
  EXPECT_EQ(address1, "tree.asp?sNode=k%261%20%23%22x&Exp=Y#k%261%20%23%22x");

  // Follows the link as a browser would. Selecting the root and finding it expanded proves that
  // the decoded key equals the original one.
  auto second = request(QueryOf(address1));
  const std::string markup2 = second->tree.ViewSource();
  EXPECT_TRUE(WellFormed(markup2)) << markup2;
  EXPECT_EQ(second->tree.SelectedItem()->Key(), rootKey);
  EXPECT_TRUE(second->Nodes().Item(rootKey)->Expanded());
  // The child can be seen now, so its own toggle link exists; it carries the open root as Node and
  // the child as sNode.
  const std::string address2 = ToggleAddress(markup2, "c%20d%3C");
  EXPECT_EQ(address2, "tree.asp?Node=k%261%20%23%22x&sNode=c%20d%3C&Exp=Y#c%20d%3C");

  auto third = request(QueryOf(address2));
  const std::string markup3 = third->tree.ViewSource();
  EXPECT_TRUE(WellFormed(markup3)) << markup3;
  EXPECT_EQ(third->tree.SelectedItem()->Key(), childKey);
  // The path is joined from the texts, not the keys, with the default separator.
  EXPECT_EQ(third->tree.SelectedItem()->FullPath(), "Root\\Child");
  EXPECT_TRUE(third->Nodes().Item(rootKey)->Expanded());
  EXPECT_NE(markup3.find("&nbsp;Grand"), std::string::npos);
  // The child is open and implies the root, so the root's key, present in the request, drops out
  // of the new state.
  EXPECT_EQ(third->Fields().stateQuery, "?Node=c%20d%3C");
}

TEST(TreeRender, EmptyTreeWritesTheWrapperAlone) {
  // Keys that match no node are no error, and the selection stays null.
  Page page({{"Node", "x"}, {"sNode", "y"}, {"Exp", "Y"}});
  EXPECT_TRUE(page.tree.Show().IsEmpty());
  EXPECT_EQ(page.Writes(), (Pieces{kOpen, kClose}));
  EXPECT_EQ(page.tree.SelectedItem(), nullptr);
  page.tree.Class("c");
  EXPECT_EQ(page.tree.ViewSource(), R"(<NOBR><SPAN Class="c" ></SPAN></NOBR>)");
}

TEST(TreeRender, OneWritePerVisibleNode) {
  Page page({{"sNode", "a"}, {"Exp", "Y"}});
  Build(page.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"a1", "x", "X"}, {"", "b", "B"}});
  // ViewSource collects the markup without touching the response, which the next check relies on;
  // Show then has to produce the same text.
  const std::string source = page.tree.ViewSource();
  EXPECT_TRUE(page.Writes().empty());
  page.tree.Show();
  ASSERT_EQ(page.Writes().size(), 5u);  // the wrapper's two pieces and A, A1, B
  EXPECT_EQ(page.context->response->Body(), source);
}

TEST(TreeRender, FailuresKeepWhatWasWritten) {
  // A parent whose only child was removed, drawn last with tree lines: out of range.
  Page page;
  Build(page.Nodes(), {{"", "r", "R"}, {"", "p", "P"}, {"p", "q", "Q"}});
  // Removal takes q out of the collection, but p keeps its link to it, so the render still meets p
  // as a parent.
  page.Nodes().Remove("q");
  EXPECT_EQ(FailureOf([&] { page.tree.Show(); }), hx::ErrorCode::OutOfRange);
  // The opening tag and R were written before p failed; the closing tag never follows.
  ASSERT_EQ(page.Writes().size(), 2u);
  EXPECT_EQ(page.Writes()[0], kOpen);
  // Fails in the same way while it is collecting. Had that mode stayed on, the Show below would
  // add no writes to the response.
  EXPECT_EQ(FailureOf([&] { page.tree.ViewSource(); }), hx::ErrorCode::OutOfRange);
  // Capture mode ended with the failure.
  page.tree.Style(hx::tvwPlusPictureText);
  page.tree.Show();
  // The 2 pieces from the failed Show plus 4 new ones: the opening tag, R, P and the closing tag.
  // This style draws no tree lines, so p no longer fails.
  EXPECT_EQ(page.Writes().size(), 6u);
}

TEST(TreeRender, NeedsThePageContext) {
  hx::ASPTreeView tree;
  // Nodes can be built without a page, because the first read of Nodes creates a collection; just
  // the render needs the context.
  tree.Nodes()->Add();
  EXPECT_EQ(FailureOf([&] { tree.Show(); }), hx::ErrorCode::ObjectNotSet);
  EXPECT_EQ(FailureOf([&] { tree.ViewSource(); }), hx::ErrorCode::ObjectNotSet);
  EXPECT_EQ(tree.SelectedItem(), nullptr);  // failed before the state pass

  Page page;
  // Ending the page drops the context again, so Show fails as it does on a tree that was never
  // bound, and before it writes even the opening tag.
  page.tree.OnEndPage();
  EXPECT_EQ(FailureOf([&] { page.tree.Show(); }), hx::ErrorCode::ObjectNotSet);
  EXPECT_TRUE(page.Writes().empty());
}

}  // namespace
