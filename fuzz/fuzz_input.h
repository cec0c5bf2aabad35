#pragma once

// The byte reader the structured fuzzers share.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hx::fuzz {

// Reads the input front to back; past its end every read yields zero or nothing.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return value;
  }
  // A text of up to 15 bytes, its length in the first byte's low bits.
  std::string Text() {
    const std::size_t length = std::min<std::size_t>(Byte() & 15, size_ - std::min(at_, size_));
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace hx::fuzz
