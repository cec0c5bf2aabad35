#include "http/connection_glue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "error_log.h"
#include "http/head_deadline.h"
#include "http/reply.h"
#include "http/request_body.h"
#include "http/request_facts.h"
#include "hx/text.h"
#include "request_target.h"

namespace hx::host {
namespace {

unsigned QueuedStatus(MHD_Connection* connection) noexcept {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
  return info ? info->http_status : 0;
}

// The client's address as text; empty when it cannot be had (no memory, say).
std::string RemoteAddress(MHD_Connection* connection) noexcept {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                sizeof text);
  } else if (address->sa_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                sizeof text);
  }
  try {
    return text;
  } catch (...) {
    return {};
  }
}

// What the request's header fields say about its size and framing. Names are compared
// trimmed of blanks and ignoring case, as a proxy in front may read them.
struct HeadFields {
  std::size_t count = 0;
  std::size_t bytes = 0;
  std::size_t contentLengths = 0;
  bool transferEncoding = false;
  bool host = false;
  // A name that is no token, such as "Content-Length " with a blank before its colon: this
  // server does not read it as the field a front may take it for.
  bool malformedName = false;
};

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

MHD_Result ReadHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& fields = *static_cast<HeadFields*>(cls);
  const std::string_view name = TrimBlanks(key);
  fields.count += 1;
  if (!IsToken(key)) fields.malformedName = true;
  fields.bytes += std::strlen(key) + (value ? std::strlen(value) : 0);
  if (EqualsIgnoringCase(name, MHD_HTTP_HEADER_CONTENT_LENGTH)) fields.contentLengths += 1;
  if (EqualsIgnoringCase(name, MHD_HTTP_HEADER_TRANSFER_ENCODING)) fields.transferEncoding = true;
  if (EqualsIgnoringCase(name, MHD_HTTP_HEADER_HOST)) fields.host = true;
  return MHD_YES;
}

// The Content-Length of the head: nothing when there is none or it is no number.
std::optional<std::uint64_t> AnnouncedLength(MHD_Connection* connection) {
  const char* text =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::string_view digits = TrimBlanks(text);
  std::uint64_t length = 0;
  const auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (code != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return length;
}

// The answer to a form the reader could not take; nothing when it took it.
std::optional<HttpReply> FormRefusal(BodyReader::Problem problem) {
  switch (problem) {
    case BodyReader::Problem::None:
      return std::nullopt;
    case BodyReader::Problem::TooManyFields:
      return ErrorReply(kContentTooLarge, "The form has more fields than this server takes.");
    case BodyReader::Problem::TooManyFiles:
      return ErrorReply(kContentTooLarge, "The form has more files than this server takes.");
    case BodyReader::Problem::Malformed:
      break;
  }
  return ErrorReply(kBadRequest,
                    "The form is malformed or cut short, or holds text that is not valid UTF-8.");
}

// Marks the connection's request as in the handler while it lives.
class InHandler {
 public:
  explicit InHandler(ConnectionState& state) : state_(state) { Set(true); }
  InHandler(const InHandler&) = delete;
  InHandler& operator=(const InHandler&) = delete;
  ~InHandler() { Set(false); }

 private:
  void Set(bool running) {
    const std::lock_guard lock(state_.handlerMutex);
    state_.inHandler = running;
  }
  ConnectionState& state_;
};

// Copies what the access log shows of the head; libmicrohttpd's own copy lives in the
// connection's memory only while the request is read.
void KeepForObserver(MHD_Connection* connection, const char* method, const char* version,
                     ConnectionState& state) {
  const auto field = [connection](const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return std::string(value ? value : "");
  };
  state.method = method ? method : "";
  state.version = version ? version : "";
  state.referrer = field(MHD_HTTP_HEADER_REFERER);
  state.userAgent = field(MHD_HTTP_HEADER_USER_AGENT);
}

}  // namespace

