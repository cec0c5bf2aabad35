#pragma once

// A PostgreSQL server of a test's own: a fresh cluster in a temporary folder, run by an
// unprivileged account (the test's own user; nobody through setpriv when the test runs as root,
// since the server refuses to run as root), reachable only over a Unix socket in that folder
// (listen_addresses is empty), and stopped, its folder removed, when the object goes. The
// machine's own clusters are never touched: nothing here reads their configuration or their
// sockets.

#include <sys/types.h>

#include <string>
#include <vector>

namespace hxtest {

class TemporaryPostgres {
 public:
  // The folder of the server's programs (pg_config --bindir, else postgresql-15's); empty when
  // initdb, postgres, pg_ctl or psql is missing there.
  static std::string BinaryFolder();

  // Creates the cluster and a database "hx", and starts the server; Error() says why not.
  TemporaryPostgres();
  TemporaryPostgres(const TemporaryPostgres&) = delete;
  TemporaryPostgres& operator=(const TemporaryPostgres&) = delete;
  ~TemporaryPostgres();

  bool Running() const { return running_; }
  const std::string& Error() const { return error_; }
  // The folder holding the server's socket.
  const std::string& SocketFolder() const { return socketFolder_; }
  // A conninfo reaching the database "hx" as its owner over the socket (no password: the
  // cluster trusts the socket, which only the account and root can reach).
  std::string Conninfo() const;

  // Runs SQL through psql (unaligned, tab-separated, no headers, NULL as \N); each row a line.
  // Stops the test's expectations through *ok (false when psql failed).
  std::string Psql(const std::string& sql, bool* ok = nullptr) const;

 private:
  // Runs the program as the cluster's account; its output and errors go to `output`.
  int RunAsOwner(std::vector<std::string> arguments, std::string* output = nullptr) const;

  void StopAndRemove() const;
  void WatchForTheTestsEnd();

  std::string bin_;
  std::string folder_;
  std::string socketFolder_;
  std::string error_;
  std::string database_ = "postgres";  // until the test's own exists
  bool running_ = false;
  bool asNobody_ = false;
  pid_t watcher_ = -1;    // the child that cleans up after a test that crashed
  int watcherPipe_ = -1;  // its read end sees the end of file when this process ends
};

}  // namespace hxtest
