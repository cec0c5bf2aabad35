#pragma once

// A POST's body as the server reads it: through libmicrohttpd's post processor for the two form
// codings, within the caps on fields and files, into the form the page reads. The bytes of all
// bodies read at once are capped too (BodyBudget), by what each head announces, so that many slow
// bodies cannot take the host's memory between them.

#include <microhttpd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http_server.h"

namespace hx::host {

// The bytes of the bodies being read and held, against the cap. Each request takes what its
// Content-Length announces before a byte of the body is read, and gives it back when it ends.
class BodyBudget {
 public:
  explicit BodyBudget(std::uint64_t cap) : cap_(cap) {}
  // False, and nothing taken, when the bytes would pass the cap.
  bool TryTake(std::uint64_t bytes) noexcept;
  void Give(std::uint64_t bytes) noexcept { taken_ -= bytes; }

 private:
  const std::uint64_t cap_;
  std::atomic<std::uint64_t> taken_ = 0;
};

// One body being read. A body of another coding than the two form codings is read and dropped.
class BodyReader {
 public:
  enum class Problem { None, TooManyFields, TooManyFiles, Malformed };

  // Null when no reader can be made (no memory).
  static std::unique_ptr<BodyReader> Start(MHD_Connection* connection, const Limits& limits);
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;
  ~BodyReader();

  // The next piece of the body. After a problem the rest is read and dropped.
  void Feed(const char* data, std::size_t size);
  // The body is all read: the form, or the problem that spoiled it (a multipart body whose last
  // boundary never came is malformed).
  Problem Finish();
  std::shared_ptr<FormData> TakeForm() { return std::move(form_); }

 private:
  BodyReader(const Limits& limits) : limits_(limits) {}
  static MHD_Result OnValue(void* cls, MHD_ValueKind kind, const char* key, const char* fileName,
                            const char* contentType, const char* transferEncoding, const char* data,
                            std::uint64_t offset, std::size_t size);
  MHD_Result Add(const char* key, const char* fileName, const char* contentType, const char* data,
                 std::uint64_t offset, std::size_t size);

  const Limits& limits_;
  MHD_PostProcessor* processor_ = nullptr;
  std::shared_ptr<FormData> form_ = std::make_shared<FormData>();
  Problem problem_ = Problem::None;
  // Where the values of the field being read go: a field's value, or a file's contents.
  std::string* current_ = nullptr;
};

}  // namespace hx::host