void HttpServer::Callbacks::OnConnection(void* cls, MHD_Connection* connection,
                                         void** socketContext,
                                         MHD_ConnectionNotificationCode code) {
  HttpServer& server = *static_cast<HttpServer*>(cls);
  HeadWatch& watch = *server.headWatch_;
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const int socket = info ? info->connect_fd : -1;
    auto* state = new (std::nothrow) ConnectionState;
    if (state && socket >= 0) {
      watch.Add(*state, socket);
      if (server.observer_) state->remoteAddress = RemoteAddress(connection);
    } else if (socket >= 0) {
      ::shutdown(socket, SHUT_RDWR);  // nothing to watch it with: closed at once
    }
    *socketContext = state;
    if (server.observer_) server.observer_->ConnectionOpened();
  } else {
    auto* state = static_cast<ConnectionState*>(*socketContext);
    if (state && state->requestOpen && server.observer_) {
      // A request whose answer libmicrohttpd made by itself (the host never saw its head).
      if (state->status == 0) {
        if (const unsigned status = QueuedStatus(connection)) {
          state->status = status;
          Report(server, *state, false, true);
        }
      }
    }
    if (state) {
      watch.Remove(*state);
      EndBody(server, *state);
    }
    delete state;
    *socketContext = nullptr;
    if (server.observer_) server.observer_->ConnectionClosed();
  }
}

void HttpServer::Callbacks::Report(HttpServer& server, ConnectionState& state, bool complete,
                                   bool byLibrary) noexcept {
  state.requestOpen = false;
  AnswerRecord answer;
  answer.remoteAddress = state.remoteAddress;
  answer.method = state.method;
  answer.target = state.target;
  answer.version = state.version;
  answer.referrer = state.referrer;
  answer.userAgent = state.userAgent;
  answer.status = state.status;
  answer.bodyBytes = complete ? state.bodyBytes : 0;
  answer.fromFile = state.fromFile;
  answer.fromPage = state.fromPage;
  answer.locale = state.locale;
  answer.requestId = state.requestId;
  answer.byLibrary = byLibrary;
  answer.finished = std::chrono::system_clock::now();
  answer.duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - state.requestStart);
  server.observer_->Answered(answer);
}

void HttpServer::Callbacks::OnCompleted(void* cls, MHD_Connection* connection, void**,
                                        MHD_RequestTerminationCode termination) {
  HttpServer& server = *static_cast<HttpServer*>(cls);
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (auto* state = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr) {
    // A body the watch answered 408 for: the connection's thread never queued an answer.
    if (state->bodyPhase == ConnectionState::kTimedOut && state->status == 0) {
      state->status = kRequestTimeout;
    }
    EndBody(server, *state);
    server.headWatch_->AnswerSent(*state);
    if (server.observer_ && state->requestOpen) {
      if (state->status != 0) {
        Report(server, *state, termination == MHD_REQUEST_TERMINATED_COMPLETED_OK, false);
      } else if (const unsigned status = QueuedStatus(connection)) {
        // libmicrohttpd answered by itself, a head the server never saw in full.
        state->status = status;
        Report(server, *state, false, true);
      }
    }
  }
}

// libmicrohttpd decodes the path it hands the access handler; the controls need it as sent,
// so the target is copied here. Right after this call libmicrohttpd would store every query
// field as a record in the connection's memory, which the server never reads (the site
// decodes the query from its copy): the query is emptied in libmicrohttpd's text (it has
// found the "?" already), so it stores at most one empty field, and the connection memory
// needs no room for a query's records. The text lies in libmicrohttpd's own read buffer, into
// which it writes its NULs too.
void* HttpServer::Callbacks::OnUri(void* cls, const char* uri, MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  auto* state = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
  if (state) {
    const std::string_view target = uri ? uri : "";
    const Limits& limits = static_cast<HttpServer*>(cls)->limits_;
    state->targetTooLong =
        target.size() > limits.maxTarget || SplitTarget(target).query.size() > limits.maxQuery;
    try {
      state->target = target;
    } catch (...) {
      state->target.clear();  // an empty target is refused with 400
    }
    try {
      state->requestId = NewRequestId();
    } catch (...) {
      state->requestId.clear();  // logged and answered without one
    }
    if (char* query = std::strchr(const_cast<char*>(uri), '?')) query[1] = '\0';
    state->headSeen = false;
    state->answered = false;
    state->status = 0;
    state->fromFile = state->fromPage = false;
    state->locale = {};
    state->requestOpen = true;
    state->requestStart = std::chrono::steady_clock::now();
  }
  return state;
}

