// Writes a page with a TreeView of a folder on disk to standard output: folders first, then
// files, each level by name, every folder open.
//
//   tree_to_html FOLDER [IMAGE_PATH]
//
// IMAGE_PATH is the address of the tree's images (default "images"); the installed ones are in
// share/halvex/images/ under the installation prefix.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "hx/error.h"
#include "hx/escape.h"
#include "hx/memory_page.h"
#include "hx/treeview.h"

namespace fs = std::filesystem;

namespace {

// The folder's entries, folders first, each group by name; links are not followed.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) entries.push_back(entry);
  const auto isFolder = [](const fs::directory_entry& entry) {
    std::error_code ignored;
    return entry.is_directory(ignored) && !entry.is_symlink(ignored);
  };
  std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    if (isFolder(a) != isFolder(b)) return isFolder(a);
    return a.path().filename() < b.path().filename();
  });
  return entries;
}

// Adds the folder's entries under the node keyed parentKey. Keys are compared ignoring letter
// case, so names would clash ("README", "readme"): each node is keyed by its place instead.
void AddFolder(hx::ASPNodes& nodes, const fs::path& folder, const std::string& parentKey) {
  for (const auto& entry : SortedEntries(folder)) {
    std::error_code ignored;
    const bool isFolder = entry.is_directory(ignored) && !entry.is_symlink(ignored);
    const std::string key = "n" + std::to_string(nodes.Count() + 1);
    auto node =
        nodes.Add(parentKey, hx::tvwChild, key, hx::HtmlEscape(entry.path().filename().string()),
                  isFolder ? "folder16.gif" : "document16.gif", isFolder ? "folderopen16.gif" : "");
    node->EnsureVisible();
    if (isFolder) AddFolder(nodes, entry.path(), key);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: tree_to_html FOLDER [IMAGE_PATH]\n";
    return 2;
  }
  const fs::path top = fs::absolute(argv[1]).lexically_normal();
  std::error_code error;
  if (!fs::is_directory(top, error)) {
    std::cerr << "tree_to_html: " << top << " is not a folder\n";
    return 2;
  }
  // "docs/" normalises to a path ending in "/", whose last name is the one before it.
  const fs::path last = top.has_filename() ? top.filename() : top.parent_path().filename();
  const std::string name = last.empty() ? top.string() : last.string();

  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/tree.html";
  try {
    auto tree = std::make_shared<hx::ASPTreeView>();
    tree->OnStartPage(page);
    tree->ImagePath(argc == 3 ? argv[2] : "images");
    tree->Style(hx::tvwTreelinesPlusMinusPictureText);
    tree->LineStyle(hx::tvwRootLines);
    auto nodes = tree->Nodes();
    nodes->Add({}, {}, "n1", hx::HtmlEscape(name), "folder16.gif", "folderopen16.gif");
    AddFolder(*nodes, top, "n1");
    tree->Show();
    tree->OnEndPage();
  } catch (const hx::AutomationError& failure) {
    std::cerr << "tree_to_html: " << failure.what() << '\n';
    return 1;
  }
  std::cout << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
            << hx::HtmlEscape(name) << "</title></head>\n<body>\n"
            << page->response->Body() << "\n</body></html>\n";
  return 0;
}
