#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "request_target.h"

namespace hx::host {

HttpReply::HttpReply(HttpReply&& other) noexcept
    : status(other.status),
      contentType(std::move(other.contentType)),
      body(std::move(other.body)),
      file(std::exchange(other.file, -1)),
      fileSize(other.fileSize),
      headers(std::move(other.headers)) {}

HttpReply& HttpReply::operator=(HttpReply&& other) noexcept {
  if (this != &other) {
    if (file >= 0) ::close(file);
    status = other.status;
    contentType = std::move(other.contentType);
    body = std::move(other.body);
    file = std::exchange(other.file, -1);
    fileSize = other.fileSize;
    headers = std::move(other.headers);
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

// What the server keeps per connection: the raw target of the request being read. It lives from
// the connection's start to its close, so a request that libmicrohttpd answers by itself (a head
// too large) leaves nothing behind.
struct ConnectionState {
  std::string target;
  bool headSeen = false;
  bool answered = false;

  // Guarded by the HeadWatch's mutex.
  int socket = -1;
  bool awaitingHead = true;
  std::chrono::steady_clock::time_point headDeadline;
  ConnectionState* previous = nullptr;
  ConnectionState* next = nullptr;
};

// Closes connections whose request head is late: a small thread shuts down the socket of every
// connection past its deadline, and libmicrohttpd then closes it as it would any broken one.
// The connections form an intrusive list, so the callbacks allocate nothing. A connection leaves
// the list in libmicrohttpd's CLOSED notification, which it gives before it closes the socket;
// under the one mutex the thread therefore never shuts down a socket number already handed to
// another connection.
class HeadWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HeadWatch(unsigned seconds) : limit_(std::chrono::seconds(seconds)) {
    if (seconds != 0) thread_ = std::thread([this] { Run(); });
  }
  HeadWatch(const HeadWatch&) = delete;
  HeadWatch& operator=(const HeadWatch&) = delete;
  ~HeadWatch() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // The callbacks call these; a mutex of this kind does not fail to lock here, and should it,
  // ending the process beats leaving a stale socket number in the list.
  void Add(ConnectionState& state, int socket) noexcept {
    const std::lock_guard lock(mutex_);
    state.socket = socket;
    state.awaitingHead = true;
    state.headDeadline = Clock::now() + limit_;
    state.next = first_;
    if (first_) first_->previous = &state;
    first_ = &state;
  }

  void Remove(ConnectionState& state) noexcept {
    const std::lock_guard lock(mutex_);
    if (state.previous) {
      state.previous->next = state.next;
    } else if (first_ == &state) {
      first_ = state.next;
    }
    if (state.next) state.next->previous = state.previous;
    state.previous = state.next = nullptr;
    state.socket = -1;
  }

  // The head is in: the deadline does not cover reading the body or answering.
  void HeadComplete(ConnectionState& state) noexcept {
    const std::lock_guard lock(mutex_);
    state.awaitingHead = false;
  }

  // The answer is sent: a kept-alive connection has the same time again for its next head.
  void AnswerSent(ConnectionState& state) noexcept {
    const std::lock_guard lock(mutex_);
    state.awaitingHead = true;
    state.headDeadline = Clock::now() + limit_;
  }

 private:
  void Run() {
    // Checking four times a second closes a connection at most a quarter second late.
    constexpr auto period = std::chrono::milliseconds(250);
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
      const auto now = Clock::now();
      for (ConnectionState* state = first_; state; state = state->next) {
        if (state->awaitingHead && state->socket >= 0 && state->headDeadline <= now) {
          ::shutdown(state->socket, SHUT_RDWR);
          state->awaitingHead = false;  // once is enough
        }
      }
    }
  }

  const Clock::duration limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  ConnectionState* first_ = nullptr;
  std::thread thread_;
};

// libmicrohttpd is C: no exception may unwind through it, so nothing thrown leaves a callback
// (only allocation can fail there; the connection is then closed without an answer).
struct HttpServer::Callbacks {
  static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code) {
    HeadWatch& watch = *static_cast<HttpServer*>(cls)->headWatch_;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      const int socket = info ? info->connect_fd : -1;
      auto* state = new (std::nothrow) ConnectionState;
      if (state && socket >= 0) {
        watch.Add(*state, socket);
      } else if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);  // nothing to watch it with: closed at once
      }
      *socketContext = state;
    } else {
      auto* state = static_cast<ConnectionState*>(*socketContext);
      if (state) watch.Remove(*state);
      delete state;
      *socketContext = nullptr;
    }
  }

  static void OnCompleted(void* cls, MHD_Connection* connection, void**,
                          MHD_RequestTerminationCode) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (auto* state = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr) {
      static_cast<HttpServer*>(cls)->headWatch_->AnswerSent(*state);
    }
  }

  // libmicrohttpd decodes the path it hands the access handler; the controls need it as sent.
  static void* OnUri(void*, const char* uri, MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* state = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
    if (state) {
      try {
        state->target = uri ? uri : "";
      } catch (...) {
        state->target.clear();  // an empty target is refused with 400
      }
      state->headSeen = false;
      state->answered = false;
    }
    return state;
  }

  static MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* totals = static_cast<std::pair<std::size_t, std::size_t>*>(cls);
    totals->first += 1;
    totals->second += std::strlen(key) + (value ? std::strlen(value) : 0);
    return MHD_YES;
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*,
                              const char* method, const char*, const char*, std::size_t* uploadSize,
                              void** requestContext) {
    try {
      return Serve(*static_cast<HttpServer*>(cls), connection, method, uploadSize,
                   static_cast<ConnectionState*>(*requestContext));
    } catch (...) {
      return MHD_NO;
    }
  }

  static MHD_Result Serve(HttpServer& server, MHD_Connection* connection, const char* method,
                          std::size_t* uploadSize, ConnectionState* state) {
    if (!state) return MHD_NO;
    if (!state->headSeen) {
      // The head is complete. What is refused anyway is refused now, before any body is read;
      // a refusal this early closes the connection.
      state->headSeen = true;
      server.headWatch_->HeadComplete(*state);
      if (auto refusal = server.Refusal(connection, method, state->target)) {
        state->answered = true;
        return Queue(connection, *refusal);
      }
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      *uploadSize = 0;  // not reached: a request with a body is refused above
      return MHD_YES;
    }
    if (state->answered) return MHD_YES;
    // Answering once the whole request is read keeps the connection open for the next one.
    state->answered = true;
    HttpReply reply = server.Answer(method, state->target);
    return Queue(connection, reply);
  }

  static MHD_Result Queue(MHD_Connection* connection, HttpReply& reply) {
    MHD_Response* response = nullptr;
    if (reply.file >= 0) {
      response = MHD_create_response_from_fd64(reply.fileSize, reply.file);
      if (response) reply.file = -1;  // closed by libmicrohttpd with the response
    } else {
      response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                 MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : reply.headers) {
      MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
    MHD_destroy_response(response);
    return queued;
  }

  static void Log(void*, const char* format, va_list arguments) {
    std::fputs("hxhost: ", stderr);
    std::vfprintf(stderr, format, arguments);
  }
};

