// The accessible markup: golden pieces for the nodes that carry its attributes, and a table of
// trees showing that it only adds to the classic markup, which AccessibleMarkup False writes.

#include <gtest/gtest.h>

#include <regex>

#include "hx/tree_texts.h"
#include "tree_test_support.h"

namespace {

using treetest::Build;
using treetest::Page;
using Pieces = std::vector<std::string>;

// Each caller passes a newly built Page, so the result holds the pieces of one Show: the wrapper's
// opening, one piece for each visible node, and the wrapper's end.
Pieces Render(Page& page) {
  page.tree.Show();
  return page.Writes();
}

// Style 7: A (open, a picture without tool tip) with leaves A1 (URL, picture, tool tip) and A2;
// B closed with a child.
void BuildExample(Page& page) {
  // Each triple is parent key, own key and text, with an empty parent for a root. Parents stand
  // before their children.
  Build(page.Nodes(),
        {{"", "a", "A"}, {"a", "a1", "A1"}, {"a", "a2", "A2"}, {"", "b", "B"}, {"b", "b1", "B1"}});
  page.Nodes().Item("a")->Image("f.gif");
  auto a1 = page.Nodes().Item("a1");
  a1->URL("a1.asp");
  a1->Image("d.gif");
  a1->ToolTipText("tip");
}

TEST(TreeAccessible, TogglesImagesAndTheSelectedLink) {
  // The request names only a1, yet A is expected open: selecting a node also opens the branch that
  // holds it. B stays closed, so B1 has no piece below.
  Page page({{"sNode", "a1"}, {"Exp", "Y"}});
  BuildExample(page);
  page.tree.AccessibleMarkup(true);
  // Adjacent raw literals join into one string, so only a comma starts a new piece. The six
  // expected pieces are the opening, A, A1, A2, B and the end.
  EXPECT_EQ(
      Render(page),
      (Pieces{
          R"(<NOBR><SPAN  role="navigation" aria-label="Tree" >)",
          // Open, with children: the minus link is named and expanded, its image's ALT names it
          // for readers without ARIA; the picture without a tool tip is decorative.
          R"(<A aria-expanded="true" aria-label="Close A"  HREF="tree.asp?Node=a1&sNode=a&Exp=N" >)"
          R"(<IMG ALT="Close A" ALIGN=ABSMIDDLE SRC="img/tv_minusdotst.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
          R"(<IMG ALIGN=ABSMIDDLE ALT="" SRC="img/f.gif" WIDTH=16 HEIGHT=16 BORDER=0>&nbsp;A<BR>)",
          // The selected leaf: its link carries the hook class and aria-current; its picture
          // keeps the tool tip as ALT.
          R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_dotsl.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_dots.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<A Class="hx-selected" aria-current="true" HREF="a1.asp" TITLE="tip"   >)"
          R"(<IMG ALIGN=ABSMIDDLE ALT="tip" SRC="img/d.gif" WIDTH=16 HEIGHT=16 BORDER=0>)"
          R"(&nbsp;A1</A><BR>)",
          // A leaf without a link.
          R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_dotsl.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(&nbsp;A2<BR>)",
          // Closed, with children.
          R"(<A aria-expanded="false" aria-label="Open B"  HREF="tree.asp?Node=a1&sNode=b&Exp=Y" >)"
          R"(<IMG ALT="Open B" ALIGN=ABSMIDDLE SRC="img/tv_plusdotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
          R"(&nbsp;B<BR>)",
          R"(</SPAN></NOBR>)",
      }));
}

TEST(TreeAccessible, SelectedWithoutLinkGetsASpanAndNamesLeaveMarkupOut) {
  Page page({{"sNode", "b"}, {"Exp", "Y"}});
  // B's text carries an ampersand, quotes and a tag to show the two ways it is written. The
  // toggle's name drops the tag and escapes the quotes but leaves the ampersand, while the visible
  // text comes out unchanged.
  Build(page.Nodes(),
        {{"", "a", "A"}, {"a", "a1", "A1"}, {"", "b", "B & \"b\" <I>x</I>"}, {"b", "b1", "B1"}});
  page.Nodes().Item("a1")->URL("a1.asp");
  page.tree.AccessibleMarkup(true);
  page.tree.Class("menu");
  // Gives each toggle link a NAME with the node's key and ends its address with the same key as
  // fragment, as in NAME "a" and "#a".
  page.tree.AutoScrolling(true);
  EXPECT_EQ(
      Render(page),
      (Pieces{
          R"(<NOBR><SPAN Class="menu" role="navigation" aria-label="Tree" >)",
          R"(<A aria-expanded="false" aria-label="Open A" NAME="a" HREF="tree.asp?Node=b&sNode=a&Exp=Y#a" >)"
          R"(<IMG ALT="Open A" ALIGN=ABSMIDDLE SRC="img/tv_plusdotst.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>)"
          R"(&nbsp;A<BR>)",
          R"(<A aria-expanded="true" aria-label="Close B & &quot;b&quot; x" NAME="b" )"
          R"(HREF="tree.asp?Node=b&sNode=b&Exp=N#b" >)"
          R"(<IMG ALT="Close B & &quot;b&quot; x" ALIGN=ABSMIDDLE SRC="img/tv_minusdotsb.gif" )"
          R"(WIDTH=16 HEIGHT=20 BORDER=0></A>)"
          R"(&nbsp;<SPAN Class="hx-selected" aria-current="true">B & "b" <I>x</I></SPAN><BR>)",
          R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_dotsb.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
          R"(&nbsp;B1<BR>)",
          R"(</SPAN></NOBR>)",
      }));
}