void HttpServer::Callbacks::EndBody(HttpServer& server, ConnectionState& state) noexcept {
  state.body.reset();
  server.bodyBudget_->Give(state.bodyTaken);
  state.bodyTaken = 0;
  state.bodyPhase = ConnectionState::kNoBody;
}

MHD_Result HttpServer::Callbacks::OnRequest(void* cls, MHD_Connection* connection, const char*,
                                            const char* method, const char* version,
                                            const char* upload, std::size_t* uploadSize,
                                            void** requestContext) {
  try {
    return Serve(*static_cast<HttpServer*>(cls), connection, method, version, upload, uploadSize,
                 static_cast<ConnectionState*>(*requestContext));
  } catch (...) {
    return MHD_NO;
  }
}

MHD_Result HttpServer::Callbacks::Serve(HttpServer& server, MHD_Connection* connection,
                                        const char* method, const char* version, const char* upload,
                                        std::size_t* uploadSize, ConnectionState* state) {
  if (!state) return MHD_NO;
  if (!state->headSeen) {
    // The head is complete. What is refused anyway is refused now, before any body is read,
    // and the connection is closed: after a refused head, the bytes that follow may be
    // framed otherwise than libmicrohttpd would read them.
    state->headSeen = true;
    server.headWatch_->HeadComplete(*state);
    if (server.observer_) KeepForObserver(connection, method, version, *state);
    if (auto refusal = server.Refusal(connection, method, version ? version : "", *state)) {
      state->answered = true;
      return Queue(server, connection, *refusal, true, *state);
    }
    if (std::string_view(method) == MHD_HTTP_METHOD_POST)
      return StartBody(server, connection, *state);
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    // Only a POST's body gets here (any other is refused with its head). Once the watch has
    // answered a late body, the connection is closed.
    if (state->bodyPhase != ConnectionState::kReading || !state->body) return MHD_NO;
    state->body->Feed(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  if (state->answered) return MHD_YES;
  // Answering once the whole request is read keeps the connection open for the next one,
  // unless the server is draining.
  state->answered = true;
  HttpRequest request;
  request.method = method;
  request.target = state->target;
  if (state->body) {
    if (!HeadWatch::BodyRead(*state)) return MHD_NO;  // answered 408 already
    if (auto refusal = FormRefusal(state->body->Finish())) {
      return Queue(server, connection, *refusal, true, *state);
    }
    request.form = state->body->TakeForm();
    state->body.reset();
  }
  ReadRequestFacts(connection, *server.trustedFronts_, request);
  if (request.requestId.empty()) {
    request.requestId = state->requestId;
  } else {
    state->requestId = request.requestId;  // the front's
  }
  request.serverPort = server.port_;
  const char* acceptLanguage =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_LANGUAGE);
  if (acceptLanguage) request.acceptLanguage = acceptLanguage;
  HttpReply reply = [&] {
    const InHandler running(*state);
    return server.Answer(request);
  }();
  return Queue(server, connection, reply, server.draining_.load(), *state);
}

// The body's bytes are taken from the budget before one is read; the reader decodes the form
// as the pieces come.
MHD_Result HttpServer::Callbacks::StartBody(HttpServer& server, MHD_Connection* connection,
                                            ConnectionState& state) {
  const std::uint64_t length = AnnouncedLength(connection).value_or(0);
  if (!server.bodyBudget_->TryTake(length)) {
    state.answered = true;
    HttpReply busy = ErrorReply(kServiceUnavailable,
                                "The server is reading too many request bodies; try again soon.");
    busy.headers.emplace_back("Retry-After", "1");
    return Queue(server, connection, busy, true, state);
  }
  state.bodyTaken = length;
  state.body = BodyReader::Start(connection, server.limits_);
  if (!state.body) return MHD_NO;
  server.headWatch_->BodyStarted(state);
  return MHD_YES;
}

MHD_Result HttpServer::Callbacks::Queue(const HttpServer& server, MHD_Connection* connection,
                                        HttpReply& reply, bool close, ConnectionState& state) {
  state.status = reply.status;
  state.fromFile = reply.fromFile || reply.file >= 0 || reply.sharedFile;
  state.fromPage = reply.fromPage;
  state.locale = reply.locale;
  // A static file's answer may be shared by many requests: it names none of them.
  if (!state.fromFile && !state.requestId.empty()) {
    reply.headers.emplace_back(kRequestIdHeader, state.requestId);
  }
  state.bodyBytes = state.method == "HEAD" ? 0
                    : reply.sharedFile     ? reply.sharedFile->Contents().size()
                    : reply.file >= 0      ? reply.fileSize
                                           : reply.body.size();
  MHD_Response* shared =
      reply.sharedFile && !close ? server.SharedResponse(*reply.sharedFile) : nullptr;
  return http::QueueReply(connection, reply, close, shared, server.instanceName_);
}

void HttpServer::Callbacks::Log(void* cls, const char* format, va_list arguments) {
  const HttpServer& server = *static_cast<HttpServer*>(cls);
  if (server.observer_ && std::strncmp(format, "Server reached connection limit", 31) == 0) {
    server.observer_->ClosedByLimit(ClosedBy::ConnectionCap);
  }
  if (server.errorLog_) {
    server.errorLog_->ReportFormatted(Severity::Warning, format, arguments);
  } else {
    std::fputs("hxhost: ", stderr);
    std::vfprintf(stderr, format, arguments);
  }
}

std::optional<HttpReply> HttpServer::Refusal(MHD_Connection* connection, std::string_view method,
                                             std::string_view version,
                                             const ConnectionState& state) const {
  const bool post = method == MHD_HTTP_METHOD_POST;
  if (method != "GET" && method != "HEAD" && !post) {
    HttpReply reply = ErrorReply(kMethodNotAllowed, "This server answers GET, HEAD and POST.");
    reply.headers.emplace_back("Allow", "GET, HEAD, POST");
    return reply;
  }
  if (state.targetTooLong) {
    return ErrorReply(kUriTooLong, "The request address is longer than this server takes.");
  }
  HeadFields fields;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &ReadHeader, &fields);
  // Two lengths, or a length and a chunked body, let a proxy in front and this server disagree
  // on where the request ends: the bytes one of them takes for a body, the other runs as a
  // second request. A body's length is always announced, so any transfer coding is refused the
  // same way.
  if (fields.malformedName) {
    return ErrorReply(kBadRequest,
                      "A header field's name holds a blank or another byte a name may not hold.");
  }
  if (fields.contentLengths > 1 || fields.transferEncoding) {
    return ErrorReply(kBadRequest, "The request's length is given more than once or coded.");
  }
  if (version != MHD_HTTP_VERSION_1_0 && !fields.host) {
    return ErrorReply(kBadRequest, "An HTTP/1.1 request names its Host.");
  }
  // Only a POST has a body, within the limit: one announced otherwise is refused before it is
  // read.
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (!post && length && std::string_view(length) != "0") {
    return ErrorReply(kContentTooLarge, "This server takes a request body only with POST.");
  }
  if (post && length) {
    const auto announced = AnnouncedLength(connection);
    if (!announced) return ErrorReply(kBadRequest, "The request's length is no number.");
    if (*announced > limits_.maxBody) {
      return ErrorReply(kContentTooLarge, "The request body is larger than this server takes (" +
                                              std::to_string(limits_.maxBody) + " bytes).");
    }
  }
  if (fields.count > limits_.maxHeaders || fields.bytes > limits_.maxHeaderBytes) {
    return ErrorReply(kRequestHeaderFieldsTooLarge,
                      "The request carries more header fields than this server takes.");
  }
  return std::nullopt;
}

HttpReply HttpServer::Answer(const HttpRequest& request) const {
  try {
    return handler_(request);
  } catch (...) {
    return ErrorReply(kInternalServerError, "The server could not answer this request.");
  }
}

}  // namespace hx::host
