// A file browser on one page: the folders under ROOT as a tree that reads only its open
// branches, the chosen folder's files as a sorted, paged list, and a calendar marking the days
// they changed. The three controls keep each other's state in their links (one page state).
//
//   file_browser ROOT [PORT [IMAGE_FOLDER]]     then open http://127.0.0.1:PORT/
//
// Only ROOT and what lies beneath it is read, and no link is followed. IMAGE_FOLDER holds the
// tree lines and icons (default: the installed share/halvex/images/).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hx/httplib_page.h"
#include "hx/listview.h"
#include "hx/monthview.h"
#include "hx/page_scope.h"
#include "hx/tree_source.h"
#include "hx/treeview.h"

namespace {

namespace fs = std::filesystem;

// What a folder holds, sorted by name; links and anything unreadable are left out.
std::vector<fs::directory_entry> Entries(const fs::path& folder, fs::file_type type) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.symlink_status(error).type() == type) entries.push_back(entry);
  }
  std::ranges::sort(entries, {}, [](const auto& entry) { return entry.path().filename(); });
  return entries;
}

// The folders under the root, a node per folder. A key is the path below the root ("/" for the
// root itself, "/Letters/Old" below it); a key that leaves the root or names no folder names
// nothing.
class FolderTree : public hx::TreeSource {
 public:
  explicit FolderTree(fs::path root) : root_(std::move(root)) {}

  std::optional<fs::path> Folder(std::string_view key) const {
    if (key == "/") return root_;
    if (key.empty() || key.front() != '/') return std::nullopt;
    fs::path folder = root_;
    for (std::size_t at = 1; at <= key.size();) {
      const std::size_t end = std::min(key.find('/', at), key.size());
      const std::string_view name = key.substr(at, end - at);
      if (name.empty() || name == "." || name == ".." || name.find('\0') != name.npos) {
        return std::nullopt;
      }
      folder /= name;
      std::error_code error;
      if (fs::symlink_status(folder, error).type() != fs::file_type::directory) return std::nullopt;
      at = end + 1;
    }
    return folder;
  }

  std::vector<hx::TreeNode> Roots() const override { return {Node("/", root_.filename())}; }

  std::vector<hx::TreeNode> Children(std::string_view key) const override {
    std::vector<hx::TreeNode> children;
    if (const auto folder = Folder(key)) {
      const std::string prefix(key == "/" ? "" : key);
      for (const auto& entry : Entries(*folder, fs::file_type::directory)) {
        const fs::path name = entry.path().filename();
        children.push_back(Node(prefix + "/" + name.string(), name));
      }
    }
    return children;
  }

  std::optional<hx::TreeNode> Parent(std::string_view key) const override {
    if (key == "/" || !Folder(key)) return std::nullopt;
    const std::string_view parent = key.substr(0, std::max<std::size_t>(key.rfind('/'), 1));
    return Node(std::string(parent), Folder(parent)->filename());
  }

  bool HasChildren(std::string_view key) const override {
    const auto folder = Folder(key);
    return folder && !Entries(*folder, fs::file_type::directory).empty();
  }

 private:
  hx::TreeNode Node(std::string key, const fs::path& name) const {
    return {.key = std::move(key),
            .text = name.empty() ? root_.string() : name.string(),
            .image = "folder16.gif",
            .expandedImage = "folderopen16.gif"};
  }

  fs::path root_;
};

// The day (UTC) of a file's time; automation dates count 1 January 1970 as day 25569.
hx::Date DayOf(fs::file_time_type time) {
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(time));
  return hx::Date{static_cast<std::int32_t>(day.time_since_epoch().count() + 25569)};
}

void Browse(const FolderTree& folders, const std::shared_ptr<hx::HttplibPage>& page) {
  hx::PageScope scope(page);
  auto tree = scope.Add(std::make_shared<hx::ASPTreeView>());
  auto list = scope.Add(std::make_shared<hx::ASPListView>());
  auto calendar = scope.Add(std::make_shared<hx::ASPMonthView>());
  for (const hx::Variant& control : {hx::Variant(tree), hx::Variant(list), hx::Variant(calendar)}) {
    scope.State()->Add(control);
  }

  tree->ImagePath("images");
  tree->EncodeTexts(true);  // folder names are outside text
  tree->NodeLinks(true);    // a folder's name selects it
  tree->PathSeparator("/");
  tree->Nodes()->CaseSensitiveKeys(true);
  tree->Populate(folders, {"/"});
  tree->Nodes()->Item("/")->Expanded(true);  // the first visit shows the root's folders
  tree->ReadState();
  const auto folder = folders.Folder(tree->SelectedItem()->Key());

  list->ImagePath("images");
  list->EncodeTexts(true);
  list->View(hx::lvwReport);
  list->Width(520);
  list->AllowSorting(true);
  list->AllowPaging(true);
  list->PageSize(10);
  list->ColumnHeaders()->Add({}, {}, "Name", 300);
  list->ColumnHeaders()->Add({}, {}, "Size", 100, hx::lvwRight);
  list->ColumnHeaders()->Add({}, {}, "Changed", 100)->SortType(hx::lvwSortDate);
  std::set<std::int32_t> changedDays;
  for (const auto& file : Entries(folder.value_or(fs::path()), fs::file_type::regular)) {
    std::error_code error;
    const std::uintmax_t size = file.file_size(error);
    const fs::file_time_type changed = file.last_write_time(error);
    if (error) continue;  // gone since the folder was read
    auto item =
        list->ListItems()->Add({}, {}, file.path().filename().string(), {}, "document16.gif");
    item->ListSubItems()->Add({}, {}, size);
    item->ListSubItems()->Add({}, {}, DayOf(changed));
    changedDays.insert(DayOf(changed).serial);
  }
  for (const std::int32_t day : changedDays) calendar->Days()->Add(hx::Date{day})->Marked(true);
  if (!changedDays.empty()) calendar->VisibleMonth(hx::Date{*changedDays.rbegin()});

  page->Write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>");
  page->WriteText(tree->SelectedItem()->FullPath());
  page->Write("</title></head>\n<body>\n<table><tr><td valign=\"top\">\n");
  tree->Show();
  page->Write("</td><td valign=\"top\">\n");
  list->Show();
  calendar->Show();
  page->Write("</td></tr></table>\n</body></html>\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 2 ? std::atoi(argv[2]) : 8080;  // 0: any free port
  std::error_code error;
  const fs::path root = argc > 1 ? fs::canonical(argv[1], error) : fs::path();
  if (argc < 2 || argc > 4 || port < 0 || port > 65535 || !fs::is_directory(root, error)) {
    std::cerr << "usage: file_browser ROOT [PORT [IMAGE_FOLDER]]   (ROOT: a folder)\n";
    return 2;
  }
  const FolderTree folders(root);
  httplib::Server server;
  if (!server.set_mount_point("/images", argc > 3 ? argv[3] : HX_IMAGE_DIR)) {
    std::cerr << "file_browser: no image folder\n";
    return 1;
  }
  server.Get("/", hx::ServePage([&](const auto& page) { Browse(folders, page); }));
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : port;
  if (bound <= 0 || (port != 0 && !server.bind_to_port("127.0.0.1", port))) {
    std::cerr << "file_browser: cannot listen on port " << port << '\n';
    return 1;
  }
  std::cout << "file_browser: serving " << root << " on http://127.0.0.1:" << bound << "/"
            << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
