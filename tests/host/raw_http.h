#pragma once

// A bare HTTP/1.1 client over a socket, so tests can send what no well-behaved client sends:
// raw quotes in the path, heads beyond the limits, half a request.

#include <cstdint>
#include <string>
#include <string_view>

namespace hxtest {

struct RawReply {
  int status = 0;  // 0 when the server closed without an answer
  std::string head;
  std::string body;
};

// A connected socket (from `source`, an address of the loopback range, when given); -1 on failure.
// Every receive gives up after ten seconds, so a test never hangs.
int Connect(std::uint16_t port, const char* source = nullptr);

// Sends the bytes and reads until the server closes the connection.
RawReply Exchange(std::uint16_t port, std::string_view request);
RawReply ReadReply(int socket);

// "GET <target> HTTP/1.1" with a Host header and Connection: close.
std::string Get(std::string_view target, std::string_view extraHeaders = "");

// True when the server closed the connection (read gives end of file or a reset) within ten s.
bool ClosedByServer(int socket);

}  // namespace hxtest
