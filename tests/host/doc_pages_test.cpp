// The Lua blocks of docs/pages.md, each a page of one site that hxhost serves: a block whose
// first line is `-- NAME.lua` is written under that name (a `_` name is a module or an error
// page, not requested itself), any other as a page of its own. Every page must answer without
// failing, so an example cannot rot as the page objects change.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

namespace fs = std::filesystem;

struct LuaBlock {
  int line = 0;  // of the block's first line in the markdown
  std::string file;
  std::string target;  // where it is requested; empty for a module or error page
  std::string text;
};

// The block's file and target from its first line ("-- hello.lua, served at /hello?name=Ann").
void NameBlock(LuaBlock& block) {
  static const std::regex named(R"(^-- ([A-Za-z0-9_]+)\.lua(, served at (/\S*))?)");
  std::smatch match;
  const std::string first = block.text.substr(0, block.text.find('\n'));
  const std::string stem = std::regex_search(first, match, named)
                               ? match[1].str()
                               : "block_" + std::to_string(block.line);
  block.file = stem + ".lua";
  if (stem.front() == '_') return;
  block.target = match[3].matched ? match[3].str() : "/" + stem;
}

std::vector<LuaBlock> LuaBlocks(const std::string& markdown) {
  std::vector<LuaBlock> blocks;
  std::istringstream lines(markdown);
  std::string line;
  bool inside = false;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!inside && line == "```lua") {
      inside = true;
      blocks.push_back({number + 1, "", "", ""});
    } else if (inside && line == "```") {
      inside = false;
      NameBlock(blocks.back());
    } else if (inside) {
      blocks.back().text += line + "\n";
    }
  }
  EXPECT_FALSE(inside) << "a Lua block that is never closed";
  return blocks;
}

class Folders {
 public:
  Folders() {
    char name[] = "/tmp/hxhost-docpages-XXXXXX";
    if (::mkdtemp(name)) base_ = name;
    fs::create_directories(base_ / "site");
    fs::create_directories(Data() / "notes");
    std::ofstream(Data() / "notes" / "today.txt") << "a note";
  }
  ~Folders() { fs::remove_all(base_); }
  fs::path Site() const { return base_ / "site"; }
  fs::path Data() const { return base_ / "data"; }

 private:
  fs::path base_;
};

TEST(DocPages, EveryLuaExampleRunsAsAPage) {
  const std::string markdown = hxtest::ReadFile(HX_DOC_PAGES);
  ASSERT_FALSE(markdown.empty()) << HX_DOC_PAGES;
  const std::vector<LuaBlock> blocks = LuaBlocks(markdown);
  ASSERT_FALSE(blocks.empty());
  Folders folders;
  std::set<std::string> files;
  for (const LuaBlock& block : blocks) {
    EXPECT_TRUE(files.insert(block.file).second)
        << "pages.md:" << block.line << ": a second block named " << block.file;
    std::ofstream(folders.Site() / block.file) << block.text;
  }
  // A page of the test's own that fails, for the site's _500 page.
  std::ofstream(folders.Site() / "test_fails.lua") << "error('on purpose')\n";

  hxtest::HostProcess host(HX_HOST_PROGRAM, {"--site", folders.Site().string(), "--threads", "2",
                                             "--show-errors", "--data", folders.Data().string()});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  for (const LuaBlock& block : blocks) {
    if (block.target.empty()) continue;
    const auto reply = hxtest::Exchange(host.Port(), hxtest::Get(block.target));
    EXPECT_GT(reply.status, 0) << "pages.md:" << block.line;
    EXPECT_LT(reply.status, 500) << "pages.md:" << block.line << ": " << block.target << "\n"
                                 << reply.body;
  }

  // The site's error pages, when the reference shows them, answer in place of the host's own.
  if (files.contains("_404.lua")) {
    const auto missing = hxtest::Exchange(host.Port(), hxtest::Get("/no_such_page"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(host.Errors().find("_404.lua"), std::string::npos) << host.Errors();
  }
  if (files.contains("_500.lua")) {
    const auto failed = hxtest::Exchange(host.Port(), hxtest::Get("/test_fails"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_NE(failed.body.find("on purpose"), std::string::npos) << failed.body;
    EXPECT_EQ(host.Errors().find("_500.lua"), std::string::npos) << host.Errors();
  }
}

}  // namespace
