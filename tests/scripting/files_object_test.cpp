// Server.Files as a page sees it: absent without a data folder; listings and texts with one; a
// refused path answered with nil and why, a cap with the page's error, the page's memory limit
// with its stop; and the next page served after each.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data_folder.h"
#include "hx/memory_page.h"
#include "page_script.h"
#include "script_test_support.h"

namespace {

namespace fs = std::filesystem;
using Status = hx::scripting::ScriptOutcome::Status;

// Runs short Lua pages against a real folder tree on disk and checks both what Server.Files hands
// them and how each run ends. The fixture builds a fresh tree for each test and holds one
// DataFolder on its data part. Each Run gets its own memory context but borrows that same
// DataFolder, so trouble left behind by one page would show in the next. That is why ExpectServed
// follows the refusals and the failures.
void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

class FilesObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep apart tests that run at the same time in separate
    // processes.
    base_ = fs::temp_directory_path() /
            ("hx_files_object_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a killed run with the same id may have left; otherwise making the links and the
    // FIFO would fail on names already taken.
    fs::remove_all(base_);
    root_ = base_ / "data";
    fs::create_directories(root_ / "docs");
    fs::create_directories(base_ / "outside");
    WriteFile(root_ / "docs" / "a.txt", "alpha <b>");
    WriteFile(root_ / "docs" / "z.md", "zed");
    WriteFile(base_ / "outside" / "secret.txt", "secret");
    // A relative target is resolved from the link's own folder, so data/out leads to the outside
    // folder beside data. Its 10 characters are the size the listing test expects.
    fs::create_symlink("../outside", root_ / "out");
    fs::create_symlink("/dev/null", root_ / "null");
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    folder_ = std::make_shared<hx::host::DataFolder>(root_);
  }
  // remove_all deletes links themselves and does not follow them, so /dev/null stays untouched.
  void TearDown() override { fs::remove_all(base_); }

  hxtest::ScriptRun Run(std::string_view source, hx::scripting::ScriptLimits limits = {}) {
    hxtest::ScriptRun run;
    run.context = std::make_shared<hx::MemoryContext>();
    const auto script = hx::scripting::CompileScript("page.lua", source);
    // The page borrows a raw pointer; the fixture's folder_ keeps the object alive throughout the
    // run.
    run.outcome = hx::scripting::RunScript(*script, hxtest::ScriptLoader(), run.context, limits,
                                           nullptr, folder_.get());
    run.body = run.context->response->Body();
    return run;
  }
  void ExpectServed() {
    const auto run = Run("Response.Write(Server.Files.Read('docs/z.md'))");
    EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
    EXPECT_EQ(run.body, "zed");
  }

  fs::path base_;
  fs::path root_;
  std::shared_ptr<hx::host::DataFolder> folder_;
};

TEST_F(FilesObjectTest, AbsentWithoutADataFolder) {
  const auto run = hxtest::RunPage("Response.Write(tostring(Server.Files))");
  EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  EXPECT_EQ(run.body, "nil");
}