std::optional<HttpReply> HttpServer::Refusal(MHD_Connection* connection, std::string_view method,
                                             std::string_view target) const {
  if (method != "GET" && method != "HEAD") {
    HttpReply reply = ErrorReply(405, "Method Not Allowed", "This server answers GET and HEAD.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  if (target.size() > limits_.maxTarget || SplitTarget(target).query.size() > limits_.maxQuery) {
    return ErrorReply(414, "URI Too Long", "The request address is longer than this server takes.");
  }
  // Pages take no body: one announced is refused before it is read.
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if ((length && std::string_view(length) != "0") ||
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
    return ErrorReply(413, "Content Too Large", "This server takes no request body.");
  }
  std::pair<std::size_t, std::size_t> totals{0, 0};
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &Callbacks::CountHeader, &totals);
  if (totals.first > limits_.maxHeaders || totals.second > limits_.maxHeaderBytes) {
    return ErrorReply(431, "Request Header Fields Too Large",
                      "The request carries more header fields than this server takes.");
  }
  return std::nullopt;
}

HttpReply HttpServer::Answer(std::string_view method, std::string_view target) const {
  try {
    return handler_(HttpRequest{method, target});
  } catch (...) {
    return ErrorReply(500, "Internal Server Error", "The server could not answer this request.");
  }
}

HttpServer::HttpServer(const ServerOptions& options, Handler handler)
    : limits_(options.limits),
      handler_(std::move(handler)),
      headWatch_(std::make_unique<HeadWatch>(options.limits.headTimeoutSeconds)) {
  sockaddr_in address4{};
  sockaddr_in6 address6{};
  sockaddr* address = nullptr;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  if (options.logErrors) flags |= MHD_USE_ERROR_LOG;
  if (inet_pton(AF_INET, options.bindAddress.c_str(), &address4.sin_addr) == 1) {
    address4.sin_family = AF_INET;
    address4.sin_port = htons(options.port);
    address = reinterpret_cast<sockaddr*>(&address4);
  } else if (inet_pton(AF_INET6, options.bindAddress.c_str(), &address6.sin6_addr) == 1) {
    address6.sin6_family = AF_INET6;
    address6.sin6_port = htons(options.port);
    address = reinterpret_cast<sockaddr*>(&address6);
    flags |= MHD_USE_IPv6;
  } else {
    throw std::runtime_error("bind address '" + options.bindAddress +
                             "' is no numeric IPv4 or IPv6 address");
  }
  const unsigned threads = options.threads == 0 ? 1 : options.threads;
  const Limits& limits = options.limits;

  daemon_ = MHD_start_daemon(flags, options.port, nullptr, nullptr, &Callbacks::OnRequest, this,  //
                             MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::Log, nullptr,                //
                             MHD_OPTION_SOCK_ADDR, address,                                       //
                             MHD_OPTION_THREAD_POOL_SIZE, threads,                                //
                             MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemory,         //
                             MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections,                  //
                             MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.maxConnectionsPerClient,  //
                             MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds,            //
                             MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,                               //
                             MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::OnConnection, this,        //
                             MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::OnCompleted, this,          //
                             MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::OnUri, nullptr,             //
                             MHD_OPTION_END);
  if (!daemon_) {
    throw std::runtime_error("cannot listen on " + options.bindAddress + " port " +
                             std::to_string(options.port) +
                             " (in use, not an address of this machine, or a limit too small)");
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : options.port;
}

// The daemon stops first: its CLOSED notifications still need the watch.
HttpServer::~HttpServer() {
  if (daemon_) MHD_stop_daemon(daemon_);
}

}  // namespace hx::host
