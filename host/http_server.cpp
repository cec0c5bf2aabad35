#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "error_log.h"
#include "request_target.h"

namespace hx::host {

HttpReply::HttpReply(HttpReply&& other) noexcept
    : status(other.status),
      contentType(std::move(other.contentType)),
      body(std::move(other.body)),
      file(std::exchange(other.file, -1)),
      fileSize(other.fileSize),
      sharedFile(std::move(other.sharedFile)),
      headers(std::move(other.headers)),
      fromPage(other.fromPage) {}

HttpReply& HttpReply::operator=(HttpReply&& other) noexcept {
  if (this != &other) {
    if (file >= 0) ::close(file);
    status = other.status;
    contentType = std::move(other.contentType);
    body = std::move(other.body);
    file = std::exchange(other.file, -1);
    fileSize = other.fileSize;
    sharedFile = std::move(other.sharedFile);
    headers = std::move(other.headers);
    fromPage = other.fromPage;
  }
  return *this;
}

HttpReply::~HttpReply() {
  if (file >= 0) ::close(file);
}

SharedFile::SharedFile(std::string contents, std::string contentType,
                       std::vector<std::pair<std::string, std::string>> headers)
    : contents_(std::make_shared<const std::string>(std::move(contents))),
      contentType_(std::move(contentType)),
      headers_(std::move(headers)) {}

// An answer in flight keeps the prepared response, and it the contents, until it is sent.
SharedFile::~SharedFile() {
  if (MHD_Response* response = prepared_.load()) MHD_destroy_response(response);
}

namespace {

// An answer from the shared contents, which it keeps alive until libmicrohttpd frees it.
MHD_Response* ResponseOf(const std::shared_ptr<const std::string>& contents) {
  auto* holder = new (std::nothrow) std::shared_ptr<const std::string>(contents);
  if (!holder) return nullptr;
  MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
      contents->size(), const_cast<char*>(contents->data()),
      [](void* held) { delete static_cast<std::shared_ptr<const std::string>*>(held); }, holder);
  if (!response) delete holder;
  return response;
}

}  // namespace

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
  bool targetTooLong = false;  // its target or query is beyond the limits: 414
  bool headSeen = false;
  bool answered = false;

  // What the observer is told of the request: set only when there is one.
  std::string remoteAddress;
  std::string method;
  std::string version;
  std::string referrer;
  std::string userAgent;
  std::chrono::steady_clock::time_point requestStart;
  unsigned status = 0;  // of the answer queued; 0: none yet
  std::uint64_t bodyBytes = 0;
  bool fromFile = false;
  bool fromPage = false;
  bool requestOpen = false;  // its request line is read and its answer not yet reported
  // Set while the handler runs for the request, under the mutex, so that another thread may read
  // the target meanwhile (a drain that timed out names the requests that hold their threads).
  std::mutex handlerMutex;
  bool inHandler = false;

  // Guarded by the HeadWatch's mutex.
  int socket = -1;
  ConnectionState* previous = nullptr;
  ConnectionState* next = nullptr;
  // Set by the connection's own thread without the mutex (twice per request), read by the
  // watch under it: a deadline read a moment late closes a connection at most a check late.
  std::atomic<bool> awaitingHead = true;
  std::atomic<bool> keptAlive = false;  // answered at least once and open for the next request
  std::atomic<std::chrono::steady_clock::rep> headDeadline = 0;  // steady_clock ticks
};

// Closes connections whose request head is late: a small thread shuts down the socket of every
// connection past its deadline, and libmicrohttpd then closes it as it would any broken one.
// The same list tells how many connections are open and which are idle, for a drain.
// The connections form an intrusive list, so the callbacks allocate nothing. A connection leaves
// the list in libmicrohttpd's CLOSED notification, which it gives before it closes the socket;
// under the one mutex the thread therefore never shuts down a socket number already handed to
// another connection.
class HeadWatch {
 public:
  using Clock = std::chrono::steady_clock;

  HeadWatch(unsigned seconds, ServerObserver* observer)
      : limit_(std::chrono::seconds(seconds)), observer_(observer) {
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
    state.headDeadline = Deadline();
    state.awaitingHead = true;
    state.next = first_;
    if (first_) first_->previous = &state;
    first_ = &state;
    ++open_;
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
    --open_;
  }

