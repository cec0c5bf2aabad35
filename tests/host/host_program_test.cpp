// The hxhost program itself: how it stops on a signal, the account it runs as, and what it says
// when it cannot start.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

using namespace std::chrono_literals;

// One hxhost run of the program under test.
class Host : public hxtest::HostProcess {
 public:
  explicit Host(std::vector<std::string> arguments)
      : HostProcess(HX_HOST_PROGRAM, std::move(arguments)) {}
};

// SIGTERM under load: every connection the host accepted gets its answer, then it exits 0.
TEST(HostProgram, SigtermAnswersEveryAcceptedRequestAndExitsZero) {
  Host host({"--threads", "2"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  std::atomic<int> answered = 0;
  std::atomic<int> unanswered = 0;
  // The requests in flight when the signal goes are the ones that must be answered. A client
  // that connected after it may land in the listen queue just as the host closes it, and get a
  // reset, as from any server that stops.
  std::atomic<bool> signalled = false;
  std::vector<std::thread> clients;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&] {
      while (!signalled) {
        const int s = hxtest::Connect(host.Port());
        if (s < 0) return;  // refused: the host stopped accepting
        const std::string request = hxtest::Get("/monthview?MV=2024-05-17");
        const bool sent =
            ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
        const auto reply = hxtest::ReadReply(s);
        ::close(s);
        if (sent && reply.status == 200) {
          ++answered;
        } else {
          ++unanswered;
        }
      }
    });
  }
  std::this_thread::sleep_for(500ms);
  signalled = true;
  host.Signal(SIGTERM);
  for (auto& client : clients) client.join();
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_GT(answered, 0);
  EXPECT_EQ(unanswered, 0) << answered << " answered";
}

// An idle kept-alive connection is closed at once, so SIGINT does not wait for the drain time.
TEST(HostProgram, SigintClosesIdleConnectionsAtOnce) {
  Host host({"--drain-timeout", "30"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const int idle = hxtest::Connect(host.Port());
  ASSERT_GE(idle, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: t\r\n\r\n";
  ::send(idle, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[65536];
  ASSERT_GT(::recv(idle, buffer, sizeof buffer, 0), 0);
  const auto begin = std::chrono::steady_clock::now();
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  ::close(idle);
}

TEST(HostProgram, RunsAsTheUserGivenOrWarnsAsRoot) {
  if (::geteuid() != 0) {
    Host host({});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(host.Errors().find("running as root"), std::string::npos);
    GTEST_SKIP() << "--user needs root";
  }
  {
    Host host({});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_NE(host.Errors().find("warning: running as root"), std::string::npos) << host.Errors();
  }
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string uid = std::to_string(nobody->pw_uid);
  const std::string gid = std::to_string(nobody->pw_gid);
  Host host({"--user", "nobody"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/")).status, 200);
  std::ifstream status("/proc/" + std::to_string(host.Pid()) + "/status");
  std::string uids;
  std::string gids;
  std::string groups;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) == 0) uids = line;
    if (line.rfind("Gid:", 0) == 0) gids = line;
    if (line.rfind("Groups:", 0) == 0) groups = line;
  }
  // Real, effective, saved and file-system ids all the account's; no group of root's left.
  EXPECT_EQ(uids, "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid) << uids;
  EXPECT_EQ(gids, "Gid:\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid) << gids;
  EXPECT_EQ((groups + " ").find("\t0 "), std::string::npos) << groups;
  EXPECT_EQ((groups + " ").find(" 0 "), std::string::npos) << groups;
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(host.Errors().find("running as root"), std::string::npos);
}

TEST(HostProgram, StartUpFailuresSayWhatFailed) {
  Host first({});
  ASSERT_NE(first.Port(), 0) << first.Errors();
  {
    Host second({"--port", std::to_string(first.Port())});
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Errors().find("port " + std::to_string(first.Port()) + ": the port is in use"),
              std::string::npos)
        << second.Errors();
  }
  {
    Host elsewhere({"--bind", "192.0.2.1"});  // a documentation address, on no machine
    EXPECT_EQ(elsewhere.Wait(), 1);
    EXPECT_NE(elsewhere.Errors().find("not an address of this machine"), std::string::npos)
        << elsewhere.Errors();
  }
  {
    Host nobodyThere({"--user", "no-such-account-here"});
    EXPECT_EQ(nobodyThere.Wait(), 1);
    EXPECT_NE(nobodyThere.Errors().find("no such account"), std::string::npos)
        << nobodyThere.Errors();
  }
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
}

}  // namespace
