#include "http/request_body.h"

#include <cstring>
#include <new>

#include "request_target.h"

namespace hx::host {
namespace {

// The post processor's buffer: a field's name and a multipart part's head must fit in it.
constexpr std::size_t kProcessorBuffer = 4096;

}  // namespace

bool BodyBudget::TryTake(std::uint64_t bytes) noexcept {
  std::uint64_t taken = taken_.load();
  do {
    if (bytes > cap_ || taken > cap_ - bytes) return false;
  } while (!taken_.compare_exchange_weak(taken, taken + bytes));
  return true;
}

std::unique_ptr<BodyReader> BodyReader::Start(MHD_Connection* connection, const Limits& limits) {
  std::unique_ptr<BodyReader> reader(new (std::nothrow) BodyReader(limits));
  if (!reader || !reader->form_) return nullptr;
  // Null for a body of another coding (or none announced), which is then dropped.
  reader->processor_ =
      MHD_create_post_processor(connection, kProcessorBuffer, &OnValue, reader.get());
  return reader;
}

BodyReader::~BodyReader() {
  if (processor_) MHD_destroy_post_processor(processor_);
}

void BodyReader::Feed(const char* data, std::size_t size) {
  if (!processor_ || problem_ != Problem::None) return;
  if (MHD_post_process(processor_, data, size) != MHD_YES && problem_ == Problem::None) {
    problem_ = Problem::Malformed;
  }
}

BodyReader::Problem BodyReader::Finish() {
  if (processor_) {
    const MHD_Result complete = MHD_destroy_post_processor(processor_);
    processor_ = nullptr;
    if (complete != MHD_YES && problem_ == Problem::None) problem_ = Problem::Malformed;
  }
  if (problem_ != Problem::None) return problem_;
  // Names and values are text the page writes out; a file's contents are its own business.
  for (const FormField& field : form_->fields) {
    if (!IsValidUtf8(field.name) || !IsValidUtf8(field.value)) return problem_ = Problem::Malformed;
  }
  for (const UploadedFile& file : form_->files) {
    if (!IsValidUtf8(file.field) || !IsValidUtf8(file.fileName) || !IsValidUtf8(file.contentType)) {
      return problem_ = Problem::Malformed;
    }
  }
  return problem_;
}

MHD_Result BodyReader::OnValue(void* cls, MHD_ValueKind, const char* key, const char* fileName,
                               const char* contentType, const char*, const char* data,
                               std::uint64_t offset, std::size_t size) {
  try {
    return static_cast<BodyReader*>(cls)->Add(key, fileName, contentType, data, offset, size);
  } catch (...) {
    return MHD_NO;  // no memory: the body reads as malformed
  }
}

// libmicrohttpd hands a value over in pieces, the first at offset 0.
MHD_Result BodyReader::Add(const char* key, const char* fileName, const char* contentType,
                           const char* data, std::uint64_t offset, std::size_t size) {
  if (offset == 0 || !current_) {
    const std::size_t entries = form_->fields.size() + form_->files.size();
    if (entries >= limits_.maxFormFields) {
      problem_ = Problem::TooManyFields;
      return MHD_NO;
    }
    if (fileName) {
      if (form_->files.size() >= limits_.maxFormFiles) {
        problem_ = Problem::TooManyFiles;
        return MHD_NO;
      }
      UploadedFile& file = form_->files.emplace_back();
      file.field = key ? key : "";
      file.fileName = fileName;
      file.contentType = contentType ? contentType : "";
      current_ = &file.contents;
    } else {
      FormField& field = form_->fields.emplace_back();
      field.name = key ? key : "";
      current_ = &field.value;
    }
  }
  if (size != 0) current_->append(data, size);
  return MHD_YES;
}

}  // namespace hx::host