TEST_F(FilesObjectTest, ListsSortedAndReads) {
  struct stat docs {};
  // A folder's own size depends on the file system, so the expected value is taken from lstat.
  ASSERT_EQ(::lstat((root_ / "docs").c_str(), &docs), 0);
  const auto run = Run(R"(
    for _, e in ipairs(Server.Files.List()) do
      Response.Write(e.name, ":", e.kind, ":", e.size, ":", math.type(e.modified), " ")
    end
    local docs = Server.Files:List("docs")
    Response.Write(#docs, " ", docs[1].name, " ", docs[2].name, " ")
    Response.Write(Server.HTMLEncode(Server.Files.Read("docs/a.txt")), " ")
    Response.Write(Server.Files.MostEntries, " ", Server.Files.MostBytes)
  )");
  ASSERT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  // Sorted by name, though the entries were made in the order docs, out, null, fifo. A link's size
  // is the length of its target: 9 for /dev/null.
  EXPECT_EQ(run.body, "docs:folder:" + std::to_string(docs.st_size) +
                          ":integer fifo:other:0:integer null:link:9:integer out:link:10:integer "
                          "2 a.txt z.md alpha &lt;b&gt; 10000 1048576");
}

TEST_F(FilesObjectTest, RefusalsGiveNilAndWhyAndTheNextRequestIsServed) {
  // Each pair is a call and a fragment its reason must contain. The doubled backslash leaves the
  // escape for Lua to turn into a NUL byte; a real NUL here would cut the C string short.
  const std::pair<const char*, const char*> cases[] = {
      {"Server.Files.Read('../outside/secret.txt')", "'..'"},
      {"Server.Files.List('..')", "'..'"},
      {"Server.Files.Read('/etc/passwd')", "absolute"},
      {"Server.Files.Read('out/secret.txt')", "link"},  // a link in the middle
      {"Server.Files.List('out')", "link"},             // a link as the last name
      {"Server.Files.Read('null')", "link"},            // a device, through a link
      {"Server.Files.Read('fifo')", "FIFO"},
      {"Server.Files.Read('docs/a.txt\\0')", "NUL"},
      {"Server.Files.List('docs/a.txt')", "no folder"},
      {"Server.Files.Read('docs')", "folder"},
  };
  for (const auto& [call, words] : cases) {
    const auto run =
        Run(std::string("local v, why = ") + call + " Response.Write(tostring(v), ' ', why)");
    EXPECT_EQ(run.outcome.status, Status::Done) << call << ": " << run.outcome.message;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(run.body.rfind("nil ", 0), 0u) << call << ": " << run.body;
    EXPECT_NE(run.body.find(words), std::string::npos) << call << ": " << run.body;
    ExpectServed();
  }
}

// The folder a page lists swapped for a link once it is open: the page gets what it opened; the
// next page is refused.
TEST_F(FilesObjectTest, AFolderSwappedForALinkWhileAPageListsIt) {
  folder_->SetStepHook([&](std::string_view done) {
    // The link check makes the swap happen once; a second rename would move the link itself.
    if (done != "docs" || fs::is_symlink(root_ / "docs")) return;
    fs::rename(root_ / "docs", root_ / "docs_was");
    fs::create_symlink("../outside", root_ / "docs");
  });
  const char* page = R"(
    local entries, why = Server.Files.List("docs")
    if not entries then Response.Write(why) return end
    for _, e in ipairs(entries) do Response.Write(e.name, " ") end
  )";
  auto run = Run(page);
  EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  // These are the names in the renamed folder; had the listing followed the link, it would show
  // secret.txt.
  EXPECT_EQ(run.body, "a.txt z.md ");
  run = Run(page);
  EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  EXPECT_NE(run.body.find("link"), std::string::npos) << run.body;
}

TEST_F(FilesObjectTest, CapsFailThePageAndTheMemoryLimitStopsIt) {
  // One byte over the cap, then exactly at it: 1048577 and 1048576 bytes.
  WriteFile(root_ / "over", std::string(hx::host::DataFolder::kMostBytes + 1, 'x'));
  WriteFile(root_ / "full", std::string(hx::host::DataFolder::kMostBytes, 'x'));
  auto run = Run("local ok, e = pcall(Server.Files.Read, 'over') Response.Write(tostring(e))");
  EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  EXPECT_NE(run.body.find("Server.Files.Read: the file is larger than 1048576 bytes"),
            std::string::npos)
      << run.body;
  // Without pcall the same error ends the page as Failed.
  run = Run("Server.Files.Read('over')");
  EXPECT_EQ(run.outcome.status, Status::Failed);
  ExpectServed();

  hx::scripting::ScriptLimits small;
  // 512 << 10 is 524288 bytes, half of the full file, which passes the size cap but cannot fit in
  // memory.
  small.memory = std::size_t{512} << 10;
  run = Run("local ok = pcall(Server.Files.Read, 'full') Response.Write('caught')", small);
  // The pcall does not turn this stop into an ordinary error: the run still ends as OutOfMemory.
  EXPECT_EQ(run.outcome.status, Status::OutOfMemory) << run.outcome.message;
  ExpectServed();

  // What a read was charged is given back once its text is Lua's: ten reads of a file that a
  // quarter of the limit holds, each let go, fit.
  WriteFile(root_ / "quarter", std::string(small.memory / 4, 'q'));
  // Each read is 131072 bytes, so ten make 1310720, two and a half times the limit. Only the
  // length is kept, leaving each text free to be collected.
  run = Run(R"(
    local total = 0
    for i = 1, 10 do total = total + #Server.Files.Read('quarter') end
    Response.Write(total)
  )",
            small);
  EXPECT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  EXPECT_EQ(run.body, std::to_string(10 * (small.memory / 4)));
}

}  // namespace
