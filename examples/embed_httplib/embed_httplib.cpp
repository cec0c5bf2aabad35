// The three controls on one page, served by cpp-httplib through the page context of
// hx/httplib_page.h; a PageScope binds the controls to the request and unbinds them at the end.
//
//   embed_httplib [PORT [IMAGE_FOLDER]]     then open http://127.0.0.1:PORT/
//
// IMAGE_FOLDER holds the tree lines and icons (default: the installed share/halvex/images/).

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>

#include "hx/httplib_page.h"
#include "hx/listview.h"
#include "hx/monthview.h"
#include "hx/page_scope.h"
#include "hx/treeview.h"

namespace {

void WriteTree(hx::PageScope& page) {
  auto tree = page.Add(std::make_shared<hx::ASPTreeView>());
  tree->ImagePath("images");
  tree->Style(hx::tvwTreelinesPlusMinusPictureText);
  auto nodes = tree->Nodes();
  nodes->Add({}, {}, "docs", "Documents", "folder16.gif", "folderopen16.gif");
  nodes->Add("docs", hx::tvwChild, "letters", "Letters", "folder16.gif", "folderopen16.gif");
  nodes->Add("letters", hx::tvwChild, "offer", "Offer.txt", "document16.gif");
  nodes->Add("docs", hx::tvwChild, "budget", "Budget.csv", "sheet16.gif");
  nodes->Add({}, {}, "music", "Music", "folder16.gif", "folderopen16.gif");
  nodes->Add("music", hx::tvwChild, "song", "Song.ogg", "music16.gif");
  tree->Show();
}

void WriteList(hx::PageScope& page) {
  auto list = page.Add(std::make_shared<hx::ASPListView>());
  list->ImagePath("images");
  list->View(hx::lvwReport);
  list->Width(420);
  auto headers = list->ColumnHeaders();
  headers->Add({}, {}, "Name", 200);
  headers->Add({}, {}, "Size", 80, hx::lvwRight);
  auto items = list->ListItems();
  for (const auto& [name, icon, size] :
       {std::tuple{"Offer.txt", "document", "2 KB"}, std::tuple{"Budget.csv", "sheet", "14 KB"},
        std::tuple{"Song.ogg", "music", "3.1 MB"}}) {
    auto item =
        items->Add({}, {}, name, std::string(icon) + "32.gif", std::string(icon) + "16.gif");
    item->ListSubItems()->Add({}, {}, size);
  }
  list->Show();
}

// The controls are unbound when `scope` ends; a failure anywhere is ServePage's 500 answer.
void ThreeControls(const std::shared_ptr<hx::HttplibPage>& page) {
  hx::PageScope scope(page);
  page->Write(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<title>Three controls</title></head>\n<body>\n<h2>TreeView</h2>\n");
  WriteTree(scope);
  page->Write("\n<h2>ListView</h2>\n");
  WriteList(scope);
  page->Write("\n<h2>MonthView</h2>\n");
  scope.Add(std::make_shared<hx::ASPMonthView>())->Show();
  page->Write("\n</body></html>\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 8080;
  const std::string images = argc > 2 ? argv[2] : HX_IMAGE_DIR;
  if (port <= 0 || port > 65535 || argc > 3) {
    std::cerr << "usage: embed_httplib [PORT [IMAGE_FOLDER]]\n";
    return 2;
  }
  httplib::Server server;
  if (!server.set_mount_point("/images", images)) {
    std::cerr << "embed_httplib: no image folder " << images << '\n';
    return 1;
  }
  server.Get("/", hx::ServePage(ThreeControls));
  std::cout << "embed_httplib: serving http://127.0.0.1:" << port << "/" << std::endl;
  if (!server.listen("127.0.0.1", port)) {
    std::cerr << "embed_httplib: cannot listen on port " << port << '\n';
    return 1;
  }
  return 0;
}
