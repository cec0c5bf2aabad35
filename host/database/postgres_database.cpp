#include "postgres_database.h"

#include <atomic>
#include <unordered_map>
#include <vector>

#include "postgres_text.h"

namespace hx::host::database {

namespace {

std::atomic<std::uint64_t> lastDatabase{0};

// This thread's idle connections, by database. The connections of a database that has gone
// stay until their thread ends (the host keeps its databases for its whole run).
thread_local std::unordered_map<std::uint64_t, std::vector<std::unique_ptr<PostgresConnection>>>
    idleConnections;

}  // namespace

std::unique_ptr<PostgresDatabase> PostgresDatabase::Open(std::string conninfo, std::string* error) {
  std::string refused = RefusedConninfo(conninfo);
  if (!refused.empty()) {
    if (error) *error = std::move(refused);
    return nullptr;
  }
  return std::unique_ptr<PostgresDatabase>(new PostgresDatabase(std::move(conninfo)));
}

PostgresDatabase::PostgresDatabase(std::string conninfo)
    : conninfo_(std::move(conninfo)), id_(++lastDatabase) {}

PostgresRows PostgresDatabase::Run(std::string_view sql, const PostgresValues& values,
                                   const QueryBudget& budget) const {
  auto& idle = idleConnections[id_];
  std::unique_ptr<PostgresConnection> connection;
  if (idle.empty()) {
    connection = std::make_unique<PostgresConnection>(conninfo_);
  } else {
    connection = std::move(idle.back());
    idle.pop_back();
  }
  PostgresRows rows = connection->Run(NumberedPlaceholders(sql), values, budget);
  if (idle.size() < kIdlePerThread) idle.push_back(std::move(connection));
  return rows;
}

}  // namespace hx::host::database
