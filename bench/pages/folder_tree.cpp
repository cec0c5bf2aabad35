#include "folder_tree.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <unordered_set>

namespace hx::host::demo {
namespace {

// Without k and s, whose capitals have other letters folding to them (the Kelvin sign, the long
// s): a name then matches another text ignoring letter case exactly when their ASCII lower
// cases agree, as the tree's collection would compare them.
constexpr std::array<std::string_view, 48> kWords{
    "alpha",   "archive", "budget", "camera",  "data",    "delta",  "export", "figure",
    "graph",   "holiday", "image",  "invoice", "journal", "letter", "media",  "minute",
    "movie",   "note",    "office", "paper",   "photo",   "plan",   "print",  "private",
    "project", "public",  "recipe", "report",  "review",  "temp",   "theme",  "travel",
    "video",   "year",    "zone",   "album",   "cache",   "client", "config", "demo",
    "font",    "game",    "help",   "home",    "inbox",   "layout", "legal",  "mail"};

// 64-bit FNV-1a, then mixed so that texts differing in their last byte land far apart; the
// page script computes the same with Lua's wrapping integers.
std::uint64_t Hash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  hash = (hash ^ (hash >> 29)) * 0xbf58476d1ce4e5b9;
  return hash ^ (hash >> 32);
}

std::int64_t Pick(const std::string& text, std::int64_t n) {
  return static_cast<std::int64_t>((Hash(text) >> 33) % static_cast<std::uint64_t>(n));
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A date from 2015 to 2024 that the seed picks, as yyyy-mm-dd (which sorts as text in date order).
std::string DateFor(const std::string& seed) {
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(2015 + Pick(seed + "y", 10)),
                static_cast<int>(1 + Pick(seed + "m", 12)),
                static_cast<int>(1 + Pick(seed + "d", 28)));
  return date;
}

}  // namespace

std::int64_t GeneratedFolders::Below(const std::string& path) const {
  if (path.empty()) return kFolders;
  const Folder* folder = Find(path);
  return folder ? folder->below : 0;
}

std::vector<GeneratedFolders::Folder> GeneratedFolders::Children(const std::string& path) const {
  std::vector<Folder> children;
  const std::int64_t below = Below(path);
  if (below == 0) return children;
  const std::int64_t count = std::min(below, 2 + Pick(path + "#n", 9));
  const std::int64_t shared = below - count;  // what is left after one folder each
  std::vector<std::int64_t> weights;
  std::int64_t total = 0;
  for (std::int64_t i = 1; i <= count; ++i) {
    weights.push_back(1 + Pick(path + "#w" + std::to_string(i), 16));
    total += weights.back();
  }
  std::unordered_set<std::string> used;
  std::int64_t sum = 0;
  std::int64_t before = 0;
  for (std::int64_t i = 1; i <= count; ++i) {
    sum += weights[static_cast<std::size_t>(i - 1)];
    const std::int64_t upTo = shared * sum / total;
    Folder child;
    child.below = upTo - before;
    before = upTo;
    child.name = kWords[static_cast<std::size_t>(
        Pick(path + "#" + std::to_string(i), static_cast<std::int64_t>(kWords.size())))];
    if (!used.insert(child.name).second) child.name += "-" + std::to_string(i);
    child.path = path.empty() ? child.name : path + "/" + child.name;
    known_.try_emplace(child.path, child);
    children.push_back(std::move(child));
  }
  return children;
}

std::vector<GeneratedFolders::File> GeneratedFolders::Files(const std::string& path) const {
  static constexpr std::array<std::string_view, 4> kTypes{".txt", ".doc", ".png", ".pdf"};
  std::vector<File> files;
  // Enough files that the list of most folders pages; sizes as plain numbers, so they sort by
  // value.
  const std::int64_t count = 5 + Pick(path + "#f", 56);
  for (std::int64_t i = 1; i <= count; ++i) {
    const std::string seed = path + "#f" + std::to_string(i);
    File file;
    file.name = std::string(kWords[static_cast<std::size_t>(Pick(seed, 48))]) + "-" +
                std::to_string(i) +
                std::string(kTypes[static_cast<std::size_t>(Pick(seed + "t", 4))]);
    file.sizeKb = 1 + Pick(seed + "b", 900);
    file.modified = DateFor(seed);
    files.push_back(std::move(file));
  }
  return files;
}

std::string GeneratedFolders::Modified(const std::string& path) {
  return DateFor(path + "#");
}

const GeneratedFolders::Folder* GeneratedFolders::Find(const std::string& path) const {
  if (const auto found = known_.find(path); found != known_.end()) return &found->second;
  const std::vector<std::string> chain = PathTo(path);
  if (chain.empty() || chain.back() != path) return nullptr;
  return &known_.at(path);
}

std::vector<std::string> GeneratedFolders::ChildrenOf(const std::string& path) const {
  std::vector<std::string> keys;
  for (Folder& child : Children(path)) keys.push_back(std::move(child.path));
  return keys;
}

bool GeneratedFolders::HasChildren(const std::string& path) const {
  return Below(path) > 0;
}

// Walks down from the roots, one name at a time; an empty name (a doubled, leading or trailing
// "/") names nothing.
std::vector<std::string> GeneratedFolders::PathTo(const std::string& text) const {
  std::vector<std::string> chain;
  const std::string wanted = Lower(text);
  std::string path;
  std::size_t at = 0;
  while (at <= wanted.size()) {
    const std::size_t end = std::min(wanted.find('/', at), wanted.size());
    const std::string_view name = std::string_view(wanted).substr(at, end - at);
    if (name.empty()) return {};
    bool found = false;
    for (const Folder& child : Children(path)) {
      if (child.name == name) {
        path = child.path;
        found = true;
        break;
      }
    }
    if (!found) return {};
    chain.push_back(path);
    at = end + 1;
  }
  return chain;
}

}  // namespace hx::host::demo
