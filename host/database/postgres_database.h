#pragma once

// A PostgreSQL database of the host: its checked conninfo and, on each thread that uses it, a
// small pool of connections. A page's thread takes a connection for each query and gives it
// back after, so a query run while another's rows are still being read gets a second one;
// connections stay open between pages, each with the statements it has prepared.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "postgres_connection.h"

namespace hx::host::database {

class PostgresDatabase {
 public:
  // The database for the conninfo, or null with the reason in *error (a conninfo that holds a
  // password, or one that does not parse). Nothing connects yet, and neither the conninfo nor
  // any part of it is written anywhere.
  static std::unique_ptr<PostgresDatabase> Open(std::string conninfo, std::string* error);

  // Connections a thread keeps open for one database between queries.
  static constexpr std::size_t kIdlePerThread = 2;

  // Runs a declared statement, written with `?` placeholders, with the values as its
  // parameters, on one of this thread's connections.
  PostgresRows Run(std::string_view sql, const PostgresValues& values,
                   const QueryBudget& budget) const;

 private:
  explicit PostgresDatabase(std::string conninfo);

  std::string conninfo_;
  std::uint64_t id_;  // never reused: a pool is found by it
};

}  // namespace hx::host::database
