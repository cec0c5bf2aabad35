// The TreeView demo: about two hundred nodes (the demo computer, a network, favourites, help)
// with pictures, links, targets, tool tips, bold and coloured nodes, and links that switch the
// control's Style, LineStyle, SingleSelect, AutoScrolling and Class. The tree is built once and
// shared (demo_tree.h); each request adds only the nodes it shows.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "demo_pages.h"
#include "demo_tree.h"
#include "layout.h"

namespace hx::host::demo {
namespace {

// Draws the tree page from the query string: the numbers read first feed both the switch links and
// the control's properties. The control is then filled from the shared tree and shown, and the
// panel beside it reports the control's SelectedItem. Properties and Populate come before Show,
// and the selection is read after it. The names here are indexed by the style number, so their
// order has to follow the control's Style values.
constexpr std::array<std::string_view, 8> kStyleNames{"0 Text only",
                                                      "1 Picture, text",
                                                      "2 Plus/minus, text",
                                                      "3 Plus/minus, picture, text",
                                                      "4 Lines, text",
                                                      "5 Lines, picture, text",
                                                      "6 Lines, plus/minus, text",
                                                      "7 Lines, plus/minus, picture, text"};

// The classes the site's style sheet gives the tree.
constexpr std::array<std::string_view, 3> kClasses{"", "serif", "roomy"};

}  // namespace

void TreeViewPage(Page& page) {
  // The upper bound 7 matches the eight entries of kStyleNames and the loop that builds the Style
  // row; the three change together. A request without the parameter gets style 7, with lines,
  // signs and pictures.
  const int style = QueryNumber(page, "style", 0, 7, 7);
  const int lineStyle = QueryNumber(page, "lines", 0, 1, 1);
  const int singleSelect = QueryNumber(page, "single", 0, 1, 0);
  const int autoScrolling = QueryNumber(page, "scroll", 0, 1, 0);
  // The number, not the class name, travels in links and indexes kClasses without a further check,
  // so the bound 2 has to match that array's three entries.
  const int treeClass = QueryNumber(page, "class", 0, 2, 0);
  const int accessible = Accessible(page);

  // Holds the values after reading, defaults included, so every link spells out the full state.
  // The open nodes are not among them: a switch link carries only the settings, while a toggle
  // link carries the open nodes too.
  Settings settings;
  settings.Set("style", std::to_string(style));
  settings.Set("lines", std::to_string(lineStyle));
  settings.Set("single", std::to_string(singleSelect));
  settings.Set("scroll", std::to_string(autoScrolling));
  settings.Set("class", std::to_string(treeClass));
  settings.Set("a11y", std::to_string(accessible));
  settings.Set("markup", std::string(MarkupName(page)));

  BeginPage(page, "TreeView", "/treeview");
  page.Write(
      "<p class=\"intro\">Click a plus box to open a node, a minus box to close it. The tree "
      "keeps no session: the open nodes travel in the query string of every toggle link. "
      "Folder names link to the folder's list.</p>\n<div class=\"switches\">");
  std::vector<Choice> styles;
  for (int s = 0; s < 8; ++s) {
    // Each link changes only the style. With style=7 and single=1 in force, the link for s = 4 has
    // style=4 and keeps single=1.
    styles.push_back({"treeview?" + settings.With("style", std::to_string(s)),
                      std::string(kStyleNames[s]), s == style});
  }
  SwitchRow(page, "Style", styles);
  SwitchRow(page, "LineStyle",
            {{"treeview?" + settings.With("lines", "0"), "0 tvwTreeLines", lineStyle == 0},
             {"treeview?" + settings.With("lines", "1"), "1 tvwRootLines", lineStyle == 1}});
  SwitchRow(page, "SingleSelect",
            {{"treeview?" + settings.With("single", "0"), "False", singleSelect == 0},
             {"treeview?" + settings.With("single", "1"), "True", singleSelect == 1}});
  SwitchRow(page, "AutoScrolling",
            {{"treeview?" + settings.With("scroll", "0"), "False", autoScrolling == 0},
             {"treeview?" + settings.With("scroll", "1"), "True", autoScrolling == 1}});
  SwitchRow(page, "Class",
            {{"treeview?" + settings.With("class", "0"), "(none)", treeClass == 0},
             {"treeview?" + settings.With("class", "1"), "serif", treeClass == 1},
             {"treeview?" + settings.With("class", "2"), "roomy", treeClass == 2}});
  AccessibleSwitch(page, [&settings](std::string_view value) {
    return "treeview?" + settings.With("a11y", value);
  });
  MarkupSwitch(page, [&settings](std::string_view value) {
    return "treeview?" + settings.With("markup", value);
  });
  page.Write("</div>\n");

  Dispatch tree = page.Create("HXTREE.ASPTreeView");
  tree.Let("EncodeTexts", true);
  tree.Let("ImagePath", "images");
  tree.Let("Style", style);
  tree.Let("LineStyle", lineStyle);
  // The setting is 0 or 1 for the query string; the comparison hands the property a true or false
  // instead of a number.
  tree.Let("SingleSelect", singleSelect == 1);
  tree.Let("AutoScrolling", autoScrolling == 1);
  // Class 0 stands for the empty first entry, and the property is then left untouched rather than
  // set to an empty text.
  if (treeClass != 0) tree.Let("Class", kClasses[treeClass]);
  // Gives the control the settings for its own links, so opening or closing a node keeps the
  // chosen style and the other switches.
  tree.Let("QueryString", settings.Query());
  tree.Let("AccessibleMarkup", accessible == 1);
  tree.Let("Markup", Markup(page));

  // The tree is shared between requests, so whatever is specific to this one, such as style or
  // class, is set on the control and not on the source.
  const std::shared_ptr<DemoTree>& source = SharedDemoTree();
  tree.Call("Populate", source);

  page.Write("<div class=\"demo\"><div class=\"panel tree\" id=\"tree\">");
  tree.Call("Show");
  page.Write("</div>\n<aside class=\"panel\"><h2>SelectedItem</h2>");
  Dispatch selected = tree.Get("SelectedItem");
  // A request may have no selected node, and Text, FullPath and Expanded are read only once there
  // is an object to ask.
  if (selected.IsNothing()) {
    page.Write("<p>No node is selected.</p>");
  } else {
    page.Write("<dl><dt>Text</dt><dd id=\"selected-text\">");
    page.WriteText(selected.Get("Text").Text());
    page.Write("</dd><dt>FullPath</dt><dd id=\"full-path\">");
    page.WriteText(selected.Get("FullPath").Text());
    page.Write("</dd><dt>Expanded</dt><dd>");
    page.Write(selected.Get("Expanded").Bool() ? "True" : "False");
    page.Write("</dd></dl>");
  }
  page.Write("<p class=\"note\">");
  // Counts the shared source, not the control's nodes, so the number does not depend on how many
  // nodes this request shows.
  page.WriteText(std::to_string(source->Count()));
  page.Write(" nodes in the demo's tree.</p></aside></div>\n");
  EndPage(page);
}

}  // namespace hx::host::demo
