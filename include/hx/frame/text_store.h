#pragma once

// The texts of a collection's elements, kept in one store that the elements share instead of a
// std::string each: a text is a record of its bytes in a chunk of the store, and a field names
// its record with one pointer. An empty text names no record, so it takes no space. A freed
// record goes back to a free list of its size class and the next text of that size reuses it,
// so memory follows the live texts however often they are replaced.
//
// Records are counted: two fields with the same text (a child's Relative and its parent's Key)
// may name one record, and a write to either gives it a record of its own. A field read through
// a public member that hands out a const std::string& is turned, once, into a record that holds
// a std::string; from then on writes go into that string, so the reference stays valid and
// follows the field as a std::string member's would.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hx::frame {

namespace text_detail {

// Record sizes (header included) by class, in steps of 4 bytes where most texts are; a text
// longer than the last class allows gets a large record, an allocation of its own.
inline constexpr std::uint16_t kClassSize[] = {8,   12,   16,   20,   24,   28,  32,  40,
                                               48,  64,   96,   128,  192,  256, 384, 512,
                                               768, 1024, 1536, 2048, 3072, 4096};
inline constexpr std::uint8_t kClasses = std::size(kClassSize);
inline constexpr std::uint8_t kLarge = kClasses;
inline constexpr std::uint16_t kMostRefs = 1023;
// A large record's allocation: its size, then (at this offset) its header, then its payload,
// which starts 16 bytes in, aligned for a std::string.
inline constexpr std::size_t kLargeHeaderAt = 12;

struct Record {
  std::uint16_t size;             // of the text, in a record of a class
  std::uint16_t sizeClass : 5;    // kLarge: an allocation of its own, its size kept before it
  std::uint16_t holdsString : 1;  // a std::string follows instead of the bytes
  std::uint16_t refs : 10;        // fields that name the record

  std::size_t Size() const {
    if (sizeClass != kLarge) return size;
    std::uint64_t large;
    std::memcpy(&large, reinterpret_cast<const char*>(this) - kLargeHeaderAt, sizeof large);
    return static_cast<std::size_t>(large);
  }
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
  std::string& String() { return *std::launder(reinterpret_cast<std::string*>(this + 1)); }
  const std::string& String() const {
    return *std::launder(reinterpret_cast<const std::string*>(this + 1));
  }
};
static_assert(sizeof(Record) == 4);
static_assert(kClasses < 32);

}  // namespace text_detail

// A field's text: read as a std::string_view, written only through the store that holds it.
// Default-constructed it is the empty text.
class StoredText {
 public:
  StoredText() = default;
  StoredText(const StoredText&) = delete;
  StoredText& operator=(const StoredText&) = delete;

  std::string_view View() const {
    if (!record_) return {};
    if (record_->holdsString) return record_->String();
    return {record_->Bytes(), record_->Size()};
  }
  operator std::string_view() const { return View(); }  // NOLINT: reads like a std::string
  bool empty() const { return View().empty(); }
  std::size_t size() const { return View().size(); }

  friend bool operator==(const StoredText& a, const StoredText& b) {
    return a.record_ == b.record_ || a.View() == b.View();
  }
  friend bool operator==(const StoredText& a, std::string_view b) { return a.View() == b; }

 private:
  friend class TextStore;
  text_detail::Record* record_ = nullptr;
};

