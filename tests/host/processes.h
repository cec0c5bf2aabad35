#pragma once

// Programs that host tests start: the hxhost program and the nginx front of deploy/nginx.conf,
// each on loopback, each stopped when its object goes.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hxtest {

// One hxhost run on a free port: its port read from the line it prints (on standard output, or
// on standard error when the access log takes standard output, "--access-log -"), both outputs
// in files.
class HostProcess {
 public:
  // A limit (setrlimit) the program starts under.
  struct Limit {
    int resource = RLIMIT_AS;
    rlim_t value = RLIM_INFINITY;
  };

  HostProcess(const std::string& program, std::vector<std::string> arguments,
              std::vector<Limit> limits = {});
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  ~HostProcess();

  std::uint16_t Port() const { return port_; }  // 0 when it did not start
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // The exit status, or -1 when it did not exit normally.
  int Wait();
  std::string Errors() const;
  std::string Output() const;
  // Waits (up to ten seconds) until standard error holds the text `count` times.
  bool WaitForError(const std::string& text, std::size_t count = 1) const;

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::uint16_t port_ = 0;
  std::string errors_;
  std::string output_;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A port on 127.0.0.1 that nothing listened on a moment ago.
std::uint16_t FreePort();

// deploy/nginx.conf for a test: one worker, listening on `port`, one upstream server line per
// host port. Empty when the file does not read as expected (the test then fails).
std::string NginxConfiguration(const std::filesystem::path& deployed, std::uint16_t port,
                               const std::vector<std::uint16_t>& hosts);

// nginx run unprivileged with its prefix and configuration in a temporary folder, in the
// foreground; Listening() once it accepts connections.
class NginxProcess {
 public:
  // Empty when nginx is not installed.
  static std::filesystem::path Find();

  NginxProcess(const std::filesystem::path& nginx, const std::string& configuration,
               std::uint16_t port);
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;
  ~NginxProcess();

  bool Listening() const { return listening_; }
  // Requests nginx logged so far: one line each, answered or refused.
  std::size_t Logged() const;

 private:
  std::filesystem::path prefix_;
  pid_t pid_ = -1;
  bool listening_ = false;
};

}  // namespace hxtest
