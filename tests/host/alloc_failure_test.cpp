// Allocation failure inside the server's callbacks. libmicrohttpd is C: an exception must never
// unwind through it. Here the server's own error page cannot be allocated; the connection is
// closed without an answer and the server goes on serving. A program of its own, because it
// replaces the global operator new.

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "http_server.h"
#include "raw_http.h"

namespace {

// Allocations of this thread that fail from now on.
thread_local int failingAllocations = 0;

void* Allocate(std::size_t size) {
  if (failingAllocations > 0) {
    --failingAllocations;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace {

TEST(AllocationFailure, InARequestClosesThatConnectionAndServingGoesOn) {
  failingAllocations = 1;
  EXPECT_THROW(::operator delete(::operator new(16)), std::bad_alloc);  // the replacement works

  hx::host::ServerOptions options;
  options.port = 0;
  options.threads = 1;
  options.logErrors = false;
  hx::host::HttpServer server(options, [](const hx::host::HttpRequest& request) {
    if (request.target == "/fails") {
      // The handler fails, and then so does the server's error page for it.
      failingAllocations = 1;
      throw 42;
    }
    return hx::host::ErrorReply(200, "OK", "served");
  });
  EXPECT_EQ(hxtest::Exchange(server.Port(), hxtest::Get("/fails")).status, 0);
  const auto reply = hxtest::Exchange(server.Port(), hxtest::Get("/next"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("served"), std::string::npos);
}

}  // namespace