class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  // Records of large texts and strings are freed by Release; every field is released first.
  ~TextStore() = default;

  // Gives the field the text. A record of the same size class that only this field names is
  // written over in place. On allocation failure the field keeps its text.
  void Assign(StoredText& field, std::string_view value) {
    Record* record = field.record_;
    if (record && record->holdsString) {
      record->String().assign(value.data(), value.size());
      return;
    }
    if (value.empty()) return Release(field);
    const std::uint8_t sizeClass = ClassOf(value.size());
    // A large record was allocated for its first text's size: it is never written over.
    if (record && record->refs == 1 && record->sizeClass == sizeClass && sizeClass != kLarge) {
      std::memmove(record->Bytes(), value.data(), value.size());
      record->size = static_cast<std::uint16_t>(value.size());
      return;
    }
    Record* fresh = NewRecord(sizeClass, value.size());
    std::memcpy(fresh->Bytes(), value.data(), value.size());
    Release(field);
    field.record_ = fresh;
  }

  // Makes `to` name the same text as `from`, sharing its record where it can.
  void Share(StoredText& to, const StoredText& from) {
    Record* record = from.record_;
    if (record == to.record_) return;
    if (!record || record->holdsString || record->refs == text_detail::kMostRefs) {
      return Assign(to, from.View());
    }
    ++record->refs;
    Release(to);
    to.record_ = record;
  }

  // Makes the field empty, freeing its record when no other field names it.
  void Release(StoredText& field) noexcept {
    Record* record = std::exchange(field.record_, nullptr);
    if (!record || --record->refs > 0) return;
    if (record->holdsString) record->String().~basic_string();
    Free(record);
  }

  // The field as a std::string that lives as long as the field does (see the top of the file).
  const std::string& Materialize(StoredText& field) {
    Record* record = field.record_;
    if (record && record->holdsString) return record->String();
    // An allocation of its own, for the std::string's alignment.
    Record* cell = NewRecord(kLarge, sizeof(std::string));
    try {
      new (cell->Bytes()) std::string(field.View());
    } catch (...) {
      Free(cell);
      throw;
    }
    cell->holdsString = 1;
    Release(field);
    field.record_ = cell;
    return cell->String();
  }

 private:
  using Record = text_detail::Record;

  static constexpr auto& kClassSize = text_detail::kClassSize;
  static constexpr std::uint8_t kClasses = text_detail::kClasses;
  static constexpr std::uint8_t kLarge = text_detail::kLarge;
  static constexpr std::size_t kChunkSize = 64 * 1024;

  static std::uint8_t ClassOf(std::size_t textSize) {
    const std::size_t needed = textSize + sizeof(Record);
    std::uint8_t at = 0;
    while (at < kClasses && kClassSize[at] < needed) ++at;
    return at;
  }

  // A free record holds the next free one of its class, copied in (records are aligned to 4).
  static Record* NextFree(Record* record) {
    Record* next;
    std::memcpy(&next, static_cast<const void*>(record), sizeof(Record*));
    return next;
  }

  // A record with one reference; a record of a class has the text's size, a large one has it
  // before its header.
  Record* NewRecord(std::uint8_t sizeClass, std::size_t textSize) {
    void* place = nullptr;
    if (sizeClass == kLarge) {
      auto* allocation = static_cast<char*>(::operator new(16 + textSize));
      const std::uint64_t size = textSize;
      std::memcpy(allocation, &size, sizeof size);
      place = allocation + text_detail::kLargeHeaderAt;
    } else if (Record* free = free_[sizeClass]) {
      free_[sizeClass] = NextFree(free);
      place = free;
    } else {
      const std::size_t bytes = kClassSize[sizeClass];
      if (chunkLeft_ < bytes) {
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkSize));
        chunkNext_ = chunks_.back().get();
        chunkLeft_ = kChunkSize;
      }
      place = chunkNext_;
      chunkNext_ += bytes;
      chunkLeft_ -= bytes;
    }
    auto* record = new (place) Record{};
    record->size = sizeClass == kLarge ? 0 : static_cast<std::uint16_t>(textSize);
    record->sizeClass = sizeClass;
    record->refs = 1;
    return record;
  }

  void Free(Record* record) noexcept {
    const std::uint8_t sizeClass = record->sizeClass;
    if (sizeClass == kLarge) {
      return ::operator delete(reinterpret_cast<char*>(record) - text_detail::kLargeHeaderAt);
    }
    std::memcpy(static_cast<void*>(record), &free_[sizeClass], sizeof(Record*));
    free_[sizeClass] = record;
  }

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* chunkNext_ = nullptr;
  std::size_t chunkLeft_ = 0;
  Record* free_[kClasses] = {};
};

}  // namespace hx::frame
