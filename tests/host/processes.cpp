/*
 * Starts the programs under test as child processes and finds out when they are ready. Both
 * classes fork through Spawn and wait in their constructors: HostProcess polls the output file for
 * the printed port, NginxProcess tries to connect. A failed start throws nothing and shows as port
 * 0 or as not listening, so tests must check that first. A child that has ended is collected once,
 * and the objects remember it so that their destructors do not signal its old pid.
 */
#include "processes.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "raw_http.h"

namespace hxtest {

using namespace std::chrono_literals;

namespace {

// Runs the program with its arguments in a child under the limits; -1 when it could not fork.
// A limit that cannot be set ends the child with status 126.
pid_t Spawn(std::vector<std::string> arguments, int out, const std::string& errors,
            const std::vector<HostProcess::Limit>& limits = {}) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // A negative `out` leaves the child on the test's own standard output, as nginx is started.
  if (out >= 0) ::dup2(out, 1);
  const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err >= 0) ::dup2(err, 2);
  for (const auto& limit : limits) {
    const rlimit value{limit.value, limit.value};
    // _exit, not exit: the child is a copy of the test program and must not run its exit handlers
    // or flush its buffered output a second time.
    if (::setrlimit(limit.resource, &value) != 0) ::_exit(126);
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  // execv needs the closing null, and returns only on failure; the child then ends with 127.
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

void Stop(pid_t pid, int signal) {
  // To kill, 0 means the caller's process group and -1 every process it may signal, so a child
  // that never started must not get that far.
  if (pid <= 0) return;
  ::kill(pid, signal);
  ::waitpid(pid, nullptr, 0);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // Replaces the first match only. A missing text gives an empty result, which stays empty through
  // any further replacement.
  return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

}  // namespace

HostProcess::HostProcess(const std::string& program, std::vector<std::string> arguments,
                         std::vector<Limit> limits) {
  static int counter = 0;
  const bool logOnOutput = std::find(arguments.begin(), arguments.end(), "-") != arguments.end();
  // Port 0 lets the system pick a free port, so hosts can run side by side; the real one is read
  // from the output below.
  arguments.insert(arguments.begin(), {program, "--port", "0"});
  const std::string base =
      "/tmp/hxhost-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  errors_ = base + ".err";
  output_ = base + ".out";
  const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = Spawn(arguments, out, errors_, limits);
  if (out >= 0) ::close(out);
  // "hxhost: serving http://127.0.0.1:PORT/ ..." or the host's end.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(logOnOutput ? errors_ : output_);
    const auto at = text.find("serving http://127.0.0.1:");
    // The line must be complete, or a port caught half written, such as 80 of 8080, would be
    // taken.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + 25)));
      break;
    }
    // Returns 0 while the host runs. If it has ended, this collects it and keeps the status for
    // Wait.
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
}

HostProcess::~HostProcess() {
  if (!exited_) Stop(pid_, SIGKILL);
  ::unlink(errors_.c_str());
  ::unlink(output_.c_str());
}

void HostProcess::Signal(int signal) const {
  ::kill(pid_, signal);
}

int HostProcess::Wait() {
  if (!exited_) ::waitpid(pid_, &status_, 0);
  exited_ = true;
  // Ended by a signal, the host has no exit status, hence -1.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string HostProcess::Errors() const {
  return ReadFile(errors_);
}
std::string HostProcess::Output() const {
  return ReadFile(output_);
}

// Rereads the whole file each time, so `count` is the total since the host started, not since this
// call.
bool HostProcess::WaitForError(const std::string& text, std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string errors = Errors();
    std::size_t found = 0;
    for (auto at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1)) {
      ++found;
    }
    if (found >= count) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

std::string NginxConfiguration(const std::filesystem::path& deployed, std::uint16_t port,
                               const std::vector<std::uint16_t>& hosts) {
  std::stringstream file;
  file << std::ifstream(deployed).rdbuf();
  std::string servers;
  // Hosts 8081 and 8082 give two server lines, the second indented to follow the first in the
  // file.
  for (const auto host : hosts) {
    if (!servers.empty()) servers += "\n        ";
    servers += "server 127.0.0.1:" + std::to_string(host) + ";";
  }
  std::string text = Replaced(file.str(), "worker_processes auto;", "worker_processes 1;");
  text = Replaced(text, "listen 127.0.0.1:8000;", "listen 127.0.0.1:" + std::to_string(port) + ";");
  // An empty result here also covers a miss in either replacement above.
  return Replaced(text, "server 127.0.0.1:8080;", servers);
}

std::filesystem::path NginxProcess::Find() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

NginxProcess::NginxProcess(const std::filesystem::path& nginx, const std::string& configuration,
                           std::uint16_t port) {
  char folder[] = "/tmp/hxhost-nginx-XXXXXX";
  if (!::mkdtemp(folder)) return;
  prefix_ = folder;
  // nginx started as root runs its workers as nobody, which must reach the temporary paths.
  namespace fs = std::filesystem;
  // mkdtemp makes the folder open to its owner only.
  fs::permissions(prefix_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(prefix_ / "temp");
  std::ofstream(prefix_ / "nginx.conf") << configuration;
  // With "daemon off;" nginx stays the process that was forked, so its pid can be waited for and
  // signalled.
  pid_ = Spawn({nginx.string(), "-p", prefix_.string() + "/", "-e", "stderr", "-c",
                (prefix_ / "nginx.conf").string(), "-g", "daemon off;"},
               -1, (prefix_ / "stderr.log").string());
  for (auto waited = 0ms; waited < 10s; waited += 50ms) {
    const int s = Connect(port);
    if (s >= 0) {
      ::close(s);
      listening_ = true;
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != 0) {
      // The child is already collected; -1 makes the destructor's Stop do nothing.
      pid_ = -1;  // stopped at start
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
}

NginxProcess::~NginxProcess() {
  // SIGTERM lets the nginx master end its workers, and waiting for it comes before their folder is
  // removed.
  Stop(pid_, SIGTERM);
  if (!prefix_.empty()) std::filesystem::remove_all(prefix_);
}

std::size_t NginxProcess::Logged() const {
  std::ifstream log(prefix_ / "access.log");
  std::size_t lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  return lines;
}

}  // namespace hxtest