  // The head is in: the deadline does not cover reading the body or answering.
  void HeadComplete(ConnectionState& state) noexcept { state.awaitingHead = false; }

  // The answer is sent: a kept-alive connection has the same time again for its next head.
  void AnswerSent(ConnectionState& state) noexcept {
    state.headDeadline = Deadline();
    state.keptAlive = true;
    state.awaitingHead = true;
  }

  std::size_t Open() noexcept {
    const std::lock_guard lock(mutex_);
    return open_;
  }

  std::vector<std::string> PathsInHandler() {
    std::vector<std::string> paths;
    const std::lock_guard lock(mutex_);
    for (ConnectionState* state = first_; state; state = state->next) {
      const std::lock_guard handler(state->handlerMutex);
      if (state->inHandler) paths.emplace_back(SplitTarget(state->target).path);
    }
    return paths;
  }

  // Shuts down every kept-alive connection that waits for its next request with nothing sent
  // yet. A connection not answered yet keeps its chance: its client has just connected, or its
  // head is on the way.
  void CloseIdle() noexcept {
    const std::lock_guard lock(mutex_);
    for (ConnectionState* state = first_; state; state = state->next) {
      int pending = 0;
      if (state->awaitingHead && state->keptAlive && state->socket >= 0 &&
          ::ioctl(state->socket, FIONREAD, &pending) == 0 && pending == 0) {
        ::shutdown(state->socket, SHUT_RDWR);
        state->awaitingHead = false;
      }
    }
  }

 private:
  void Run() {
    // Checking four times a second closes a connection at most a quarter second late.
    constexpr auto period = std::chrono::milliseconds(250);
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
      const auto now = Clock::now().time_since_epoch().count();
      for (ConnectionState* state = first_; state; state = state->next) {
        if (state->awaitingHead && state->socket >= 0 && state->headDeadline <= now) {
          ::shutdown(state->socket, SHUT_RDWR);
          state->awaitingHead = false;  // once is enough
          if (observer_) observer_->ClosedByLimit(ClosedBy::HeadDeadline);
        }
      }
    }
  }

  Clock::rep Deadline() const noexcept {
    return (Clock::now() + limit_).time_since_epoch().count();
  }

  const Clock::duration limit_;
  ServerObserver* const observer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  ConnectionState* first_ = nullptr;
  std::size_t open_ = 0;
  std::thread thread_;
};

