// The shared-file cache: a small static file's answer, made once per server and queued for every
// request for it.

#include <microhttpd.h>

#include <mutex>

#include "http/reply.h"
#include "http_server.h"

namespace hx::host {

SharedFile::SharedFile(std::string contents, std::string contentType,
                       std::vector<std::pair<std::string, std::string>> headers)
    : contents_(std::make_shared<const std::string>(std::move(contents))),
      contentType_(std::move(contentType)),
      headers_(std::move(headers)) {}

// An answer in flight keeps the prepared response, and it the contents, until it is sent.
SharedFile::~SharedFile() {
  if (MHD_Response* response = prepared_.load()) MHD_destroy_response(response);
}

MHD_Response* HttpServer::SharedResponse(const SharedFile& file) const {
  if (MHD_Response* response = file.prepared_.load(std::memory_order_acquire)) {
    return file.preparedInstance_ == instanceName_ ? response : nullptr;
  }
  const std::lock_guard lock(file.prepareMutex_);
  if (MHD_Response* response = file.prepared_.load(std::memory_order_relaxed)) {
    return file.preparedInstance_ == instanceName_ ? response : nullptr;
  }
  MHD_Response* response = http::ResponseOf(file.SharedContents());
  if (!response) return nullptr;
  try {
    file.preparedInstance_ = instanceName_;
  } catch (...) {
    MHD_destroy_response(response);
    return nullptr;
  }
  http::AddHeaders(response, instanceName_, file.ContentType(), file.Headers());
  file.prepared_.store(response, std::memory_order_release);
  return response;
}

}  // namespace hx::host
