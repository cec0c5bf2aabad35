#pragma once

// The fixture of the tests that need a server: one TemporaryPostgres for the whole suite,
// skipped (with the reason) only where the server's programs are missing.

#include <gtest/gtest.h>

#include <memory>

#include "temporary_postgres.h"

namespace hxtest {

class PostgresServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (TemporaryPostgres::BinaryFolder().empty()) return;
    server_ = std::make_unique<TemporaryPostgres>();
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!server_)
      GTEST_SKIP() << "PostgreSQL's server programs are missing (neither pg_config --bindir nor "
                      "/usr/lib/postgresql/15/bin has them; tools/install-deps.sh installs them)";
    ASSERT_TRUE(server_->Running()) << server_->Error();
  }

  static const TemporaryPostgres& Server() { return *server_; }

  // psql's answer, failing the test when psql failed.
  static std::string Psql(const std::string& sql) {
    bool ok = false;
    std::string output = server_->Psql(sql, &ok);
    EXPECT_TRUE(ok) << sql << ": " << output;
    return output;
  }

 private:
  static inline std::unique_ptr<TemporaryPostgres> server_;
};

}  // namespace hxtest