// libmicrohttpd is C: no exception may unwind through it, so nothing thrown leaves a callback
// (only allocation can fail there; the connection is then closed without an answer).
struct HttpServer::Callbacks {
  static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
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
      if (state) watch.Remove(*state);
      delete state;
      *socketContext = nullptr;
      if (server.observer_) server.observer_->ConnectionClosed();
    }
  }

  static unsigned QueuedStatus(MHD_Connection* connection) noexcept {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
    return info ? info->http_status : 0;
  }

  // The client's address as text; empty when it cannot be had (no memory, say).
  static std::string RemoteAddress(MHD_Connection* connection) noexcept {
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

  static void Report(HttpServer& server, ConnectionState& state, bool complete,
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
    answer.byLibrary = byLibrary;
    answer.finished = std::chrono::system_clock::now();
    answer.duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - state.requestStart);
    server.observer_->Answered(answer);
  }

  static void OnCompleted(void* cls, MHD_Connection* connection, void**,
                          MHD_RequestTerminationCode termination) {
    HttpServer& server = *static_cast<HttpServer*>(cls);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (auto* state = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr) {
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
  static void* OnUri(void* cls, const char* uri, MHD_Connection* connection) {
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
      if (char* query = std::strchr(const_cast<char*>(uri), '?')) query[1] = '\0';
      state->headSeen = false;
      state->answered = false;
      state->status = 0;
      state->fromFile = state->fromPage = false;
      state->requestOpen = true;
      state->requestStart = std::chrono::steady_clock::now();
    }
    return state;
  }

  // What the request's header fields say about its size and framing. Names are compared
  // trimmed of blanks and ignoring case, as a proxy in front may read them.
  struct HeadFields {
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::size_t contentLengths = 0;
    bool transferEncoding = false;
    bool host = false;
  };

  static MHD_Result ReadHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& fields = *static_cast<HeadFields*>(cls);
    const std::string_view name = TrimBlanks(key);
    fields.count += 1;
    fields.bytes += std::strlen(key) + (value ? std::strlen(value) : 0);
    if (EqualIgnoringCase(name, MHD_HTTP_HEADER_CONTENT_LENGTH)) fields.contentLengths += 1;
    if (EqualIgnoringCase(name, MHD_HTTP_HEADER_TRANSFER_ENCODING)) fields.transferEncoding = true;
    if (EqualIgnoringCase(name, MHD_HTTP_HEADER_HOST)) fields.host = true;
    return MHD_YES;
  }

  static std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  }

  static bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*,
                              const char* method, const char* version, const char*,
                              std::size_t* uploadSize, void** requestContext) {
    try {
      return Serve(*static_cast<HttpServer*>(cls), connection, method, version, uploadSize,
                   static_cast<ConnectionState*>(*requestContext));
    } catch (...) {
      return MHD_NO;
    }
  }

  static MHD_Result Serve(HttpServer& server, MHD_Connection* connection, const char* method,
                          const char* version, std::size_t* uploadSize, ConnectionState* state) {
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
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      *uploadSize = 0;  // not reached: a request with a body is refused above
      return MHD_YES;
    }
    if (state->answered) return MHD_YES;
    // Answering once the whole request is read keeps the connection open for the next one,
    // unless the server is draining.
    state->answered = true;
    HttpReply reply = [&] {
      const InHandler running(*state);
      return server.Answer(method, state->target);
    }();
    return Queue(server, connection, reply, server.draining_.load(), *state);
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
  static void KeepForObserver(MHD_Connection* connection, const char* method, const char* version,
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

  static MHD_Result Queue(const HttpServer& server, MHD_Connection* connection, HttpReply& reply,
                          bool close, ConnectionState& state) {
    state.status = reply.status;
    state.fromFile = reply.file >= 0 || reply.sharedFile;
    state.fromPage = reply.fromPage;
    state.bodyBytes = state.method == "HEAD" ? 0
                      : reply.sharedFile     ? reply.sharedFile->Contents().size()
                      : state.fromFile       ? reply.fileSize
                                             : reply.body.size();
    if (reply.sharedFile && !close) {
      if (MHD_Response* shared = server.SharedResponse(*reply.sharedFile)) {
        return MHD_queue_response(connection, reply.status, shared);
      }
    }
    MHD_Response* response = nullptr;
    if (reply.sharedFile) {
      response = ResponseOf(reply.sharedFile->SharedContents());  // an answer of its own: it closes
    } else if (reply.file >= 0) {
      response = MHD_create_response_from_fd64(reply.fileSize, reply.file);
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
      AddHeaders(server, response, reply.sharedFile->ContentType(), reply.sharedFile->Headers());
    } else {
      AddHeaders(server, response, reply.contentType, reply.headers);
    }
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
    MHD_destroy_response(response);
    return queued;
  }

  static void AddHeaders(const HttpServer& server, MHD_Response* response,
                         const std::string& contentType,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    if (!server.instanceName_.empty()) {
      MHD_add_response_header(response, kInstanceHeader, server.instanceName_.c_str());
    }
    for (const auto& [name, value] : headers) {
      MHD_add_response_header(response, name.c_str(), value.c_str());
    }
  }

  static void Log(void* cls, const char* format, va_list arguments) {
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
};

std::optional<HttpReply> HttpServer::Refusal(MHD_Connection* connection, std::string_view method,
                                             std::string_view version,
                                             const ConnectionState& state) const {
  if (method != "GET" && method != "HEAD") {
    HttpReply reply = ErrorReply(405, "Method Not Allowed", "This server answers GET and HEAD.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  if (state.targetTooLong) {
    return ErrorReply(414, "URI Too Long", "The request address is longer than this server takes.");
  }
  Callbacks::HeadFields fields;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &Callbacks::ReadHeader, &fields);
  // Two lengths, or a length and a chunked body, let a proxy in front and this server disagree
  // on where the request ends: the bytes one of them takes for a body, the other runs as a
  // second request. Pages take no body, so any transfer coding is refused the same way.
  if (fields.contentLengths > 1 || fields.transferEncoding) {
    return ErrorReply(400, "Bad Request", "The request's length is given more than once or coded.");
  }
  if (version != MHD_HTTP_VERSION_1_0 && !fields.host) {
    return ErrorReply(400, "Bad Request", "An HTTP/1.1 request names its Host.");
  }
  // Pages take no body: one announced is refused before it is read.
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (length && std::string_view(length) != "0") {
    return ErrorReply(413, "Content Too Large", "This server takes no request body.");
  }
  if (fields.count > limits_.maxHeaders || fields.bytes > limits_.maxHeaderBytes) {
    return ErrorReply(431, "Request Header Fields Too Large",
                      "The request carries more header fields than this server takes.");
  }
  return std::nullopt;
}

MHD_Response* HttpServer::SharedResponse(const SharedFile& file) const {
  if (MHD_Response* response = file.prepared_.load(std::memory_order_acquire)) {
    return file.preparedInstance_ == instanceName_ ? response : nullptr;
  }
  const std::lock_guard lock(file.prepareMutex_);
  if (MHD_Response* response = file.prepared_.load(std::memory_order_relaxed)) {
    return file.preparedInstance_ == instanceName_ ? response : nullptr;
  }
  MHD_Response* response = ResponseOf(file.SharedContents());
  if (!response) return nullptr;
  try {
    file.preparedInstance_ = instanceName_;
  } catch (...) {
    MHD_destroy_response(response);
    return nullptr;
  }
  Callbacks::AddHeaders(*this, response, file.ContentType(), file.Headers());
  file.prepared_.store(response, std::memory_order_release);
  return response;
}

HttpReply HttpServer::Answer(std::string_view method, std::string_view target) const {
  try {
    return handler_(HttpRequest{method, target});
  } catch (...) {
    return ErrorReply(500, "Internal Server Error", "The server could not answer this request.");
  }
}

namespace {

// Why a call failed, in the words an operator looks for.
std::string Reason(int error) {
  switch (error) {
    case EADDRINUSE:
      return "the port is in use";
    case EADDRNOTAVAIL:
      return "not an address of this machine";
    case EACCES:
      return "permission denied (ports below 1024 need privileges)";
    case ENOMEM:
    case ENOBUFS:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
      return std::string("cannot allocate (") + std::strerror(error) + ")";
    default:
      return error ? std::strerror(error) : "unknown error";
  }
}

// The listening socket is made here rather than by libmicrohttpd, so a failure tells its cause.
int Listen(const ServerOptions& options, std::uint16_t& port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto& address4 = reinterpret_cast<sockaddr_in&>(storage);
  auto& address6 = reinterpret_cast<sockaddr_in6&>(storage);
  if (inet_pton(AF_INET, options.bindAddress.c_str(), &address4.sin_addr) == 1) {
    address4.sin_family = AF_INET;
    address4.sin_port = htons(options.port);
    length = sizeof address4;
  } else if (inet_pton(AF_INET6, options.bindAddress.c_str(), &address6.sin6_addr) == 1) {
    address6.sin6_family = AF_INET6;
    address6.sin6_port = htons(options.port);
    length = sizeof address6;
  } else {
    throw std::runtime_error("bind address '" + options.bindAddress +
                             "' is no numeric IPv4 or IPv6 address");
  }
  const auto fail = [&](int error) {
    return std::runtime_error("cannot listen on " + options.bindAddress + " port " +
                              std::to_string(options.port) + ": " + Reason(error));
  };
  const int socket =
      ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket < 0) throw fail(errno);
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (storage.ss_family == AF_INET6)
    ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(socket, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(socket, 1024) != 0) {
    const int error = errno;
    ::close(socket);
    throw fail(error);
  }
  length = sizeof storage;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length);
  port = ntohs(storage.ss_family == AF_INET6 ? address6.sin6_port : address4.sin_port);
  return socket;
}

}  // namespace

