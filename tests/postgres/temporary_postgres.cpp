#include "temporary_postgres.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace hxtest {

namespace {

constexpr const char* kAccount = "nobody";
constexpr const char* kGroup = "nogroup";
constexpr const char* kUser = "hx";  // the cluster's superuser
constexpr const char* kDatabase = "hx";
// Only names the socket in the folder (.s.PGSQL.5432); given everywhere so that a PGPORT of the
// environment changes nothing.
constexpr const char* kPort = "5432";

bool Executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

// The first line a program prints, or empty.
std::string FirstLine(const char* command) {
  std::string line;
  if (FILE* pipe = ::popen(command, "r")) {
    std::array<char, 512> buffer{};
    if (std::fgets(buffer.data(), buffer.size(), pipe)) line = buffer.data();
    ::pclose(pipe);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

bool HasServerPrograms(const std::string& folder) {
  if (folder.empty()) return false;
  for (const char* name : {"initdb", "postgres", "pg_ctl", "psql"})
    if (!Executable(folder + "/" + name)) return false;
  return true;
}

// Runs argv with standard output and error in `output` (when given); the exit status, or -1.
// The child starts in `folder`: the account may not be allowed to read the test's own.
int Run(std::vector<std::string> arguments, const std::string& folder, std::string* output) {
  int pipeEnds[2] = {-1, -1};
  if (output && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int sink = output ? pipeEnds[1] : ::open("/dev/null", O_WRONLY);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (output) {
    ::close(pipeEnds[1]);
    std::array<char, 4096> buffer{};
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0;)
      output->append(buffer.data(), static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string TemporaryPostgres::BinaryFolder() {
  std::string folder = FirstLine("pg_config --bindir 2>/dev/null");
  if (HasServerPrograms(folder)) return folder;
  folder = "/usr/lib/postgresql/15/bin";
  return HasServerPrograms(folder) ? folder : std::string();
}

TemporaryPostgres::TemporaryPostgres() : bin_(BinaryFolder()) {
  if (bin_.empty()) {
    error_ = "no PostgreSQL server programs";
    return;
  }
  // Short and fixed: a socket's path must fit in 107 bytes.
  std::string pattern = "/tmp/hxpg-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    error_ = "cannot make a temporary folder";
    return;
  }
  folder_ = pattern;
  socketFolder_ = folder_;
  asNobody_ = ::geteuid() == 0;
  if (asNobody_) {
    const passwd* account = ::getpwnam(kAccount);
    if (!account || ::chown(folder_.c_str(), account->pw_uid, account->pw_gid) != 0) {
      error_ = "cannot give the folder to the account nobody";
      return;
    }
    if (!Executable("/usr/bin/setpriv")) {
      error_ = "setpriv (util-linux) is missing: the server cannot run as nobody";
      return;
    }
  }
  WatchForTheTestsEnd();
  const std::string data = folder_ + "/data";
  std::string log;
  if (RunAsOwner({bin_ + "/initdb", "-D", data, "-U", kUser, "--auth=trust", "-E", "UTF8",
                  "--no-locale", "--no-sync"},
                 &log) != 0) {
    error_ = "initdb failed: " + log;
    return;
  }
  // No TCP at all, the socket in the folder only, nothing kept for a crash, and no transaction
  // but the tests' own (autovacuum's would change the server's snapshot).
  const std::string options = "-c listen_addresses='' -p " + std::string(kPort) + " -k " + folder_ +
                              " -c fsync=off -c full_page_writes=off -c max_connections=40"
                              " -c autovacuum=off";
  if (RunAsOwner({bin_ + "/pg_ctl", "-D", data, "-l", folder_ + "/server.log", "-w", "-t", "60",
                  "-o", options, "start"},
                 &log) != 0) {
    error_ = "the server did not start: " + log;
    return;
  }
  bool created = false;
  Psql(std::string("CREATE DATABASE ") + kDatabase, &created);
  if (!created) {
    error_ = "cannot create the test database";
    return;
  }
  database_ = kDatabase;
  running_ = true;
}

TemporaryPostgres::~TemporaryPostgres() {
  if (!folder_.empty()) StopAndRemove();
  if (watcher_ > 0) {
    ::close(watcherPipe_);
    ::waitpid(watcher_, nullptr, 0);
  }
}

void TemporaryPostgres::StopAndRemove() const {
  // Also after a failed start: pg_ctl stop is harmless when nothing runs.
  RunAsOwner({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"});
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// A test that crashes runs no destructor: a child of its own waits for the end of the test's
// process (the pipe's write end closing with it) and then stops the server and removes the
// folder, so that no server is left running whatever way the test ends.
void TemporaryPostgres::WatchForTheTestsEnd() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  watcher_ = ::fork();
  if (watcher_ == 0) {
    ::close(ends[1]);
    char byte = 0;
    while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    StopAndRemove();
    ::_exit(0);
  }
  ::close(ends[0]);
  watcherPipe_ = ends[1];
}

std::string TemporaryPostgres::Conninfo() const {
  return "host=" + socketFolder_ + " port=" + kPort + " user=" + kUser + " dbname=" + kDatabase;
}

std::string TemporaryPostgres::Psql(const std::string& sql, bool* ok) const {
  std::string output;
  const int status = Run({bin_ + "/psql",
                          "-X",
                          "-q",
                          "-A",
                          "-t",
                          "-F",
                          "\t",
                          "-P",
                          "null=\\N",
                          "-v",
                          "ON_ERROR_STOP=1",
                          "-h",
                          socketFolder_,
                          "-p",
                          kPort,
                          "-U",
                          kUser,
                          "-d",
                          database_,
                          "-c",
                          sql},
                         folder_, &output);
  if (ok) *ok = status == 0;
  return output;
}

int TemporaryPostgres::RunAsOwner(std::vector<std::string> arguments, std::string* output) const {
  if (asNobody_) {
    arguments.insert(arguments.begin(), {"/usr/bin/setpriv", std::string("--reuid=") + kAccount,
                                         std::string("--regid=") + kGroup, "--clear-groups", "--"});
  }
  return Run(std::move(arguments), folder_, output);
}

}  // namespace hxtest
