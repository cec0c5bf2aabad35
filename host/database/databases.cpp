/*
 * Checks the declared SQL statements against the configured databases and runs them over
 * connections that each belong to one thread. Declare prepares the statements on a short-lived
 * connection and publishes those that pass as a new catalogue, from which Find hands out copies.
 * Open builds the SQL for a declaration and a shape, takes a statement from the thread's pool and
 * wraps it in a Cursor, whose destructor puts it back; Count goes through Open too and remembers
 * the result. The mutex guards only the catalogue and its source, while backends_ is not changed
 * after construction. Connections, pools and counts have no lock, so a Cursor must be used and
 * destroyed on the thread that opened it.
 */
#include "databases.h"

#include <algorithm>
#include <map>

namespace hx::database {

// A thread's connection to one database, its idle prepared statements (by their SQL) and the
// row counts it knows (by statement and values, with the data version they were counted at).
struct ThreadConnection {
  // Declared before the idle statements so that it is destroyed after them: members go in reverse
  // order, and a statement must not outlive its connection.
  std::unique_ptr<Connection> connection;
  std::vector<std::pair<std::string, std::unique_ptr<Statement>>> idle;
  struct Counted {
    std::uint64_t version = 0;
    std::int64_t rows = 0;
  };
  std::map<std::string, Counted> counts;
};

namespace {

// Idle statements a thread keeps per database; past this the oldest goes.
constexpr std::size_t kIdleStatements = 32;
// Row counts a thread keeps per database; past this all are counted again.
constexpr std::size_t kCountsKept = 256;

// Atomic because instances may be made on different threads. An id is not handed out twice, so a
// later instance cannot pick up connections left in a thread's map by an earlier one, as it could
// if the key were the instance's address.
std::atomic<std::uint64_t> gNextId{1};

// The thread's connections, by the Databases instance and the database's name. Held through a
// plain pointer, which stays readable after the thread's objects are destroyed: an instance that
// outlives them (a static one, at exit) then finds no connections instead of a destroyed map.
using ConnectionMap =
    std::map<std::pair<std::uint64_t, std::string>, std::shared_ptr<ThreadConnection>>;
thread_local ConnectionMap* tConnections = nullptr;

// Frees the map at thread exit and nulls the pointer, which is what ~Databases tests before it
// touches the map.
struct ConnectionsOwner {
  ~ConnectionsOwner() {
    delete tConnections;
    tConnections = nullptr;
  }
};

ConnectionMap& ThreadConnections() {
  // Constructed on the thread's first call here, which registers its destructor to run at thread
  // exit; without it the map would leak.
  static thread_local ConnectionsOwner owner;
  if (!tConnections) tConnections = new ConnectionMap;
  return *tConnections;
}

// Removes the statement from the pool instead of lending it, so two cursors open at once on the
// same SQL get a statement each. Both go back afterwards, so the pool can hold the same SQL twice.
std::unique_ptr<Statement> TakePrepared(ThreadConnection& connection, const std::string& sql) {
  auto& idle = connection.idle;
  const auto found =
      std::find_if(idle.begin(), idle.end(), [&](const auto& entry) { return entry.first == sql; });
  if (found == idle.end()) return connection.connection->Prepare(sql);
  auto statement = std::move(found->second);
  idle.erase(found);
  return statement;
}

// The statement's values as one text, a key of the row counts.
std::string CountKey(const std::string& sql, const std::vector<Value>& values) {
  std::string key = sql;
  for (const Value& value : values) {
    key += '\0';
    key += static_cast<char>(value.kind);
    // A text carries its length, so \"ab\" is written as 2:ab and a zero byte inside a text cannot
    // pass for the start of the next value.
    key += value.kind == Value::Kind::Integer ? std::to_string(value.integer)
           : value.kind == Value::Kind::Real  ? std::to_string(value.real)
                                             : std::to_string(value.text.size()) + ":" + value.text;
  }
  return key;
}

// The declaration's problem on its database: the SQL does not prepare, or a sort column or the
// key is not among its columns. Fills in its parameter count.
std::string Check(Connection& connection, StatementDeclaration& declaration) {
  std::unique_ptr<Statement> statement;
  try {
    statement = connection.Prepare(declaration.sql);
  } catch (const DatabaseError& error) {
    return error.what();
  }
  declaration.parameters = statement->ParameterCount();
  std::vector<std::string>& columns = declaration.columns;
  // Appends to the declaration's columns, so the caller passes a copy it may alter; the sort and
  // key checks below search this list.
  for (int i = 0; i < statement->ColumnCount(); ++i) columns.push_back(statement->ColumnName(i));
  const auto has = [&](const std::string& name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
  };
  for (const std::string& column : declaration.sort) {
    if (!has(column)) return "its sort column " + column + " is not one of its columns";
  }
  if (!declaration.key.empty() && !has(declaration.key)) {
    return "its key " + declaration.key + " is not one of its columns";
  }
  return "";
}

}  // namespace

// Shares ownership of the connection, so it stays open while the cursor lives even if the thread's
// map drops it. If a Bind throws, the destructor does not run and the half-bound statement is
// discarded, not pooled.
Cursor::Cursor(std::shared_ptr<ThreadConnection> connection, std::string sql,
               std::unique_ptr<Statement> statement, const std::vector<Value>& values)
    : connection_(std::move(connection)), sql_(std::move(sql)), statement_(std::move(statement)) {
  for (int i = 0; i < statement_->ColumnCount(); ++i) columns_.push_back(statement_->ColumnName(i));
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Parameters are numbered from 1 and values from 0: values[0] goes to parameter 1.
    statement_->Bind(static_cast<int>(i + 1), values[i]);
  }
}