bool IsToken(std::string_view text) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

std::size_t RequiredConnectionMemory(const Limits& limits) {
  // libmicrohttpd 0.9.75 keeps in one connection's memory the head as read (request line and
  // header lines), a record for each header field (and one for the query, which OnUri empties
  // in its text), and the head of the answer; it gives half of the memory to the read buffer at
  // first. The record size and the slack are measured on 64-bit Linux.
  constexpr std::size_t fieldRecord = 64;
  constexpr std::size_t slack = 4096;
  const std::size_t head = limits.maxTarget + limits.maxHeaderBytes + 4 * limits.maxHeaders;
  const std::size_t fields = (limits.maxHeaders + 1) * fieldRecord;
  return head + fields + slack;
}

HttpServer::HttpServer(const ServerOptions& options, Handler handler,
                       const std::function<void()>& afterBinding)
    : limits_(options.limits),
      instanceName_(options.instanceName),
      handler_(std::move(handler)),
      errorLog_(options.errorLog),
      observer_(options.observer) {
  if (!instanceName_.empty() && !IsToken(instanceName_)) {
    throw std::runtime_error(
        "the instance name may hold letters, digits and !#$%&'*+-.^_`|~ "
        "only, not '" +
        instanceName_ + "'");
  }
  const Limits& limits = options.limits;
  if (limits.connectionMemory < RequiredConnectionMemory(limits)) {
    throw std::runtime_error("connection memory of " + std::to_string(limits.connectionMemory) +
                             " bytes cannot hold a request within the limits; it needs " +
                             std::to_string(RequiredConnectionMemory(limits)));
  }
  try {
    headWatch_ = std::make_unique<HeadWatch>(limits.headTimeoutSeconds, observer_);
  } catch (const std::system_error& failure) {
    throw std::runtime_error("cannot start the server: " + Reason(failure.code().value()));
  }
  const int listener = Listen(options, port_);
  if (afterBinding) {
    try {
      afterBinding();
    } catch (...) {
      ::close(listener);
      throw;
    }
  }
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
  if (options.logErrors) flags |= MHD_USE_ERROR_LOG;
  const unsigned threads = options.threads == 0 ? 1 : options.threads;
  errno = 0;
  daemon_ = MHD_start_daemon(flags, port_, nullptr, nullptr, &Callbacks::OnRequest, this,         //
                             MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::Log, this,                   //
                             MHD_OPTION_LISTEN_SOCKET, listener,                                  //
                             MHD_OPTION_THREAD_POOL_SIZE, threads,                                //
                             MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemory,         //
                             MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections,                  //
                             MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.maxConnectionsPerClient,  //
                             MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds,            //
                             MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::OnConnection, this,        //
                             MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::OnCompleted, this,          //
                             MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::OnUri, this,                //
                             MHD_OPTION_END);
  if (!daemon_) {
    const int error = errno;
    ::close(listener);
    throw std::runtime_error("cannot start the server: " + Reason(error));
  }
}

