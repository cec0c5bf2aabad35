/*
 * Sends request bytes unaltered over a loopback socket and splits what comes back into status,
 * head and body. Exchange runs the whole sequence and closes its own socket, while a caller of
 * Connect has to close the one it gets. Replies are read until the connection ends, so a request
 * should ask for that, as Get does.
 */
#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace hxtest {

int Connect(std::uint16_t port, const char* source) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  timeval timeout{10, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (source) {
    sockaddr_in local{};
    // The port stays 0, so the system picks one and only the address is fixed.
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(s);
      return -1;
    }
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (::connect(s, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

RawReply ReadReply(int socket) {
  std::string data;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    // An orderly close, a reset and a timeout all end the loop, and the data received so far is
    // kept.
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  RawReply reply;
  const std::size_t end = data.find("\r\n\r\n");
  // Without a blank line everything counts as head. Later replies on the same connection end up in
  // the body.
  reply.head = data.substr(0, end);
  if (end != std::string::npos) reply.body = data.substr(end + 4);
  // In "HTTP/1.1 200" the status takes positions 9 to 11.
  if (data.rfind("HTTP/1.", 0) == 0 && data.size() > 12)
    reply.status = std::stoi(data.substr(9, 3));
  return reply;
}

RawReply Exchange(std::uint16_t port, std::string_view request) {
  const int s = Connect(port);
  if (s < 0) return {};
  // The server may answer and close before it read everything (a head beyond its memory).
  std::size_t sent = 0;
  while (sent < request.size()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // program.
    const ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  RawReply reply = ReadReply(s);
  ::close(s);
  return reply;
}

std::string Get(std::string_view target, std::string_view extraHeaders) {
  std::string request = "GET ";
  request += target;
  request += " HTTP/1.1\r\nHost: test\r\n";
  // Each extra header must bring its own line end.
  request += extraHeaders;
  request += "Connection: close\r\n\r\n";
  return request;
}

bool ClosedByServer(int socket) {
  char byte;
  const ssize_t n = ::recv(socket, &byte, 1, 0);
  // A timeout or a received byte gives false.
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

}  // namespace hxtest
