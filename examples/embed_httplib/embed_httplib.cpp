// The three controls on one page, served by cpp-httplib. The page context adapter below is all
// a web server needs to give the controls: Response.Write, QueryString and the page's URL.
//
//   embed_httplib [PORT [IMAGE_FOLDER]]     then open http://127.0.0.1:PORT/
//
// IMAGE_FOLDER holds the tree lines and icons (default: the installed share/halvex/images/).

#include <httplib.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "hx/error.h"
#include "hx/listview.h"
#include "hx/monthview.h"
#include "hx/page_context.h"
#include "hx/treeview.h"

namespace {

// Serves one HTML page holding a tree, a list and a calendar over cpp-httplib. For each request
// ServePage builds a context around the httplib request, and the three Write functions each create
// a control, attach it to that context, fill it and show it. Their markup gathers in one string,
// in call order, and is handed to httplib only once the page is complete. Every request gets its
// own context and controls, so requests share no page state.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// --- The page context over one httplib request ---------------------------------------------

class HttplibRequest : public hx::Request {
 public:
  explicit HttplibRequest(const httplib::Request& request) : request_(request) {}

  // httplib has decoded the query already; parameter names compare ignoring letter case.
  std::vector<std::string> QueryStringValues(std::string_view name) override {
    // Names that differ only in case count as one parameter, so a lookup by exact key would miss
    // some: "mv=1&MV=2" yields both values for "MV".
    std::vector<std::string> values;
    for (const auto& [key, value] : request_.params) {
      if (EqualsIgnoringCase(key, name)) values.push_back(value);
    }
    return values;
  }
  std::string QueryString(std::string_view name) override {
    std::string joined;
    for (const auto& value : QueryStringValues(name)) {
      joined += (joined.empty() ? "" : ", ") + value;
    }
    return joined;
  }
  std::string ServerVariables(std::string_view name) override {
    // Only the path is supplied, without the query; any other variable reads as empty.
    return EqualsIgnoringCase(name, "URL") ? request_.path : std::string();
  }

 private:
  // Held by reference, not copied: the httplib request must outlive this object. It does here
  // because the context lives only within ServePage.
  const httplib::Request& request_;
};

class HttplibResponse : public hx::Response {
 public:
  void Write(std::string_view text) override { body.append(text); }
  std::string body;
};

class HttplibContext : public hx::ScriptingContext {
 public:
  explicit HttplibContext(const httplib::Request& request)
      : request_(std::make_shared<HttplibRequest>(request)) {}

  // Each call returns the same object, so the page's own text and the controls' markup land in one
  // body in the order written.
  std::shared_ptr<hx::Response> Response() override { return response_; }
  std::shared_ptr<hx::Request> Request() override { return request_; }
  const std::string& Body() const { return response_->body; }

 private:
  std::shared_ptr<HttplibResponse> response_ = std::make_shared<HttplibResponse>();
  std::shared_ptr<HttplibRequest> request_;
};

// --- The page ----------------------------------------------------------------------------

void WriteTree(const std::shared_ptr<hx::ScriptingContext>& page) {
  auto tree = std::make_shared<hx::ASPTreeView>();
  tree->OnStartPage(page);
  tree->ImagePath("images");
  tree->Style(hx::tvwTreelinesPlusMinusPictureText);
  auto nodes = tree->Nodes();
  // With the first two arguments left out the node has no parent. Its key "docs" is what later
  // calls name as their parent, so a parent has to be added before its children.
  nodes->Add({}, {}, "docs", "Documents", "folder16.gif", "folderopen16.gif");
  nodes->Add("docs", hx::tvwChild, "letters", "Letters", "folder16.gif", "folderopen16.gif");
  nodes->Add("letters", hx::tvwChild, "offer", "Offer.txt", "document16.gif");
  nodes->Add("docs", hx::tvwChild, "budget", "Budget.csv", "sheet16.gif");
  nodes->Add({}, {}, "music", "Music", "folder16.gif", "folderopen16.gif");
  nodes->Add("music", hx::tvwChild, "song", "Song.ogg", "music16.gif");
  tree->Show();
  tree->OnEndPage();
}

void WriteList(const std::shared_ptr<hx::ScriptingContext>& page) {
  auto list = std::make_shared<hx::ASPListView>();
  list->OnStartPage(page);
  list->ImagePath("images");
  list->View(hx::lvwReport);
  list->Width(420);
  auto headers = list->ColumnHeaders();
  headers->Add({}, {}, "Name", 200);
  headers->Add({}, {}, "Size", 80, hx::lvwRight);
  auto items = list->ListItems();
  // Each row gives an icon's base name, from which both sizes are built: "sheet" becomes
  // "sheet32.gif" and "sheet16.gif".
  for (const auto& [name, icon, size] :
       {std::tuple{"Offer.txt", "document", "2 KB"}, std::tuple{"Budget.csv", "sheet", "14 KB"},
        std::tuple{"Song.ogg", "music", "3.1 MB"}}) {
    auto item =
        items->Add({}, {}, name, std::string(icon) + "32.gif", std::string(icon) + "16.gif");
    // The item's own text fills the Name column, so the size goes in as the first sub-item, under
    // the second header.
    item->ListSubItems()->Add({}, {}, size);
  }
  list->Show();
  list->OnEndPage();
}

void WriteCalendar(const std::shared_ptr<hx::ScriptingContext>& page) {
  auto calendar = std::make_shared<hx::ASPMonthView>();
  calendar->OnStartPage(page);
  calendar->Show();
  calendar->OnEndPage();
}

void ServePage(const httplib::Request& request, httplib::Response& response) {
  auto page = std::make_shared<HttplibContext>(request);
  try {
    page->Response()->Write(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
        "<title>Three controls</title></head>\n<body>\n<h2>TreeView</h2>\n");
    WriteTree(page);
    page->Response()->Write("\n<h2>ListView</h2>\n");
    WriteList(page);
    page->Response()->Write("\n<h2>MonthView</h2>\n");
    WriteCalendar(page);
    page->Response()->Write("\n</body></html>\n");
    // Set only after every control has rendered, so a failure midway never sends a partial page.
    response.set_content(page->Body(), "text/html; charset=utf-8");
  } catch (const hx::AutomationError& error) {
    // The error's own texts hold no outside input; the half-written page is dropped.
    response.status = 500;
    response.set_content(std::string("The page failed: ") + error.what() + "\n", "text/plain");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 8080;
  const std::string images = argc > 2 ? argv[2] : HX_IMAGE_DIR;
  // atoi gives 0 for text that is no number, so "abc" ends here with the usage text just as port 0
  // does.
  if (port <= 0 || port > 65535 || argc > 3) {
    std::cerr << "usage: embed_httplib [PORT [IMAGE_FOLDER]]\n";
    return 2;
  }
  httplib::Server server;
  // The mount point has to match the controls' ImagePath: from the page at "/",
  // "images/folder16.gif" resolves to "/images/folder16.gif". The call returns false when the
  // folder does not exist.
  if (!server.set_mount_point("/images", images)) {
    std::cerr << "embed_httplib: no image folder " << images << '\n';
    return 1;
  }
  server.Get("/", ServePage);
  // Printed before listen because that call blocks while the server runs; endl flushes the line so
  // it shows at once.
  std::cout << "embed_httplib: serving http://127.0.0.1:" << port << "/" << std::endl;
  if (!server.listen("127.0.0.1", port)) {
    std::cerr << "embed_httplib: cannot listen on port " << port << '\n';
    return 1;
  }
  return 0;
}