Cursor::~Cursor() {
  statement_->Reset();
  auto& idle = connection_->idle;
  // Statements return at the back, so the front is the one unused for longest. With 32 idle, the
  // front is dropped and the count stays at 32.
  if (idle.size() >= kIdleStatements) idle.erase(idle.begin());
  idle.emplace_back(std::move(sql_), std::move(statement_));
}

Step Cursor::Next(Clock::time_point deadline, const StopCheck& stop) {
  if (done_) return Step::Done;
  const Step step = statement_->Next(deadline, stop);
  row_.clear();
  if (step == Step::Row) {
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
      row_.push_back(statement_->Column(i));
    }
  } else {
    // Set for Stopped as well as Done: a stop is reported once and later calls answer Done, so the
    // caller must act on the first Stopped.
    done_ = true;
  }
  return step;
}

Databases::Databases(const std::vector<DatabaseOption>& options) : id_(gNextId++) {
  for (const DatabaseOption& option : options) {
    if (Has(option.name)) throw DatabaseError("database " + option.name + " is given twice");
    backends_.emplace_back(option.name, OpenBackend(option));
  }
}

Databases::~Databases() {
  // This thread's connections go with the instance; other threads' go with their threads.
  if (tConnections) {
    // The first half of the key is the instance id. A cursor still open keeps its own connection
    // alive through its shared pointer.
    std::erase_if(*tConnections, [&](const auto& entry) { return entry.first.first == id_; });
  }
}

bool Databases::Has(std::string_view name) const {
  return std::any_of(backends_.begin(), backends_.end(),
                     [&](const auto& entry) { return entry.first == name; });
}

std::vector<std::string> Databases::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : backends_) names.push_back(entry.first);
  return names;
}

std::vector<std::string> Databases::Declare(std::shared_ptr<const void> source,
                                            const Catalogue& catalogue) {
  std::vector<std::string> problems;
  auto checked = std::make_shared<Catalogue>();
  for (const auto& [database, statements] : catalogue) {
    const auto backend = std::find_if(backends_.begin(), backends_.end(),
                                      [&](const auto& entry) { return entry.first == database; });
    if (backend == backends_.end()) {
      problems.push_back("_sql.lua declares statements of " + database +
                         ", a database this host was not given (--database)");
      continue;
    }
    std::unique_ptr<Connection> connection;
    try {
      connection = backend->second->Open();
    } catch (const DatabaseError& error) {
      problems.push_back(error.what());
      continue;
    }
    auto& kept = (*checked)[database];
    for (const auto& [name, declaration] : statements) {
      StatementDeclaration copy = declaration;
      if (std::string problem = Check(*connection, copy); !problem.empty()) {
        problems.push_back("_sql.lua: " + database + "." + name + ": " + problem);
        continue;
      }
      kept.emplace(name, std::move(copy));
    }
  }
  // Locked only for the swap, so Find does not wait while connections open and statements are
  // prepared above. The new catalogue replaces the old one whole, even when there are problems to
  // return.
  const std::lock_guard lock(mutex_);
  source_ = std::move(source);
  catalogue_ = std::move(checked);
  return problems;
}

