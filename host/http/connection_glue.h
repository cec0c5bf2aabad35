#pragma once

// The libmicrohttpd glue: the callbacks the daemon is started with (listening.cpp), which keep
// each connection's state, refuse what the server does not take and hand the rest to the
// handler.

#include <microhttpd.h>

#include <cstdarg>
#include <cstddef>

#include "http/connection_state.h"
#include "http_server.h"

namespace hx::host {

// libmicrohttpd is C: no exception may unwind through it, so nothing thrown leaves a callback
// (only allocation can fail there; the connection is then closed without an answer).
struct HttpServer::Callbacks {
  static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code);
  static void OnCompleted(void* cls, MHD_Connection* connection, void**,
                          MHD_RequestTerminationCode termination);
  static void* OnUri(void* cls, const char* uri, MHD_Connection* connection);
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*,
                              const char* method, const char* version, const char* upload,
                              std::size_t* uploadSize, void** requestContext);
  static void Log(void* cls, const char* format, va_list arguments);

 private:
  static void Report(HttpServer& server, ConnectionState& state, bool complete,
                     bool byLibrary) noexcept;
  static MHD_Result Serve(HttpServer& server, MHD_Connection* connection, const char* method,
                          const char* version, const char* upload, std::size_t* uploadSize,
                          ConnectionState* state);
  static MHD_Result StartBody(HttpServer& server, MHD_Connection* connection,
                              ConnectionState& state);
  // The body's reader and its bytes of the budget, given back.
  static void EndBody(HttpServer& server, ConnectionState& state) noexcept;
  static MHD_Result Queue(const HttpServer& server, MHD_Connection* connection, HttpReply& reply,
                          bool close, ConnectionState& state);
};

}  // namespace hx::host
