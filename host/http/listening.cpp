// Listening and drain: the server's start (its checks, the listening socket, the daemon), the
// drain that ends it gently, and its stop.

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "http/connection_glue.h"
#include "http/head_deadline.h"
#include "http/request_body.h"
#include "http/request_facts.h"
#include "http_server.h"

namespace hx::host {
namespace {

// Why a call failed, in the words an operator looks for.
std::string Reason(int error) {
  // The errors that mean a lack of memory, descriptors or threads share one wording, with the
  // system's own text in brackets. Zero means that the failing call left no cause behind, which
  // the constructor can see when the daemon does not start.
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
  // Both references view the same storage. The family written below decides which of them is
  // meant, and ss_family reads that same field back later.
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
  // Drain relies on the socket not blocking: its accept loop ends when the queue is empty instead
  // of waiting for another client.
  const int socket =
      ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket < 0) throw fail(errno);
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // An IPv6 socket takes IPv6 clients only, whatever the system's default is, so binding to "::"
  // does not claim the port for IPv4 as well.
  if (storage.ss_family == AF_INET6)
    ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(socket, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(socket, 1024) != 0) {
    // Kept before close, which may overwrite errno and so hide the real cause.
    const int error = errno;
    ::close(socket);
    throw fail(error);
  }
  // getsockname reads length as the room it has and writes back the size used, so it is set to the
  // whole storage again. The port is read back because with options.port 0 the kernel picks one,
  // and the caller learns it only here.
  length = sizeof storage;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length);
  port = ntohs(storage.ss_family == AF_INET6 ? address6.sin6_port : address4.sin_port);
  return socket;
}

// The head of the answer to a body that came too late, but for Date and the blank line.
std::string LateBodyHead(const HttpReply& reply, const std::string& instanceName) {
  // The watch sends this text straight to the socket, without libmicrohttpd, so every line must be
  // complete with its CRLF. Content-Length has to match the body that is handed to the watch along
  // with this head.
  std::string head = "HTTP/1.1 408 " + std::string(ReasonPhrase(kRequestTimeout)) + "\r\n";
  head += "Connection: close\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  head += "X-Content-Type-Options: nosniff\r\n";
  if (!instanceName.empty()) head += std::string(kInstanceHeader) + ": " + instanceName + "\r\n";
  head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  return head;
}

}  // namespace

// True for one or more ASCII letters, digits or listed symbols: "web-1" passes, while "web 1" and
// the empty text do not. The instance name is written into header lines, so a space or line break
// must not get through.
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
  // Worked example: with maxTarget 8192, maxHeaderBytes 16384 and maxHeaders 100, the head takes
  // 8192 + 16384 + 400 = 24976 bytes and the records 101 * 64 = 6464; with the slack that makes
  // 35536.
  const std::size_t head = limits.maxTarget + limits.maxHeaderBytes + 4 * limits.maxHeaders;
  const std::size_t fields = (limits.maxHeaders + 1) * fieldRecord;
  return head + fields + slack;
}

// Everything the callbacks use must be set before the daemon starts, since its threads may call
// them before this constructor returns. When it throws, the destructor does not run: the members
// already built clean up after themselves, but the listening socket is a plain number and has to
// be closed on each failing path.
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
  trustedFronts_ =
      std::make_unique<TrustedFronts>(options.trustedProxies, options.trustedProxyHeader);
  bodyBudget_ = std::make_unique<BodyBudget>(limits.maxBufferedBodies);
  // Starting the watch's thread can fail with a system_error, which is reworded like the other
  // start failures. With both timeouts 0 no thread is started, yet the watch still keeps the list
  // of connections.
  try {
    const HttpReply late =
        ErrorReply(kRequestTimeout, "The request's body did not arrive in time.");
    headWatch_ =
        std::make_unique<HeadWatch>(limits.headTimeoutSeconds, limits.bodyTimeoutSeconds,
                                    LateBodyHead(late, instanceName_), late.body, observer_);
  } catch (const std::system_error& failure) {
    throw std::runtime_error("cannot start the server: " + Reason(failure.code().value()));
  }
  const int listener = Listen(options, port_);
  // At this point the port is bound and port_ is known, but nothing is served yet: clients that
  // connect meanwhile wait in the kernel's queue until the daemon runs.
  if (afterBinding) {
    try {
      afterBinding();
    } catch (...) {
      ::close(listener);
      throw;
    }
  }
  // Drain needs MHD_USE_ITC: libmicrohttpd refuses to quiesce a daemon that runs its own polling
  // threads without that channel to wake them.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
  if (options.logErrors) flags |= MHD_USE_ERROR_LOG;
  const unsigned threads = options.threads == 0 ? 1 : options.threads;
  // Cleared so that an older error is not reported as the cause if the daemon fails without
  // setting errno.
  errno = 0;
  // The logger comes first so that messages about the options after it already reach it. The
  // listening socket is passed in, so libmicrohttpd does not bind one itself.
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

// Returns true when no connection is open at the end, false when the timeout ran out first. It
// blocks the calling thread, and the daemon keeps serving open connections until the destructor
// stops it.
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
  // After quiescing, the listening socket belongs to this function, which empties its queue and
  // then closes it.
  if (listener != MHD_INVALID_SOCKET) {
    for (;;) {
      Accepted next{-1, {}, sizeof(sockaddr_storage)};
      next.socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&next.address), &next.length,
                              SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (next.socket < 0) {
        // An interrupted call or a client that gave up says nothing about the rest of the queue.
        // Any other error, EAGAIN for an empty queue included, ends the loop.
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
  // Idle kept-alive connections would otherwise hold up the drain until their own timeouts.
  headWatch_->CloseIdle();
  std::size_t next = 0;
  for (;;) {
    // Once handed over, a socket is libmicrohttpd's to close, even if adding it fails. Those that
    // find no room wait for a later round.
    for (; next < accepted.size() && headWatch_->Open() < limits_.maxConnections; ++next) {
      const Accepted& connection = accepted[next];
      MHD_add_connection(daemon_, connection.socket,
                         reinterpret_cast<const sockaddr*>(&connection.address), connection.length);
    }
    // The deadline is tested after the handover, so even a timeout of 0 gives waiting connections
    // one round.
    if ((next == accepted.size() && headWatch_->Open() == 0) ||
        std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // These were never handed over, so nobody else closes them.
  for (; next < accepted.size(); ++next) ::close(accepted[next].socket);
  return headWatch_->Open() == 0;
}

std::vector<std::string> HttpServer::PathsInHandler() const {
  return headWatch_->PathsInHandler();
}

// The daemon stops first: its CLOSED notifications still need the watch.
HttpServer::~HttpServer() {
  // Stopping joins the daemon's threads, so no callback runs once the members are destroyed.
  if (daemon_) MHD_stop_daemon(daemon_);
}

}  // namespace hx::host
