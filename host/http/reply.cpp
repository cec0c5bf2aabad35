/*
 * Carries an answer from the handler's reply object to libmicrohttpd. An HttpReply has its content
 * as a body string, an open descriptor or shared contents, and owns the descriptor until
 * QueueReply hands it over. Unless it is given a prepared response, QueueReply picks the source in
 * the order shared contents, descriptor, body, has AddHeaders fill in the response, queues it and
 * drops its own reference. The pages of ErrorReply are ordinary body replies and take the same
 * path.
 */
#include "http/reply.h"

#include <unistd.h>

#include <new>

namespace hx::host {

// Taking the descriptor with std::exchange leaves -1 in the source, whose destructor then closes
// nothing; a plain copy would have both objects close the same number.
HttpReply::HttpReply(HttpReply&& other) noexcept
    : status(other.status),
      contentType(std::move(other.contentType)),
      body(std::move(other.body)),
      file(std::exchange(other.file, -1)),
      fileSize(other.fileSize),
      fileOffset(other.fileOffset),
      sharedFile(std::move(other.sharedFile)),
      headers(std::move(other.headers)),
      fromPage(other.fromPage),
      fromFile(other.fromFile),
      locale(other.locale) {}

HttpReply& HttpReply::operator=(HttpReply&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak. The
    // self-assignment test keeps this from closing the one that is to stay.
    if (file >= 0) ::close(file);
    status = other.status;
    contentType = std::move(other.contentType);
    body = std::move(other.body);
    file = std::exchange(other.file, -1);
    fileSize = other.fileSize;
    fileOffset = other.fileOffset;
    sharedFile = std::move(other.sharedFile);
    headers = std::move(other.headers);
    fromPage = other.fromPage;
    fromFile = other.fromFile;
    locale = other.locale;
  }
  return *this;
}

HttpReply::~HttpReply() {
  if (file >= 0) ::close(file);
}

HttpReply ErrorReply(unsigned status, std::string_view title, std::string_view message) {
  HttpReply reply;
  reply.status = status;
  reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  reply.body += std::to_string(status);
  reply.body += ' ';
  reply.body += title;
  reply.body += "</title></head><body><h1>";
  reply.body += title;
  reply.body += "</h1><p>";
  reply.body += message;
  reply.body += "</p></body></html>\n";
  return reply;
}

// With kNotFound the page's title is "404 Not Found" and its heading "Not Found".
HttpReply ErrorReply(HttpStatus status, std::string_view message) {
  return ErrorReply(status, ReasonPhrase(status), message);
}

namespace http {

MHD_Response* ResponseOf(const std::shared_ptr<const std::string>& contents) {
  // The heap-held copy of the shared_ptr raises the count, and the free callback deletes it when
  // the response is destroyed.
  auto* holder = new (std::nothrow) std::shared_ptr<const std::string>(contents);
  if (!holder) return nullptr;
  MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
      contents->size(), const_cast<char*>(contents->data()),
      [](void* held) { delete static_cast<std::shared_ptr<const std::string>*>(held); }, holder);
  // Without a response the callback never runs, so the holder is freed here.
  if (!response) delete holder;
  return response;
}

void AddHeaders(MHD_Response* response, const std::string& instanceName,
                const std::string& contentType,
                const std::vector<std::pair<std::string, std::string>>& headers) {
  if (!contentType.empty()) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
  }
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  if (!instanceName.empty()) {
    MHD_add_response_header(response, kInstanceHeader, instanceName.c_str());
  }
  for (const auto& [name, value] : headers) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
}

MHD_Result QueueReply(MHD_Connection* connection, HttpReply& reply, bool close,
                      MHD_Response* shared, const std::string& instanceName) {
  // The reference to shared stays with its owner, so it is not destroyed here; close has no effect
  // on this path.
  if (shared) return MHD_queue_response(connection, reply.status, shared);
  MHD_Response* response = nullptr;
  if (reply.sharedFile) {
    response = ResponseOf(reply.sharedFile->SharedContents());  // an answer of its own: it closes
  } else if (reply.file >= 0) {
    // fileSize counts the bytes to send from fileOffset on: size 50 at offset 100 sends bytes 100
    // to 149.
    response =
        MHD_create_response_from_fd_at_offset64(reply.fileSize, reply.file, reply.fileOffset);
    if (response) reply.file = -1;  // closed by libmicrohttpd with the response
  } else {
    // The body is handed over rather than copied; libmicrohttpd frees it with the response.
    auto* body = new (std::nothrow) std::string(std::move(reply.body));
    if (!body) return MHD_NO;
    response = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), [](void* text) { delete static_cast<std::string*>(text); },
        body);
    if (!response) delete body;
  }
  if (!response) return MHD_NO;
  if (reply.sharedFile) {
    AddHeaders(response, instanceName, reply.sharedFile->ContentType(),
               reply.sharedFile->Headers());
  } else {
    AddHeaders(response, instanceName, reply.contentType, reply.headers);
  }
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
  // Queuing takes a reference of its own, so this drops only the creator's. If queuing failed, it
  // frees the response at once, with its body or descriptor.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace http
}  // namespace hx::host
