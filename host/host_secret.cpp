#include "host_secret.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace hx::host {
namespace {

// The file holds the secret as hexadecimal text, so an operator can copy it between hosts
// without a binary-safe tool; a trailing newline is allowed for editors that add one.
constexpr std::size_t kHexDigits = 2 * HostSecret::kBytes;

[[noreturn]] void Refuse(const std::filesystem::path& file, const std::string& why) {
  throw std::runtime_error("--secret-file " + file.string() + ": " + why);
}

std::string SystemError(int code) {
  return std::strerror(code);
}

// Closes the descriptor however the function leaves.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the whole of an open secret file into the bytes; the text read is wiped after.
void ReadSecret(const std::filesystem::path& file, int fd, std::span<std::uint8_t> bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) Refuse(file, "cannot read it: " + SystemError(errno));
  if (!S_ISREG(status.st_mode)) Refuse(file, "is not a regular file");
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    Refuse(file, std::string("is open to its group or others (mode ") + mode +
                     "); only its owner may read it: chmod 600 it");
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size != kHexDigits && size != kHexDigits + 1) {
    Refuse(file, "is not a secret file: it must hold 64 hexadecimal digits (it has " +
                     std::to_string(size) + " bytes)");
  }
  char text[kHexDigits + 1] = {};
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, text + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Refuse(file, "cannot read it: " + SystemError(n < 0 ? errno : EIO));
    got += static_cast<std::size_t>(n);
  }
  bool wellFormed = size == kHexDigits || text[kHexDigits] == '\n';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    wellFormed = wellFormed && high >= 0 && low >= 0;
    bytes[i] = static_cast<std::uint8_t>((high << 4 | low) & 0xff);
  }
  ::explicit_bzero(text, sizeof text);
  if (!wellFormed) Refuse(file, "is not a secret file: it must hold 64 hexadecimal digits");
}

// Creates the file with a fresh secret; false when it appeared meanwhile.
bool CreateSecret(const std::filesystem::path& file, std::span<std::uint8_t> bytes) {
  const Descriptor fd(
      ::open(file.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    Refuse(file, "cannot create it: " + SystemError(errno));
  }
  FillRandom(bytes);
  char text[kHexDigits + 1];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  }
  text[kHexDigits] = '\n';
  std::size_t written = 0;
  int failure = 0;
  while (written < sizeof text && failure == 0) {
    const ssize_t n = ::write(fd.get(), text + written, sizeof text - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failure = n < 0 ? errno : EIO;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  ::explicit_bzero(text, sizeof text);
  if (failure == 0 && ::fsync(fd.get()) != 0) failure = errno;
  if (failure != 0) {
    // A short file would stop the next start; none is better.
    ::unlink(file.c_str());
    Refuse(file, "cannot write it: " + SystemError(failure));
  }
  return true;
}

}  // namespace

void FillRandom(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t n = ::getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("getrandom: " + SystemError(errno));
    filled += static_cast<std::size_t>(n);
  }
}

HostSecret HostSecret::Random() {
  HostSecret secret;
  FillRandom(secret.bytes_);
  return secret;
}

HostSecret ReadOrCreateSecretFile(const std::filesystem::path& file) {
  HostSecret secret;
  // Twice at most: a file another process creates between the two calls is then read.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_NONBLOCK: a FIFO in the file's place must not hold the start until someone writes.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() >= 0) {
      ReadSecret(file, fd.get(), secret.bytes_);
      return secret;
    }
    if (errno == ELOOP) Refuse(file, "is a symbolic link; name the file itself");
    if (errno != ENOENT) Refuse(file, "cannot open it: " + SystemError(errno));
    if (CreateSecret(file, secret.bytes_)) return secret;
  }
  Refuse(file, "cannot open it: it keeps changing");
}

}  // namespace hx::host
