// The loader against damaged library files and a file copied over while it is loaded: each bad
// file is refused with one line that names it and why, and a loaded library runs on from what
// was checked, whatever happens to its file afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "hx/loader.h"

namespace {

using Bytes = std::string;
namespace fs = std::filesystem;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Writes in place (truncating, as cp does), so a mapping of the old file would see the change.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class LoaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("hx-loader-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    good = ReadFile(HX_TEST_CONTROL_LIBRARY);
    ASSERT_GT(good.size(), 4096u);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = folder / name;
    WriteFile(path, bytes);
    return path;
  }

  fs::path folder;
  Bytes good;
};

// The same image for another machine: x86-64 (62) becomes AArch64 (183), anything else x86-64.
// The ELF header's machine field is two bytes at offset 18.
Bytes ForAnotherMachine(Bytes image) {
  std::uint16_t machine = 0;
  std::memcpy(&machine, image.data() + 18, sizeof machine);
  machine = machine == 62 ? 183 : 62;
  std::memcpy(image.data() + 18, &machine, sizeof machine);
  return image;
}

TEST_F(LoaderFiles, DamagedFilesAreRefusedWithTheirNameAndReason) {
  const struct {
    const char* name;
    std::function<Bytes(const Bytes&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](const Bytes&) { return Bytes(); }, "not an ELF file"},
      {"text", [](const Bytes&) { return Bytes("#!/bin/sh\necho hello\n"); }, "not an ELF file"},
      {"ident-only", [](const Bytes& image) { return image.substr(0, 20); },
       "truncated inside its ELF header"},
      {"first-page", [](const Bytes& image) { return image.substr(0, 4096); }, "truncated: "},
      {"first-half", [](const Bytes& image) { return image.substr(0, image.size() / 2); },
       "truncated: "},
      {"all-but-one-byte", [](const Bytes& image) { return image.substr(0, image.size() - 1); },
       "truncated: "},
      {"half-copied",
       [](const Bytes& image) {
         const std::size_t half = image.size() / 2;
         return image.substr(0, half) + Bytes(image.size() - half, '\0');
       },
       "half-copied"},
      {"other-machine", ForAnotherMachine, "built for another machine (ELF machine"},
      {"other-word-size",
       [](const Bytes& image) {
         Bytes patched = image;
         patched[4] = patched[4] == 2 ? 1 : 2;  // EI_CLASS
         return patched;
       },
       "built for another machine (word size or byte order)"},
      {"program",
       [](const Bytes& image) {
         Bytes patched = image;
         patched[16] = 2;  // e_type ET_EXEC
         patched[17] = 0;
         return patched;
       },
       "not a shared object"},
  };
  for (const auto& c : cases) {
    const fs::path path = Write(std::string("lib") + c.name + ".so", c.damage(good));
    hx::Loader loader;
    try {
      loader.Load(path);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const hx::AutomationError& e) {
      const std::string message = e.what();
      EXPECT_EQ(e.Code(), hx::ErrorCode::CannotLoadLibrary) << c.name;
      EXPECT_NE(message.find(path.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_TRUE(loader.Classes().empty()) << c.name;
  }
}

TEST_F(LoaderFiles, FilesThatCannotBeReadSayWhy) {
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {folder / "libmissing.so", "cannot open it (No such file or directory)"},
      {folder, "not a regular file"},
  };
  for (const auto& c : cases) {
    hx::Loader loader;
    try {
      loader.Load(c.path);
      ADD_FAILURE() << c.path << ": loaded";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Error in loading library: " + c.path.string() + ": " + c.reason);
    }
  }
}

// Copying a new build over a loaded library must not reach the running program: it runs the
// checked copy it loaded.
TEST_F(LoaderFiles, FileCopiedOverALoadedLibraryLeavesItRunning) {
  const fs::path path = Write("libcontrol.so", good);
  hx::Loader loader;
  loader.Load(path);
  const hx::ObjectRef before = loader.Create("hxtest.TESTCONTROL");
  hx::Invoke(*before, "Caption", hx::InvokeKind::Let, std::vector<hx::Variant>{"before"});

  for (const Bytes& overwrite :
       {good.substr(0, 4096), Bytes(good.size(), '\xCC'), good.substr(0, good.size() / 2)}) {
    WriteFile(path, overwrite);
    const hx::ObjectRef after = loader.Create("hxtest.TESTCONTROL");
    hx::Invoke(*after, "Caption", hx::InvokeKind::Let, std::vector<hx::Variant>{"after"});
    EXPECT_EQ(hx::Invoke(*after, "Caption", hx::InvokeKind::Get, {}).ToText(), "after");
    EXPECT_EQ(hx::Variant(before).ToText(), "before");
  }
}

// The copy is a file of its own: loading a library twice gives two working instances, and a
// second load through the same descriptor number can never find the first one.
TEST_F(LoaderFiles, EachLoadRunsItsOwnCheckedCopy) {
  hx::Loader loader;
  loader.Load(Write("libfirst.so", good));
  loader.Load(Write("libsecond.so", good));
  ASSERT_EQ(loader.Classes().size(), 2u);
  EXPECT_NE(loader.Classes()[0].create, loader.Classes()[1].create);
  for (const auto& entry : loader.Classes()) {
    const hx::ObjectRef control = entry.create();
    hx::Invoke(*control, "Width", hx::InvokeKind::Let, std::vector<hx::Variant>{7});
    EXPECT_EQ(hx::Invoke(*control, "Width", hx::InvokeKind::Get, {}).ToInt32(), 7);
  }
}

}  // namespace