bool HttpServer::Drain(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  draining_ = true;
  const MHD_socket listener = MHD_quiesce_daemon(daemon_);
  // What the kernel accepted before is served too, as the connection cap leaves room; new
  // connections are refused from here on.
  struct Accepted {
    int socket;
    sockaddr_storage address;
    socklen_t length;
  };
  std::vector<Accepted> accepted;
  if (listener != MHD_INVALID_SOCKET) {
    for (;;) {
      Accepted next{-1, {}, sizeof(sockaddr_storage)};
      next.socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&next.address), &next.length,
                              SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (next.socket < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        break;
      }
      try {
        accepted.push_back(next);
      } catch (...) {
        ::close(next.socket);
      }
    }
    ::close(listener);
  }
  headWatch_->CloseIdle();
  std::size_t next = 0;
  for (;;) {
    for (; next < accepted.size() && headWatch_->Open() < limits_.maxConnections; ++next) {
      const Accepted& connection = accepted[next];
      MHD_add_connection(daemon_, connection.socket,
                         reinterpret_cast<const sockaddr*>(&connection.address), connection.length);
    }
    if ((next == accepted.size() && headWatch_->Open() == 0) ||
        std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (; next < accepted.size(); ++next) ::close(accepted[next].socket);
  return headWatch_->Open() == 0;
}

std::vector<std::string> HttpServer::PathsInHandler() const {
  return headWatch_->PathsInHandler();
}

// The daemon stops first: its CLOSED notifications still need the watch.
HttpServer::~HttpServer() {
  if (daemon_) MHD_stop_daemon(daemon_);
}

}  // namespace hx::host
