#pragma once

// The reply: turning an HttpReply into libmicrohttpd's response and queuing it.

#include <microhttpd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http_server.h"

namespace hx::host::http {

// An answer from the shared contents, which it keeps alive until libmicrohttpd frees it.
MHD_Response* ResponseOf(const std::shared_ptr<const std::string>& contents);

// The headers every answer carries (Content-Type unless it is empty), then the reply's own;
// instanceName empty: no kInstanceHeader.
void AddHeaders(MHD_Response* response, const std::string& instanceName,
                const std::string& contentType,
                const std::vector<std::pair<std::string, std::string>>& headers);

// Queues the reply on the connection: `shared` when given (the shared file's prepared answer),
// else a response made of the reply's body, descriptor or shared contents; `close` adds
// Connection: close. MHD_NO when no response could be made.
MHD_Result QueueReply(MHD_Connection* connection, HttpReply& reply, bool close,
                      MHD_Response* shared, const std::string& instanceName);

}  // namespace hx::host::http
