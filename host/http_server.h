#pragma once

// A thin layer over libmicrohttpd: internal polling with a thread pool, so a connection held
// open by a slow client costs a socket and a little memory, never a thread. The layer enforces
// the request-head limits and the head deadline, answers GET and HEAD, reads the body of a POST
// within its own limits and deadline, and hands each complete request to one handler.
//
// Its parts live in http/: status.cpp (the statuses' reason phrases), reply.cpp (an answer made
// and queued), head_deadline.cpp (the thread that enforces the head deadline), file_cache.cpp
// (shared files' answers), connection_glue.cpp (libmicrohttpd's callbacks, the refusals),
// request_body.cpp (a POST's form and the cap on all bodies), request_facts.cpp (what a page reads
// of the head: fields, cookies, the client's address behind a trusted front) and listening.cpp
// (start, drain and stop).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/status.h"

struct MHD_Connection;
struct MHD_Daemon;
struct MHD_Response;

namespace hx::host {

struct Limits {
  // Memory of one connection: request line, headers, the records of every header field, and
  // the I/O buffers; at least RequiredConnectionMemory. A head that outgrows it gets 414
  // (request line) or 431 (headers) from libmicrohttpd itself. libmicrohttpd clears the whole
  // of it before each request of a kept-alive connection, so more than the head needs costs
  // time on every request.
  std::size_t connectionMemory = 64 * 1024;
  std::size_t maxTarget = 8192;        // request target (path and query), else 414
  std::size_t maxQuery = 4096;         // query string, else 414
  std::size_t maxHeaders = 64;         // header fields, else 431
  std::size_t maxHeaderBytes = 16384;  // names and values together, else 431
  // Beyond this many open connections nothing more is accepted: new ones wait in the listen
  // queue until one closes.
  unsigned maxConnections = 1000;
  // Beyond this many from one address, new ones are closed at once. 0: no cap (behind a reverse
  // proxy every client shares the proxy's address).
  unsigned maxConnectionsPerClient = 0;
  unsigned idleTimeoutSeconds = 15;
  // A request head must be complete this long after the connection opened or, on a kept-alive
  // connection, after the previous answer was sent; else the connection is closed. The idle
  // timeout restarts with every byte, so it alone lets a client that trickles its head hold a
  // connection for hours. 0: no deadline.
  unsigned headTimeoutSeconds = 10;
  // A POST's body, as its Content-Length announces it, else 413 before it is read.
  std::uint64_t maxBody = 1 << 20;
  // Fields of one form (each urlencoded pair or multipart part, files included), and files among
  // them, else 413.
  std::size_t maxFormFields = 256;
  std::size_t maxFormFiles = 16;
  // A body must be complete this long after its head; else 408 and the connection is closed.
  // 0: no deadline.
  unsigned bodyTimeoutSeconds = 30;
  // The bytes of all bodies being read and held at once, taken by what each head announces;
  // a body that would pass it gets 503 before it is read.
  std::uint64_t maxBufferedBodies = std::uint64_t{64} << 20;
};

class ErrorLog;
class ServerObserver;

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 8080;  // 0: any free port (see HttpServer::Port)
  unsigned threads = 4;
  Limits limits;
  // libmicrohttpd's own complaints (connection limit reached, ...) go to the error log, or
  // without one to standard error.
  bool logErrors = true;
  // Sent in every answer's kInstanceHeader, so that a client behind a balancer can tell which
  // process answered; empty: no such header. Token characters only (IsToken).
  std::string instanceName;
  ErrorLog* errorLog = nullptr;
  // Told of every answer and connection (access log, metrics); none by default.
  ServerObserver* observer = nullptr;
  // Numeric addresses of the fronts (reverse proxies) whose word on the client is believed: from
  // them, the client's address is the last of X-Forwarded-For, and the request came over HTTPS
  // when the header named here says "https". None by default.
  std::vector<std::string> trustedProxies;
  std::string trustedProxyHeader;
};

