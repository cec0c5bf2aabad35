#pragma once

// The host's secret: the key of its form tokens. Read from --secret-file at start-up, before
// the host gives up root, or drawn at random for the process. Never logged or shown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace hx::host {

// 32 secret bytes; only Random() and ReadOrCreateSecretFile() make one, so none is ever zero
// by mistake.
class HostSecret {
 public:
  // The secret's size in bytes.
  static constexpr std::size_t kBytes = 32;

  // A fresh secret from the kernel's random source (getrandom); throws std::runtime_error
  // when that fails.
  static HostSecret Random();

  // The secret's bytes, for the key of a MAC.
  std::span<const std::uint8_t, kBytes> Bytes() const { return bytes_; }

 private:
  HostSecret() = default;
  friend HostSecret ReadOrCreateSecretFile(const std::filesystem::path& file);

  std::array<std::uint8_t, kBytes> bytes_{};
};

// The secret of a secret file: 64 hexadecimal digits and an optional newline. An absent file
// is created (exclusively, mode 0600, never through a link) with a fresh secret. Throws
// std::runtime_error naming the path, never the contents, when the file is a symbolic link,
// not a regular file, open to its group or others, of the wrong size or not hexadecimal, or
// cannot be read or written.
HostSecret ReadOrCreateSecretFile(const std::filesystem::path& file);

// Fills the buffer from the kernel's random source (getrandom); throws std::runtime_error
// when that fails.
void FillRandom(std::span<std::uint8_t> buffer);

}  // namespace hx::host
