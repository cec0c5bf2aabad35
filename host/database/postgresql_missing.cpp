// A host built without libpq: a postgresql: database is refused at start.

#include "backend.h"

namespace hx::database {

std::unique_ptr<Backend> OpenPostgresql(const DatabaseOption& option) {
  throw DatabaseError("database " + option.name +
                      " (PostgreSQL): this host was built without PostgreSQL");
}

}  // namespace hx::database
