// Several host processes behind the nginx front of deploy/nginx.conf: the tree's open branches
// and the calendar's month travel in the links, so following them through the round robin gives
// exactly the pages one process gives for the same requests, whichever process answers.

#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

const std::vector<std::string> kHostArguments = {"--today", "2024-02-15", "--threads", "2"};

// The X-Instance header of an answer ("" when it has none).
std::string Instance(const hxtest::RawReply& reply) {
  static const std::regex header("\r\nX-Instance: ([^\r\n]*)", std::regex::icase);
  std::smatch found;
  return std::regex_search(reply.head, found, header) ? found[1].str() : std::string();
}

// The first link on the page whose address matches `pattern`, as a request target; the pages'
// links are relative to the site's root, and `&amp;` stands for `&` in attributes.
std::string FirstLink(const std::string& page, const std::regex& pattern,
                      const std::set<std::string>& taken = {}) {
  static const std::regex link("HREF=\"([^\"]*)\"", std::regex::icase);
  for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
    std::string target = "/" + (*it)[1].str();
    for (auto at = target.find("&amp;"); at != std::string::npos; at = target.find("&amp;"))
      target.replace(at, 5, "&");
    if (std::regex_search(target, pattern) && !taken.count(target)) return target;
  }
  return {};
}

class ScaleOut : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto nginx = hxtest::NginxProcess::Find();
    if (nginx.empty()) GTEST_SKIP() << "nginx is not installed (tools/install-deps.sh installs it)";
    std::vector<std::uint16_t> ports;
    for (const char* name : {"one", "two", "three"}) {
      auto arguments = kHostArguments;
      arguments.insert(arguments.end(), {"--instance-name", name});
      hosts_.push_back(std::make_unique<hxtest::HostProcess>(HX_HOST_PROGRAM, arguments));
      ASSERT_NE(hosts_.back()->Port(), 0) << hosts_.back()->Errors();
      ports.push_back(hosts_.back()->Port());
    }
    single_ = std::make_unique<hxtest::HostProcess>(HX_HOST_PROGRAM, kHostArguments);
    ASSERT_NE(single_->Port(), 0) << single_->Errors();
    front_ = hxtest::FreePort();
    const std::string configuration = hxtest::NginxConfiguration(HX_NGINX_CONFIG, front_, ports);
    ASSERT_FALSE(configuration.empty()) << "deploy/nginx.conf lacks the lines a test rewrites";
    nginx_ = std::make_unique<hxtest::NginxProcess>(nginx, configuration, front_);
    ASSERT_TRUE(nginx_->Listening()) << "nginx does not listen";
  }

  // The page through the front, checked against the same request to the single process.
  std::string Follow(const std::string& target) {
    const auto balanced = hxtest::Exchange(front_, hxtest::Get(target));
    const auto alone = hxtest::Exchange(single_->Port(), hxtest::Get(target));
    EXPECT_EQ(balanced.status, 200) << target;
    EXPECT_EQ(alone.status, 200) << target;
    EXPECT_EQ(balanced.body, alone.body) << target;
    EXPECT_EQ(Instance(alone), "") << "a host without --instance-name names itself";
    answeredBy_.insert(Instance(balanced));
    return balanced.body;
  }

  std::vector<std::unique_ptr<hxtest::HostProcess>> hosts_;
  std::unique_ptr<hxtest::HostProcess> single_;
  std::unique_ptr<hxtest::NginxProcess> nginx_;
  std::uint16_t front_ = 0;
  std::set<std::string> answeredBy_;
};

TEST_F(ScaleOut, TogglesAndMonthsGiveTheSinglePageWhicheverProcessAnswers) {
  // Five plus boxes, each followed from the page the previous one gave.
  std::string page = Follow("/treeview");
  std::set<std::string> followed;
  for (int step = 0; step < 5; ++step) {
    const std::string toggle = FirstLink(page, std::regex("^/treeview\\?.*&Exp=Y"), followed);
    ASSERT_FALSE(toggle.empty()) << "no plus box to open at step " << step;
    followed.insert(toggle);
    page = Follow(toggle);
  }
  // Three months forward, each from the calendar the previous one gave.
  page = Follow("/monthview");
  for (const char* month : {"3/15/2024", "4/15/2024", "5/15/2024"}) {
    const std::string next = FirstLink(page, std::regex(std::string("MV=") + month));
    ASSERT_FALSE(next.empty()) << "no link to " << month;
    page = Follow(next);
  }
  answeredBy_.erase("");
  EXPECT_GE(answeredBy_.size(), 2u) << "the round robin reached one process only";
  for (const auto& name : answeredBy_)
    EXPECT_TRUE(name == "one" || name == "two" || name == "three");
}

}  // namespace