TEST(TreeAccessible, TextAndPictureToggles) {
  {
    // Style 0: the text is the toggle, so the selected node's toggle link carries the hook.
    Page page({{"sNode", "r"}, {"Exp", "Y"}});
    Build(page.Nodes(), {{"", "r", "Root"}, {"r", "k", "Kid"}});
    // Kid is linked but not selected, so its link must carry the tree's class alone, without the
    // hook class or aria-current.
    page.Nodes().Item("k")->URL("k.asp");
    page.tree.Style(hx::tvwTextOnly);
    // With a class set, the hook has to join it in one attribute, "c hx-selected". Without one, as
    // in the first test, the hook stands there alone.
    page.tree.Class("c");
    page.tree.AccessibleMarkup(true);
    EXPECT_EQ(
        Render(page),
        (Pieces{
            R"(<NOBR><SPAN Class="c" role="navigation" aria-label="Tree" >)",
            R"(<A Class="c hx-selected" aria-current="true" aria-expanded="true" )"
            R"(aria-label="Close Root"  HREF="tree.asp?Node=r&sNode=r&Exp=N" >)"
            R"(&nbsp;Root</A><BR>)",
            R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
            R"(<A Class="c" HREF="k.asp"    >&nbsp;Kid</A><BR>)",
            R"(</SPAN></NOBR>)",
        }));
  }
  {
    // Style 1: the toggle wraps the picture alone (named, and the picture's ALT is the name
    // instead of the tool tip); the selected text without URL gets the SPAN.
    Page page({{"sNode", "r"}, {"Exp", "Y"}});
    Build(page.Nodes(), {{"", "r", "Root"}, {"r", "k", "Kid"}});
    page.Nodes().Item("r")->Image("f.gif");
    page.Nodes().Item("r")->ToolTipText("tip");
    page.tree.Style(hx::tvwPictureText);
    page.tree.AccessibleMarkup(true);
    EXPECT_EQ(
        Render(page),
        (Pieces{
            R"(<NOBR><SPAN  role="navigation" aria-label="Tree" >)",
            R"(<A  aria-expanded="true" aria-label="Close Root"  )"
            R"(HREF="tree.asp?Node=r&sNode=r&Exp=N" >)"
            R"(<IMG ALIGN=ABSMIDDLE ALT="Close Root" SRC="img/f.gif" WIDTH=16 HEIGHT=16 BORDER=0></A>)"
            R"(&nbsp;<SPAN Class="hx-selected" aria-current="true">Root</SPAN><BR>)",
            R"(<IMG ALT="" ALIGN=ABSMIDDLE SRC="img/tv_space.gif" WIDTH=16 HEIGHT=20 BORDER=0>)"
            R"(&nbsp;Kid<BR>)",
            R"(</SPAN></NOBR>)",
        }));
  }
}

TEST(TreeAccessible, WordsComeFromTheReplaceableTable) {
  const hx::TreeTexts english;
  // Default-constructed texts are the English ones. This also fails when an earlier test in the
  // process left its own words in place.
  EXPECT_EQ(hx::CurrentTreeTexts(), english);
  // The literals are split after the escaped bytes because a hex escape takes every hex digit that
  // follows: the "ff" of "ffnen" and the "e" of "en" would otherwise become part of the escape.
  hx::SetTreeTexts({.open = "\xC3\x96"
                            "ffnen",
                    .close = "Schlie\xC3\x9F"
                             "en",
                    .tree = "Baum"});
  Page page({{"sNode", "b"}, {"Exp", "Y"}});
  BuildExample(page);
  page.tree.AccessibleMarkup(true);
  // The words are looked up during the render, so it has to run before the English table is put
  // back on the next line.
  const Pieces pieces = Render(page);
  hx::SetTreeTexts(english);
  EXPECT_EQ(pieces.front(), R"(<NOBR><SPAN  role="navigation" aria-label="Baum" >)");
  // Piece 0 is the wrapper. With b selected, A is closed and its leaves are not written, so piece
  // 1 is A and piece 2 is B.
  EXPECT_NE(pieces[1].find(R"(aria-label="Öffnen A")"), std::string::npos) << pieces[1];
  EXPECT_NE(pieces[2].find(R"(aria-label="Schließen B")"), std::string::npos) << pieces[2];
}

