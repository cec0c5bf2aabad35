// Allocation failure inside the server's callbacks. libmicrohttpd is C: an exception must never
// unwind through it. Here the server's own error page cannot be allocated; the connection is
// closed without an answer and the server goes on serving. A program of its own, because it
// replaces the global operator new (failing_new.cpp).

#include <new>

#include <gtest/gtest.h>

#include "failing_new.h"
#include "http_server.h"
#include "raw_http.h"

namespace {

TEST(AllocationFailure, InARequestClosesThatConnectionAndServingGoesOn) {
  hxtest::FailNextAllocations(1);
  EXPECT_THROW(::operator delete(::operator new(16)), std::bad_alloc);  // the replacement works

  hx::host::ServerOptions options;
  options.port = 0;
  options.threads = 1;
  options.logErrors = false;
  hx::host::HttpServer server(options, [](const hx::host::HttpRequest& request) {
    if (request.target == "/fails") {
      // The handler fails, and then so does the server's error page for it.
      hxtest::FailNextAllocations(1);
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
