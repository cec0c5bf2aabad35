// The secret file: created when absent, read when sound, refused with the path (never the
// contents) when it could be read or swapped by someone else, or is not a secret.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "form_token.h"
#include "host_secret.h"

namespace {

using hx::host::HostSecret;
using hx::host::ReadOrCreateSecretFile;
namespace fs = std::filesystem;

// Sixty-four lowercase hexadecimal digits with no newline. The tests rely on the first six,
// c0ffee: one rewrites them in capitals, another searches refusal messages for them.
constexpr char kSecretText[] = "c0ffee0123456789abcdef0123456789abcdef0123456789abcdef0123456789";

// Gives each test a fresh folder of its own, so file names can repeat between tests.
class SecretFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/hx-secret-XXXXXX";
    ASSERT_TRUE(::mkdtemp(name));
    folder_ = name;
  }
  // remove_all deletes symbolic links themselves without following them, so the link cases need no
  // cleanup of their own.
  void TearDown() override { fs::remove_all(folder_); }

  // The mode is set after the text is written, so even an owner_read file can be filled, and the
  // umask does not alter the final mode. The temporary stream closes at the end of its statement,
  // which flushes the text first.
  fs::path Write(const std::string& name, const std::string& text, fs::perms mode) {
    const fs::path file = folder_ / name;
    std::ofstream(file) << text;
    fs::permissions(file, mode);
    return file;
  }

  // The message ReadOrCreateSecretFile throws, or empty when it reads the file.
  static std::string Refusal(const fs::path& file) {
    try {
      ReadOrCreateSecretFile(file);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return {};
  }

  fs::path folder_;
};

std::string Contents(const fs::path& file) {
  std::ostringstream text;
  // An empty file and one that cannot be opened both give an empty string.
  text << std::ifstream(file).rdbuf();
  return text.str();
}

// Two secrets are the same when they make the same token.
std::string TokenOf(const HostSecret& secret) {
  // The other arguments stay fixed, so only the secret differs between two calls.
  return hx::host::MakeFormToken(secret, std::string(43, 'A'), "/", {});
}

TEST_F(SecretFile, AnAbsentFileIsCreatedOwnerOnlyAndReadTheSameAfter) {
  const fs::path file = folder_ / "secret";
  const std::string first = TokenOf(ReadOrCreateSecretFile(file));
  struct stat status {};
  // lstat does not follow a link, so the regular-file check below is about the path itself.
  ASSERT_EQ(::lstat(file.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // The mask 07777 keeps the setuid, setgid and sticky bits too, so none of them may be set.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string text = Contents(file);
  ASSERT_EQ(text.size(), 65u);
  // With 65 bytes in all, a first non-digit at index 64 means 64 lowercase digits and then one
  // last byte, the newline.
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 64u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(TokenOf(ReadOrCreateSecretFile(file)), first);
  // Another folder's new file holds another secret.
  EXPECT_NE(TokenOf(ReadOrCreateSecretFile(folder_ / "other")), first);
}

TEST_F(SecretFile, ASoundFileIsReadWithOrWithoutItsNewline) {
  // Mode 0400 must be accepted as well as the 0600 of the next file.
  const fs::path plain = Write("plain", kSecretText, fs::perms::owner_read);
  const fs::path withNewline = Write("newline", std::string(kSecretText) + "\n",
                                     fs::perms::owner_read | fs::perms::owner_write);
  const fs::path upper =
      Write("upper", "C0FFEE" + std::string(kSecretText + 6), fs::perms::owner_read);
  EXPECT_EQ(Refusal(plain), "");
  EXPECT_EQ(TokenOf(ReadOrCreateSecretFile(plain)), TokenOf(ReadOrCreateSecretFile(withNewline)));
  EXPECT_EQ(TokenOf(ReadOrCreateSecretFile(plain)), TokenOf(ReadOrCreateSecretFile(upper)));
}

TEST_F(SecretFile, OneOthersCouldReadOrSwapOrThatIsNoSecretIsRefused) {
  using fs::perms;
  const perms ownerOnly = perms::owner_read | perms::owner_write;
  // The target is sound in itself, so only the link can be the reason for refusing it.
  const fs::path target = Write("target", kSecretText, ownerOnly);
  fs::create_symlink(target, folder_ / "link");
  fs::create_symlink(folder_ / "nowhere", folder_ / "dangling");
  fs::create_directory(folder_ / "folder");
  // A plain blocking open of a FIFO for reading waits for a writer, so a reader that did this
  // would hang here.
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  // The Write calls run while the array is built, so their files exist before the loop. Modes add
  // up in octal: 0600 with group_read 040 and others_read 04 gives 0644. The not-hex and blank-end
  // files hold 64 and 65 bytes, lengths a sound file can have, and their messages give no byte
  // count.
  const struct {
    fs::path file;
    const char* why;
  } cases[] = {
      {folder_ / "link", "is a symbolic link; name the file itself"},
      {folder_ / "dangling", "is a symbolic link; name the file itself"},
      {Write("world", kSecretText, ownerOnly | perms::group_read | perms::others_read),
       "is open to its group or others (mode 0644); only its owner may read it: chmod 600 it"},
      {Write("group", kSecretText, ownerOnly | perms::group_read),
       "is open to its group or others (mode 0640); only its owner may read it: chmod 600 it"},
      {Write("others-write", kSecretText, ownerOnly | perms::others_write),
       "is open to its group or others (mode 0602); only its owner may read it: chmod 600 it"},
      {folder_ / "folder", "is not a regular file"},
      {folder_ / "fifo", "is not a regular file"},
      {Write("short", std::string(kSecretText).substr(0, 20), ownerOnly),
       "is not a secret file: it must hold 64 hexadecimal digits (it has 20 bytes)"},
      {Write("empty", "", ownerOnly),
       "is not a secret file: it must hold 64 hexadecimal digits (it has 0 bytes)"},
      {Write("long", std::string(kSecretText) + "00", ownerOnly),
       "is not a secret file: it must hold 64 hexadecimal digits (it has 66 bytes)"},
      {Write("not-hex", "zz" + std::string(kSecretText + 2), ownerOnly),
       "is not a secret file: it must hold 64 hexadecimal digits"},
      {Write("blank-end", std::string(kSecretText) + " ", ownerOnly),
       "is not a secret file: it must hold 64 hexadecimal digits"},
      {folder_ / "no-such-folder" / "secret", "cannot create it: No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string message = Refusal(c.file);
    EXPECT_EQ(message, "--secret-file " + c.file.string() + ": " + c.why);
    EXPECT_EQ(message.find("c0ffee"), std::string::npos) << message;
  }
  // Refused is left as it was: no file was made through the link.
  EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
  EXPECT_EQ(Contents(target), kSecretText);
}

}  // namespace