// One answer as the server saw it, for the access log and the metrics.
struct AnswerRecord {
  std::string_view remoteAddress;  // numeric
  std::string_view method;
  std::string_view target;  // as sent, up to a NUL (libmicrohttpd hands it over as a C string)
  std::string_view version;
  std::string_view referrer;   // empty when absent
  std::string_view userAgent;  // empty when absent
  unsigned status = 0;
  // Body bytes sent: the whole body once the answer went out complete, 0 for HEAD, and 0 for an
  // answer cut short (libmicrohttpd does not tell how much of it left).
  std::uint64_t bodyBytes = 0;
  bool fromFile = false;
  bool fromPage = false;  // the site ran one of its pages for it (HttpReply::fromPage)
  // libmicrohttpd answered by itself (a head it could not parse): only the request line and the
  // status are known, no header field and no size.
  bool byLibrary = false;
  // The configured locale a page answered in (HttpReply::locale); empty: none.
  std::string_view locale;
  std::string_view requestId;  // HttpRequest::requestId; empty when none could be made
  std::chrono::system_clock::time_point finished;
  std::chrono::microseconds duration{0};  // from the request line read to the answer sent
};

// Why the server closed a connection, where it can tell.
enum class ClosedBy { HeadDeadline, ConnectionCap };

// Called on the server's threads, so it must be quick and must not throw.
class ServerObserver {
 public:
  virtual ~ServerObserver() = default;
  virtual void Answered(const AnswerRecord& answer) noexcept = 0;
  virtual void ConnectionOpened() noexcept {}
  virtual void ConnectionClosed() noexcept {}
  virtual void ClosedByLimit(ClosedBy) noexcept {}
};

inline constexpr char kInstanceHeader[] = "X-Instance";
// Every answer but a static file's names its request by the id the access log and the page's log
// lines give it.
inline constexpr char kRequestIdHeader[] = "X-Request-Id";

// A token of HTTP (RFC 9110): one or more of letters, digits and !#$%&'*+-.^_`|~.
bool IsToken(std::string_view text);

// A form a POST carried (application/x-www-form-urlencoded or multipart/form-data), decoded, in
// the order of the body; names and values are valid UTF-8.
struct FormField {
  std::string name;
  std::string value;
};
struct UploadedFile {
  std::string field;        // the form field's name
  std::string fileName;     // as the browser sent it: a name the page must not trust as a path
  std::string contentType;  // as the browser sent it; empty when it sent none
  std::string contents;
};
struct FormData {
  std::vector<FormField> fields;
  std::vector<UploadedFile> files;
};

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string_view method;
  std::string_view target;  // as the client sent it: still percent-encoded, with the query
  // What else a page reads of the request; empty for a request made up in code.
  HeaderFields headers = {};  // as sent, in their order
  HeaderFields cookies = {};  // from the Cookie fields, as libmicrohttpd splits them
  // The client's numeric address, or a trusted front's report of it.
  std::string remoteAddress = {};
  bool https = false;  // a trusted front reported it so
  std::uint16_t serverPort = 0;
  std::shared_ptr<const FormData> form = nullptr;  // a POST's form; null without one
  std::string_view acceptLanguage = {};            // the Accept-Language header; empty when absent
  // The request's id: a trusted front's X-Request-Id when it sent one of the allowed form
  // (IsAcceptableRequestId), else the server's own (NewRequestId). Empty for a request made up
  // in code.
  std::string requestId = {};
};

// A new request id, unique to this process's requests and unlikely in another's: a random
// prefix drawn once per process and a counter, "5f3a9c1e-1b".
std::string NewRequestId();
// A front's request id is taken when it is 1 to 64 of letters, digits and "-_.:+/=@".
bool IsAcceptableRequestId(std::string_view id);

class HttpServer;

// A small static file that many answers share while it is unchanged: its bytes, read once, and
// the answer the server makes of them once and queues for every request for it. An answer made
// from memory is sent without a lock; libmicrohttpd holds a response's lock while it sends from
// a descriptor, which would make the requests for one file wait for each other.
class SharedFile {
 public:
  // The headers are sent after Content-Type.
  SharedFile(std::string contents, std::string contentType,
             std::vector<std::pair<std::string, std::string>> headers);
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  const std::string& Contents() const { return *contents_; }
  const std::shared_ptr<const std::string>& SharedContents() const { return contents_; }
  const std::string& ContentType() const { return contentType_; }
  const std::vector<std::pair<std::string, std::string>>& Headers() const { return headers_; }

 private:
  friend class HttpServer;