const hx::TreeTexts kGermanTree{.open =
                                    "\xC3\x96"
                                    "ffnen",
                                .close =
                                    "Schlie\xC3\x9F"
                                    "en",
                                .tree = "Baum"};

// The words of a render: the landmark's, and the toggle names of closed A and open B.
std::vector<std::string> TreeWordsOf(const Pieces& pieces) {
  // The pattern itself contains a parenthesis followed by a quote, which would end a raw string
  // without a delimiter, hence the "re".
  static const std::regex label(R"re(aria-label="([^"]*)")re");
  std::vector<std::string> words;
  // These positions hold only for trees where A comes first and is closed; an open A would put its
  // first leaf at position 2. A piece without a label adds no word, so the list gets shorter and
  // the caller's comparison fails.
  for (const std::size_t k : {0U, 1U, 2U}) {
    std::smatch match;
    if (std::regex_search(pieces.at(k), match, label)) words.push_back(match[1]);
  }
  return words;
}

// One control on one thread, bound to a German page and then to an English one: each render
// writes its page's words, and the process's stay as they were.
TEST(TreeAccessible, EachPageGivesItsOwnWords) {
  auto german = std::make_shared<hx::MemoryContext>();
  german->treeWords = std::make_shared<hx::TreeTexts>(kGermanTree);
  auto english = std::make_shared<hx::MemoryContext>();
  english->treeWords = std::make_shared<hx::TreeTexts>();
  hx::ASPTreeView tree;
  // Runs one whole page on the shared control: the request is filled in before OnStartPage, the
  // settings and nodes are given again for each page, and OnEndPage follows Show. The pieces are
  // read from the context, which outlives the binding.
  const auto render = [&tree](const std::shared_ptr<hx::MemoryContext>& context) {
    context->request->url = "/app/tree.asp";
    context->request->query = {{"sNode", "b"}, {"Exp", "Y"}};
    tree.OnStartPage(context);
    tree.ImagePath("img");
    tree.AccessibleMarkup(true);
    Build(*tree.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"", "b", "B"}, {"b", "b1", "B1"}});
    tree.Show();
    tree.OnEndPage();
    return context->response->writes;
  };
  // The German page goes first so that words kept in the control would show up in the English
  // render after it.
  EXPECT_EQ(TreeWordsOf(render(german)), (std::vector<std::string>{"Baum",
                                                                   "\xC3\x96"
                                                                   "ffnen A",
                                                                   "Schlie\xC3\x9F"
                                                                   "en B"}));
  EXPECT_EQ(TreeWordsOf(render(english)), (std::vector<std::string>{"Tree", "Open A", "Close B"}));
  EXPECT_EQ(hx::CurrentTreeTexts(), hx::TreeTexts{});
}

// A context compiled before page settings existed, and one that leaves them unset, get the
// process's words.
class ContextWithoutSettings : public hx::ScriptingContext {
 public:
  // Only these two calls are forwarded to the inner context. Page settings are not, so the tree
  // gets whatever the ScriptingContext base answers for them.
  std::shared_ptr<hx::Response> Response() override { return inner.Response(); }
  std::shared_ptr<hx::Request> Request() override { return inner.Request(); }
  hx::MemoryContext inner;
};

TEST(TreeAccessible, AContextWithoutSettingsGetsTheProcessWords) {
  // The process's words are German from here until they are reset below, and both renders have to
  // happen in between.
  hx::SetTreeTexts(kGermanTree);
  auto plain = std::make_shared<ContextWithoutSettings>();
  plain->inner.request->query = {{"sNode", "b"}, {"Exp", "Y"}};
  hx::ASPTreeView tree;
  tree.OnStartPage(plain);
  // No image path is set here, since only the aria-label values of this render are compared.
  tree.AccessibleMarkup(true);
  Build(*tree.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"", "b", "B"}, {"b", "b1", "B1"}});
  tree.Show();
  Page unset({{"sNode", "b"}, {"Exp", "Y"}});
  Build(unset.Nodes(), {{"", "a", "A"}, {"a", "a1", "A1"}, {"", "b", "B"}, {"b", "b1", "B1"}});
  unset.tree.AccessibleMarkup(true);
  const Pieces unsetPieces = Render(unset);
  // Back to the English defaults before the checks. Later tests in the process depend on it:
  // WithoutAdditions recognises picture names only by the words Open and Close.
  hx::SetTreeTexts({});
  const std::vector<std::string> processWords{"Baum",
                                              "\xC3\x96"
                                              "ffnen A",
                                              "Schlie\xC3\x9F"
                                              "en B"};
  EXPECT_EQ(TreeWordsOf(plain->inner.response->writes), processWords);
  EXPECT_EQ(TreeWordsOf(unsetPieces), processWords);
}