bool Databases::DeclaredFrom(const void* source) const {
  const std::lock_guard lock(mutex_);
  // Comparing addresses is sound because source_ keeps the object alive, so its address cannot be
  // reused by another. Null never matches.
  return source_.get() == source && source;
}

std::optional<StatementDeclaration> Databases::Find(std::string_view database,
                                                    std::string_view statement) const {
  const std::lock_guard lock(mutex_);
  if (!catalogue_) return std::nullopt;
  const auto statements = catalogue_->find(database);
  if (statements == catalogue_->end()) return std::nullopt;
  const auto found = statements->second.find(statement);
  if (found == statements->second.end()) return std::nullopt;
  // Returned by value, so it stays valid after Declare swaps the catalogue.
  return found->second;
}

std::shared_ptr<ThreadConnection> Databases::ConnectionFor(std::string_view database) {
  const auto backend = std::find_if(backends_.begin(), backends_.end(),
                                    [&](const auto& entry) { return entry.first == database; });
  if (backend == backends_.end()) {
    throw DatabaseError("there is no database " + std::string(database));
  }
  // Creates an empty entry when there is none. If Open throws, the entry stays empty and the next
  // call tries again.
  auto& held = ThreadConnections()[{id_, backend->first}];
  if (!held) {
    auto made = std::make_shared<ThreadConnection>();
    made->connection = backend->second->Open();
    held = std::move(made);
  }
  return held;
}

std::unique_ptr<Cursor> Databases::Open(std::string_view database,
                                        const StatementDeclaration& declaration, const Shape& shape,
                                        const std::vector<Value>& values) {
  if (static_cast<int>(values.size()) != declaration.parameters) {
    throw DatabaseError("the statement takes " + std::to_string(declaration.parameters) +
                        " values, not " + std::to_string(values.size()));
  }
  auto connection = ConnectionFor(database);
  Connection& backend = *connection->connection;
  BuiltQuery query = BuildQuery(declaration, shape, declaration.parameters,
                                [&](int parameter) { return backend.Placeholder(parameter); });
  std::vector<Value> bound = values;
  // The shape's extra values follow the declared ones: with 2 parameters and 1 extra value, the
  // extra is bound to parameter 3.
  bound.insert(bound.end(), query.extraValues.begin(), query.extraValues.end());
  auto statement = TakePrepared(*connection, query.sql);
  return std::make_unique<Cursor>(connection, std::move(query.sql), std::move(statement), bound);
}

std::optional<std::int64_t> Databases::Count(std::string_view database,
                                             const StatementDeclaration& declaration,
                                             const std::vector<Value>& values,
                                             Clock::time_point deadline, const StopCheck& stop,
                                             bool& stopped) {
  stopped = false;
  if (!declaration.counted) return std::nullopt;
  auto connection = ConnectionFor(database);
  // Read before counting. If the version is 7 here and a write makes it 8 during the count, the
  // result is stored under 7, and the next call sees 8 and counts again. Read afterwards, an old
  // count could be stored as current.
  const std::optional<std::uint64_t> version = connection->connection->DataVersion();
  const std::string key = CountKey(declaration.sql, values);
  if (version) {
    const auto known = connection->counts.find(key);
    if (known != connection->counts.end() && known->second.version == *version) {
      return known->second.rows;
    }
  }
  Shape count;
  count.count = true;
  const auto cursor = Open(database, declaration, count, values);
  const Step step = cursor->Next(deadline, stop);
  if (step == Step::Stopped) {
    stopped = true;
    return std::nullopt;
  }
  // Only an integer in the first column of a first row is taken as a count; otherwise the result
  // is unknown and is not remembered.
  if (step != Step::Row || cursor->Row().empty() || cursor->Row()[0].kind != Value::Kind::Integer) {
    return std::nullopt;
  }
  const std::int64_t rows = cursor->Row()[0].integer;
  if (version) {
    // Entries for outdated versions are not removed one by one; at 256 the whole map is emptied,
    // leaving just the new count.
    if (connection->counts.size() >= kCountsKept) connection->counts.clear();
    connection->counts[key] = {*version, rows};
  }
  return rows;
}

}  // namespace hx::database
