// The data folder pages read: every way out of it refused, whichever walk the host uses (openat2,
// or name by name where the kernel lacks it), and the next request served.

#include "data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hx::host::DataFolder;
using Outcome = DataFolder::Outcome;

void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

const DataFolder::Budget kAnyBudget = [](std::size_t) { return true; };

// data/ holds docs/a.txt, docs/sub/b.txt and every kind of trap; outside/ is its sibling.
class DataFolderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    base_ =
        fs::temp_directory_path() / ("hx_data_folder_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(base_);
    root_ = base_ / "data";
    fs::create_directories(root_ / "docs" / "sub");
    fs::create_directories(base_ / "outside");
    WriteFile(root_ / "docs" / "a.txt", "alpha");
    WriteFile(root_ / "docs" / "sub" / "b.txt", "beta");
    WriteFile(base_ / "outside" / "secret.txt", "secret");
    fs::create_symlink("../outside/secret.txt", root_ / "link_file");
    fs::create_symlink("../outside", root_ / "link_dir");
    fs::create_symlink("/dev/null", root_ / "null");
    fs::create_hard_link(root_ / "docs" / "a.txt", root_ / "hard");
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    folder_ = std::make_unique<DataFolder>(root_, GetParam());
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string ReadOrWhy(std::string_view path, Outcome expected = Outcome::Done) {
    std::string text;
    std::string why;
    EXPECT_EQ(folder_->Read(path, text, why, kAnyBudget), expected) << path << ": " << why;
    return expected == Outcome::Done ? text : why;
  }
  std::vector<std::string> Names(std::string_view path) {
    std::vector<DataFolder::Entry> entries;
    std::string why;
    EXPECT_EQ(folder_->List(path, entries, why, kAnyBudget), Outcome::Done) << path << ": " << why;
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path base_;
  fs::path root_;
  std::unique_ptr<DataFolder> folder_;
};

TEST_P(DataFolderTest, RefusesEveryWayOutAndServesTheNextRequest) {
  struct Case {
    std::string path;
    bool list;          // List, else Read
    const char* words;  // in the reason
  };
  std::vector<Case> cases = {
      {"..", true, "'..'"},
      {"docs/../..", false, "'..'"},
      {"docs/./a.txt", false, "'.'"},
      {"/etc/passwd", false, "absolute"},
      {"/", true, "absolute"},
      {"docs//a.txt", false, "empty name"},
      {"docs/", true, "empty name"},
      {std::string("docs/a.txt\0.png", 15), false, "NUL"},
      {"link_file", false, "link"},            // a link as the last name
      {"link_dir", true, "link"},              // a link to a folder, listed
      {"link_dir/secret.txt", false, "link"},  // a link in the middle
      {"docs/../link_dir/secret.txt", false, "'..'"},
      {"null", false, "link"},  // a device, reached through a link
      {"fifo", false, "FIFO"},  // would hang a blocking open
      {"fifo", true, "no folder"},
      {"docs", false, "folder"},
      {"docs/a.txt", true, "no folder"},
      {"missing/a.txt", false, "no such"},
      {"", false, "no file"},
      {std::string(5000, 'a'), false, "too long"},
  };
  // A device under the folder itself takes root to make; the test makes one when it can.
  if (::mknod((root_ / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0) {
    cases.push_back({"device", false, "device"});
  }
  for (const Case& c : cases) {
    std::string why;
    std::string text;
    std::vector<DataFolder::Entry> entries;
    const Outcome outcome = c.list ? folder_->List(c.path, entries, why, kAnyBudget)
                                   : folder_->Read(c.path, text, why, kAnyBudget);
    EXPECT_EQ(outcome, Outcome::Refused) << c.path;
    EXPECT_NE(why.find(c.words), std::string::npos) << c.path << ": " << why;
    EXPECT_TRUE(text.empty() && entries.empty()) << c.path;
    EXPECT_EQ(ReadOrWhy("docs/a.txt"), "alpha") << "after " << c.path;
  }
}

TEST_P(DataFolderTest, ListsKindsSizesAndTimesWithoutFollowingLinks) {
  std::vector<DataFolder::Entry> entries;
  std::string why;
  ASSERT_EQ(folder_->List("", entries, why, kAnyBudget), Outcome::Done) << why;
  std::map<std::string, DataFolder::Entry> byName;
  for (const auto& entry : entries) byName[entry.name] = entry;
  ASSERT_EQ(byName.size(), 6u);
  EXPECT_EQ(byName["docs"].kind, DataFolder::Kind::Folder);
  EXPECT_EQ(byName["hard"].kind, DataFolder::Kind::File);
  EXPECT_EQ(byName["hard"].size, 5);
  EXPECT_EQ(byName["fifo"].kind, DataFolder::Kind::Other);
  EXPECT_EQ(byName["link_dir"].kind, DataFolder::Kind::Link);
  EXPECT_EQ(byName["link_file"].kind, DataFolder::Kind::Link);
  // A link's own size: the length of the name it holds, not the secret's.
  EXPECT_EQ(byName["link_file"].size, std::string("../outside/secret.txt").size());
  EXPECT_EQ(byName["null"].kind, DataFolder::Kind::Link);
  EXPECT_GT(byName["docs"].modified, 1'600'000'000);
  EXPECT_EQ(Names("docs"), (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(Names("docs/sub"), (std::vector<std::string>{"b.txt"}));
  EXPECT_EQ(ReadOrWhy("docs/sub/b.txt"), "beta");
  // A hard link is the file itself: it reaches its target, as the docs say.
  EXPECT_EQ(ReadOrWhy("hard"), "alpha");
}

// A folder on the path swapped for a link (to a folder with a b.txt of its own) after the first
// step of the walk. Name by name, the next step opens from the folder already open and meets the
// link; openat2 has opened the whole way at once, and the file is read from the folder it opened.
// Either way the outside's b.txt is never read, and the next request meets the link.
TEST_P(DataFolderTest, AFolderSwappedForALinkMidWalkLeadsNowhereOutside) {
  WriteFile(base_ / "outside" / "b.txt", "outside");
  bool swapped = false;
  folder_->SetStepHook([&](std::string_view) {
    if (swapped) return;
    swapped = true;
    fs::rename(root_ / "docs" / "sub", root_ / "docs" / "sub_was");
    fs::create_symlink("../../outside", root_ / "docs" / "sub");
  });
  std::string text;
  std::string why;
  const Outcome first = folder_->Read("docs/sub/b.txt", text, why, kAnyBudget);
  EXPECT_TRUE(swapped);
  if (GetParam()) {
    EXPECT_EQ(first, Outcome::Refused);
    EXPECT_NE(why.find("link"), std::string::npos) << why;
  } else {
    EXPECT_EQ(first, Outcome::Done);
    EXPECT_EQ(text, "beta");
  }
  EXPECT_NE(ReadOrWhy("docs/sub/b.txt", Outcome::Refused).find("link"), std::string::npos);
  EXPECT_EQ(ReadOrWhy("docs/sub_was/b.txt"), "beta");
}

// The folder being listed swapped for a link once it is open: the listing is the folder's that
// was opened, never the link's target's; the next listing meets the link and is refused.
TEST_P(DataFolderTest, AFolderSwappedForALinkWhileListedListsWhatWasOpened) {
  folder_->SetStepHook([&](std::string_view done) {
    if (done != "docs/sub" || fs::is_symlink(root_ / "docs" / "sub")) return;
    fs::rename(root_ / "docs" / "sub", root_ / "docs" / "sub_was");
    fs::create_symlink("../../outside", root_ / "docs" / "sub");
  });
  EXPECT_EQ(Names("docs/sub"), (std::vector<std::string>{"b.txt"}));
  std::vector<DataFolder::Entry> entries;
  std::string why;
  EXPECT_EQ(folder_->List("docs/sub", entries, why, kAnyBudget), Outcome::Refused);
  EXPECT_NE(why.find("link"), std::string::npos) << why;
  EXPECT_TRUE(entries.empty());
}

TEST_P(DataFolderTest, StopsAtItsCapsAndAtThePagesBudget) {
  WriteFile(root_ / "full", std::string(DataFolder::kMostBytes, 'x'));
  WriteFile(root_ / "over", std::string(DataFolder::kMostBytes + 1, 'x'));
  EXPECT_EQ(ReadOrWhy("full").size(), DataFolder::kMostBytes);
  EXPECT_NE(ReadOrWhy("over", Outcome::TooLarge).find("larger than"), std::string::npos);

  fs::create_directory(root_ / "many");
  for (std::size_t i = 0; i <= DataFolder::kMostEntries; ++i) {
    WriteFile(root_ / "many" / std::to_string(i), "");
  }
  std::vector<DataFolder::Entry> entries;
  std::string why;
  EXPECT_EQ(folder_->List("many", entries, why, kAnyBudget), Outcome::TooMany);
  EXPECT_NE(why.find("more than 10000 entries"), std::string::npos) << why;
  fs::remove(root_ / "many" / "0");
  EXPECT_EQ(folder_->List("many", entries, why, kAnyBudget), Outcome::Done);
  EXPECT_EQ(entries.size(), DataFolder::kMostEntries);

  // What the budget allowed is what was kept; past it, nothing more.
  std::size_t allowed = 0;
  const DataFolder::Budget small = [&](std::size_t bytes) {
    if (allowed + bytes > 100'000) return false;
    allowed += bytes;
    return true;
  };
  std::string text;
  EXPECT_EQ(folder_->Read("full", text, why, small), Outcome::OverBudget);
  EXPECT_TRUE(text.empty());
  EXPECT_LE(allowed, 100'000u);
  allowed = 0;
  EXPECT_EQ(folder_->List("many", entries, why, small), Outcome::OverBudget);
  EXPECT_LE(allowed, 100'000u);
}

TEST(DataFolder, AFolderThatCannotBeOpenedStopsTheStart) {
  EXPECT_THROW(DataFolder("/nonexistent/hx/data"), std::system_error);
  EXPECT_THROW(DataFolder("/etc/passwd"), std::system_error);
}

INSTANTIATE_TEST_SUITE_P(Walks, DataFolderTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? std::string("NameByName") : std::string("Openat2");
                         });

}  // namespace