// What the accessible markup adds, taken out again: what stays must be the classic markup.
std::string WithoutAdditions(std::string piece) {
  // The order matters. The SPAN around a selected text is matched with its aria-current, so it
  // must be unwrapped before that attribute is removed everywhere else. The last pattern takes
  // only an empty ALT or a toggle name, because a tool tip such as "tip" belongs to the classic
  // markup too.
  static const std::regex additions[] = {
      std::regex(R"( role="navigation" aria-label="[^"]*")"),
      std::regex(R"(aria-expanded="[^"]*" aria-label="[^"]*" )"),
      std::regex(R"(<SPAN Class="hx-selected" aria-current="true">(.*)</SPAN><BR>)"),
      std::regex(R"( aria-current="true")"),
      std::regex(R"(Class="hx-selected")"),
      std::regex(R"( hx-selected")"),
      std::regex(R"(<IMG ALT="[^"]*" )"),
      std::regex(R"(<IMG ALIGN=ABSMIDDLE ALT="(?:(?:Open|Close) [^"]*)?")"),
  };
  // Paired with the patterns by position, so both arrays must change together. "$1" keeps the
  // selected text when its SPAN goes, and the lone quote closes the class attribute again: "c
  // hx-selected" becomes "c".
  static const char* const replacements[] = {
      "", "", "$1<BR>", "", "", "\"", "<IMG ", "<IMG ALIGN=ABSMIDDLE ",
  };
  for (std::size_t k = 0; k < std::size(additions); ++k) {
    piece = std::regex_replace(piece, additions[k], replacements[k]);
  }
  return piece;
}

TEST(TreeAccessible, AddsAttributesOnlyAndFalseWritesTheClassicMarkup) {
  struct Case {
    std::int32_t style;
    std::int32_t lineStyle;
    const char* cssClass;
    bool autoScrolling;
    std::vector<std::pair<std::string, std::string>> query;
  };
  std::vector<Case> cases;
  // Nine styles, two line styles and four requests make 72 cases, each rendered three times. The
  // requests are: no state, A opened, the leaf A1 selected, and B opened.
  for (std::int32_t style = 0; style <= 8; ++style) {
    for (const std::int32_t lineStyle : {hx::tvwTreeLines, hx::tvwRootLines}) {
      cases.push_back({style, lineStyle, "", false, {}});
      cases.push_back({style, lineStyle, "c", true, {{"sNode", "a"}, {"Exp", "Y"}}});
      cases.push_back({style, lineStyle, "", true, {{"sNode", "a1"}, {"Exp", "Y"}}});
      cases.push_back({style, lineStyle, "c", false, {{"sNode", "b"}, {"Exp", "Y"}}});
    }
  }
  for (const Case& c : cases) {
    const auto render = [&c](int accessible) {
      Page page(c.query);
      BuildExample(page);
      // Adds what the example lacks, a parent with its own link and a leaf picture under B, so
      // that selecting B also covers a selected node that has a URL.
      page.Nodes().Item("b")->URL("b.asp");
      page.Nodes().Item("b1")->Image("d.gif");
      page.tree.Style(c.style);
      page.tree.LineStyle(c.lineStyle);
      // An empty class means that Class is not called at all.
      if (*c.cssClass) page.tree.Class(c.cssClass);
      page.tree.AutoScrolling(c.autoScrolling);
      // -1: never set; 0: set True, then False; 1: True.
      if (accessible >= 0) page.tree.AccessibleMarkup(true);
      if (accessible == 0) page.tree.AccessibleMarkup(false);
      return Render(page);
    };
    const std::string name = "style " + std::to_string(c.style) + ", line style " +
                             std::to_string(c.lineStyle) + ", class \"" + c.cssClass + "\"";
    const Pieces classic = render(-1);
    EXPECT_EQ(render(0), classic) << name;
    Pieces stripped = render(1);
    // Guards the comparison below, which would prove nothing if the accessible render had added
    // nothing.
    EXPECT_NE(stripped, classic) << name;
    // The additions must stay inside existing pieces, since hosts and tests see each write
    // separately. A different count ends the test here.
    ASSERT_EQ(stripped.size(), classic.size()) << name;
    for (std::string& piece : stripped) piece = WithoutAdditions(piece);
    EXPECT_EQ(stripped, classic) << name;
  }
}

}  // namespace
