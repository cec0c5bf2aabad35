// The TreeView demo: about two hundred nodes (the demo computer, a network, favourites, help)
// with pictures, links, targets, tool tips, bold and coloured nodes, and links that switch the
// control's Style, LineStyle, SingleSelect, AutoScrolling and Class.

#include <array>
#include <string>

#include "demo_data.h"
#include "demo_pages.h"
#include "layout.h"

namespace hx::host::demo {
namespace {

constexpr int tvwChild = 4;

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

std::string ToolTip(const Entry& file) {
  return file.type + ", " + std::to_string(file.sizeKb) + " KB, changed " + file.modified;
}

// A file-system entry and everything below it, as a page script adds it: parent key, relation,
// key, text, picture, open picture, address, target, tool tip.
void AddEntry(const Dispatch& nodes, const std::string& parent, const Entry& entry) {
  const std::string image = entry.icon + "16.gif";
  Dispatch node;
  if (entry.IsFolder()) {
    node = nodes.Call("Add", parent, tvwChild, entry.key, entry.name, image,
                      entry.icon == "folder" ? "folderopen16.gif" : "",
                      "listview?folder=" + entry.key, Omit, "Show " + entry.name + " as a list");
  } else {
    node = nodes.Call("Add", parent, tvwChild, entry.key, entry.name, image, Omit, Omit, Omit,
                      ToolTip(entry));
  }
  if (entry.recent) node.Let("Bold", true);
  if (entry.hidden) node.Let("ForeColor", "#6E6E6E");
  for (const auto& child : entry.children) AddEntry(nodes, entry.key, child);
}

void AddComputer(const Dispatch& nodes) {
  const Entry& computer = Computer();
  Dispatch root = nodes.Call("Add", Omit, Omit, computer.key, computer.name, "computer16.gif", Omit,
                             "listview?folder=computer", Omit, "Everything on this machine");
  root.Let("Bold", true);
  for (const auto& drive : computer.children) AddEntry(nodes, computer.key, drive);
}

void AddNetwork(const Dispatch& nodes) {
  nodes.Call("Add", Omit, Omit, "net", "Network", "globe16.gif");
  nodes.Call("Add", "net", tvwChild, "net-files", "File server", "drive16.gif");
  nodes.Call("Add", "net-files", tvwChild, "net-public", "public", "folder16.gif",
             "folderopen16.gif");
  for (const char* name : {"price-list.csv", "floor-plan.png", "visitors.txt"}) {
    nodes.Call("Add", "net-public", tvwChild, std::string("net-public-") + name, name,
               name[0] == 'f'   ? "picture16.gif"
               : name[0] == 'p' ? "sheet16.gif"
                                : "document16.gif",
               Omit, Omit, Omit, "On the file server, readable by everyone");
  }
  nodes.Call("Add", "net-files", tvwChild, "net-backup", "backup", "folder16.gif",
             "folderopen16.gif");
  for (const char* name : {"monday.zip", "tuesday.zip", "wednesday.zip"}) {
    nodes.Call("Add", "net-backup", tvwChild, std::string("net-backup-") + name, name,
               "archive16.gif", Omit, Omit, Omit, "Nightly backup");
  }
  Dispatch printer = nodes.Call("Add", "net", tvwChild, "net-print", "Print server",
                                "computer16.gif", Omit, Omit, Omit, "Two jobs waiting");
  printer.Let("ForeColor", "#C0392B");
  nodes.Call("Add", "net-print", tvwChild, "net-print-1", "quarterly-report.doc", "document16.gif");
  nodes.Call("Add", "net-print", tvwChild, "net-print-2", "poster.png", "picture16.gif");
}

void AddFavourites(const Dispatch& nodes) {
  struct Favourite {
    const char* key;
    const char* text;
    const char* image;
    const char* url;
    const char* target;
    const char* tip;
    const char* colour;
  };
  const Favourite favourites[] = {
      {"fav-apollo", "Apollo, report view", "folder16.gif",
       "listview?folder=d-projects-apollo&view=3", "", "The Apollo project as a table", "#1F3F66"},
      {"fav-pictures", "Anna's pictures as icons", "picture16.gif",
       "listview?folder=c-users-anna-pictures&view=0", "", "Large icons", "#2E6B2A"},
      {"fav-calendar", "This month", "calendar16.gif", "monthview", "_blank",
       "Opens the calendar in a new window", "#C0392B"},
      {"fav-overview", "Overview of the controls", "book16.gif", "/", "", "The start page", ""},
  };
  Dispatch root = nodes.Call("Add", Omit, Omit, "fav", "Favourites", "star16.gif");
  root.Let("Bold", true);
  for (const auto& f : favourites) {
    Dispatch node = nodes.Call("Add", "fav", tvwChild, f.key, f.text, f.image, Omit, f.url,
                               *f.target ? Dispatch(hx::Variant(f.target)) : Dispatch(), f.tip);
    if (*f.colour) node.Let("ForeColor", f.colour);
  }
}

void AddHelp(const Dispatch& nodes) {
  nodes.Call("Add", Omit, Omit, "help", "Help", "help16.gif");
  nodes.Call("Add", "help", tvwChild, "help-start", "Getting started", "book16.gif", Omit, "/",
             "_blank", "Opens in a new window");
  nodes.Call("Add", "help", tvwChild, "help-state", "How the tree keeps its state", "book16.gif",
             Omit, Omit, Omit,
             "Every toggle link carries the open nodes in its query string: no session");
  Dispatch contact = nodes.Call("Add", "help", tvwChild, "help-mail", "Write to support",
                                "mail16.gif", Omit, Omit, Omit, "support@example.invalid");
  contact.Let("ForeColor", "#8E5BA8");
}

}  // namespace

void TreeViewPage(Page& page) {
  const int style = QueryNumber(page, "style", 0, 7, 7);
  const int lineStyle = QueryNumber(page, "lines", 0, 1, 1);
  const int singleSelect = QueryNumber(page, "single", 0, 1, 0);
  const int autoScrolling = QueryNumber(page, "scroll", 0, 1, 0);
  const int treeClass = QueryNumber(page, "class", 0, 2, 0);
  const int accessible = Accessible(page);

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
  tree.Let("SingleSelect", singleSelect == 1);
  tree.Let("AutoScrolling", autoScrolling == 1);
  if (treeClass != 0) tree.Let("Class", kClasses[treeClass]);
  tree.Let("QueryString", settings.Query());
  tree.Let("AccessibleMarkup", accessible == 1);
  tree.Let("Markup", Markup(page));

  Dispatch nodes = tree.Get("Nodes");
  AddComputer(nodes);
  AddNetwork(nodes);
  AddFavourites(nodes);
  AddHelp(nodes);

  page.Write("<div class=\"demo\"><div class=\"panel tree\" id=\"tree\">");
  tree.Call("Show");
  page.Write("</div>\n<aside class=\"panel\"><h2>SelectedItem</h2>");
  Dispatch selected = tree.Get("SelectedItem");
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
  page.WriteText(std::to_string(nodes.Get("Count").Int()));
  page.Write(" nodes in the demo's tree.</p></aside></div>\n");
  EndPage(page);
}

}  // namespace hx::host::demo