  // Shared with the answers made of it, which may outlive this.
  const std::shared_ptr<const std::string> contents_;
  const std::string contentType_;
  const std::vector<std::pair<std::string, std::string>> headers_;
  // The answer the first server to send it made of it, with the instance name that server puts
  // in every answer (a server of another name makes answers of its own). Made once, under the
  // mutex; the name is set before the answer is published.
  mutable std::mutex prepareMutex_;
  mutable std::atomic<MHD_Response*> prepared_ = nullptr;
  mutable std::string preparedInstance_;
};

struct HttpReply {
  unsigned status = kOk;
  // Empty: no Content-Type (a 304 describes no body).
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  // A static file instead of the body: the reply owns the descriptor; fileSize bytes are sent
  // from fileOffset on.
  int file = -1;
  std::uint64_t fileSize = 0;
  std::uint64_t fileOffset = 0;
  // A shared static file instead of the body (contentType and headers are the file's own).
  std::shared_ptr<const SharedFile> sharedFile;
  std::vector<std::pair<std::string, std::string>> headers;
  // The site ran one of its pages for this answer (its metrics carry the page's name).
  bool fromPage = false;
  // A static file's answer without its bytes from a descriptor or a shared file (a 304, a range
  // from memory, a 416): counted as the file's, as those are.
  bool fromFile = false;
  // With several configured locales, the tag the page answered in, for the access log and the
  // metrics; it must live as long as the server (the host's locale list does). Empty: none.
  std::string_view locale;

  HttpReply() = default;
  HttpReply(HttpReply&& other) noexcept;
  HttpReply& operator=(HttpReply&& other) noexcept;
  ~HttpReply();
};

// A small complete page for an error answer; the texts are written as they stand.
HttpReply ErrorReply(unsigned status, std::string_view title, std::string_view message);
// The same, titled by the status's reason phrase.
HttpReply ErrorReply(HttpStatus status, std::string_view message);

using Handler = std::function<HttpReply(const HttpRequest&)>;

// The connection memory that holds the largest request head within the other limits, so that
// every such request gets an answer.
std::size_t RequiredConnectionMemory(const Limits& limits);

struct ConnectionState;

class HeadWatch;
class BodyBudget;
struct TrustedFronts;

class HttpServer {
 public:
  // Starts serving at once; throws std::runtime_error saying why it cannot. `afterBinding` runs
  // once the port is bound and before the first connection is accepted (to give up root, say).
  HttpServer(const ServerOptions& options, Handler handler,
             const std::function<void()>& afterBinding = {});
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Stops accepting and closes every connection.
  ~HttpServer();

  std::uint16_t Port() const { return port_; }

  // Stops accepting (what the kernel had already accepted is still served), closes kept-alive
  // connections that wait idle, and answers every request in flight with Connection: close.
  // Returns once no connection is open, true, or when the timeout has passed, false.
  bool Drain(std::chrono::milliseconds timeout);

  // The paths of the requests whose handler has not returned yet. After a drain that timed out:
  // the pages that hold their threads, which the destructor would wait for.
  std::vector<std::string> PathsInHandler() const;

 private:
  struct Callbacks;  // libmicrohttpd's callbacks (http/connection_glue.h)
  // 405 for a method other than GET, HEAD and POST, 400 for a request whose length is given twice
  // or coded or an HTTP/1.1 request without Host, 413 for a GET or HEAD with a body or a POST's
  // beyond the limit, 414 or 431 for a head beyond the limits.
  std::optional<HttpReply> Refusal(MHD_Connection* connection, std::string_view method,
                                   std::string_view version, const ConnectionState& state) const;
  HttpReply Answer(const HttpRequest& request) const;
  // The file's answer as this server sends it, made on first use; null when a server of another
  // instance name made it or it cannot be made (the caller then makes one for this request).
  MHD_Response* SharedResponse(const SharedFile& file) const;

  Limits limits_;
  std::string instanceName_;
  Handler handler_;
  ErrorLog* errorLog_ = nullptr;
  ServerObserver* observer_ = nullptr;
  std::unique_ptr<HeadWatch> headWatch_;
  std::unique_ptr<BodyBudget> bodyBudget_;
  std::unique_ptr<TrustedFronts> trustedFronts_;
  std::atomic<bool> draining_ = false;
  MHD_Daemon* daemon_ = nullptr;
  std::uint16_t port_ = 0;
};

}  // namespace hx::host
