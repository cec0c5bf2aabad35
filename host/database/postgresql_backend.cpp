// The PostgreSQL backend: each thread's Connection is a small pool of sessions (one libpq
// connection each), since a PostgreSQL connection reads one statement's rows at a time while a
// page may run a second statement before it has read all of the first's.

#include <array>
#include <charconv>
#include <mutex>

#include "backend.h"
#include "postgres_session.h"
#include "postgres_text.h"

namespace hx::database {

namespace {

using namespace std::chrono_literals;

// Sessions one thread may have reading rows at once.
constexpr std::size_t kSessionsPerThread = 4;
// Prepare and DataVersion have no deadline of their own: how long they may wait for the server.
constexpr auto kUntimedLimit = 5s;

PostgresParameter Parameter(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null:
      return {};
    case Value::Kind::Integer:
      return {std::to_string(value.integer)};
    case Value::Kind::Real: {
      // The shortest text that reads back as the same double.
      std::array<char, 32> text{};
      const auto end = std::to_chars(text.data(), text.data() + text.size(), value.real).ptr;
      return {std::string(text.data(), end)};
    }
    case Value::Kind::Text:
      return {value.text};
    case Value::Kind::Blob:
      return {value.text, true};
  }
  return {};
}

class PostgresConnection;

class PostgresStatement final : public Statement {
 public:
  PostgresStatement(PostgresConnection& owner, std::string sql, PostgresSession::Shape shape)
      : owner_(owner), sql_(std::move(sql)), shape_(std::move(shape)) {
    values_.resize(static_cast<std::size_t>(shape_.parameters));
  }
  ~PostgresStatement() override { Reset(); }

  int ParameterCount() const override { return shape_.parameters; }
  int ColumnCount() const override { return static_cast<int>(shape_.columns.size()); }
  std::string ColumnName(int column) const override {
    return shape_.columns.at(static_cast<std::size_t>(column));
  }
  void Reset() override;
  void Bind(int parameter, const Value& value) override {
    if (parameter < 1 || parameter > shape_.parameters)
      throw DatabaseError("PostgreSQL: no parameter " + std::to_string(parameter));
    values_[static_cast<std::size_t>(parameter - 1)] = Parameter(value);
  }
  Step Next(Clock::time_point deadline, const StopCheck& stop) override;
  Value Column(int column) const override {
    if (!running_) throw DatabaseError("PostgreSQL: no row");
    return running_->Column(column);
  }

 private:
  void Release();

  PostgresConnection& owner_;
  std::string sql_;
  PostgresSession::Shape shape_;
  std::vector<PostgresParameter> values_;
  PostgresSession* running_ = nullptr;  // the session reading this run's rows
  bool ended_ = false;                  // the run gave its last row or stopped
};

class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  // The site declares its statements with ? placeholders, as for every database; the sort, page
  // and boundary values added to them come numbered already ($n).
  std::unique_ptr<Statement> Prepare(const std::string& declared) override {
    const std::string sql = NumberedPlaceholders(declared);
    PostgresSession& session = Take();
    PostgresSession::Shape shape;
    bool prepared = false;
    try {
      prepared = session.Prepare(sql, Clock::now() + kUntimedLimit, {}, &shape);
    } catch (...) {
      Give(session);
      throw;
    }
    Give(session);
    if (!prepared) throw DatabaseError("PostgreSQL: the server did not answer in time");
    return std::make_unique<PostgresStatement>(*this, sql, std::move(shape));
  }

  void Cancel() override {
    std::lock_guard lock(guard_);
    for (auto& slot : slots_)
      if (slot.session && slot.lent) slot.session->Cancel();
  }

  // The server's current snapshot (the transactions whose writes a query sees: xmin, xmax and
  // those in progress) as a number that changes with it. Read-only transactions take no
  // transaction id, so while the snapshot stays the same no write has committed anywhere and a
  // count made under it holds; a write in progress at the last look shows in it too, and its
  // commit changes it. Nothing when the server does not answer in time.
  std::optional<std::uint64_t> DataVersion() override {
    PostgresSession& session = Take();
    std::optional<std::string> snapshot;
    try {
      const auto deadline = Clock::now() + kUntimedLimit;
      if (session.Start("SELECT pg_catalog.pg_current_snapshot()::text", {}, deadline, {}) &&
          session.Next(deadline, {}) == Step::Row) {
        snapshot = session.Column(0).text;
      }
      session.Abandon();
    } catch (const DatabaseError&) {
    }
    Give(session);
    if (!snapshot) return std::nullopt;
    if (*snapshot != lastSnapshot_) {
      lastSnapshot_ = std::move(*snapshot);
      ++version_;
    }
    return version_;
  }

  std::string Placeholder(int parameter) const override { return "$" + std::to_string(parameter); }

  // A session no statement is reading rows from, opened on its first use.
  PostgresSession& Take() {
    std::lock_guard lock(guard_);
    for (auto& slot : slots_) {
      if (slot.lent) continue;
      if (!slot.session) slot.session = std::make_unique<PostgresSession>(conninfo_);
      slot.lent = true;
      return *slot.session;
    }
    throw DatabaseError("PostgreSQL: more than " + std::to_string(kSessionsPerThread) +
                        " statements of one database read at once");
  }

  void Give(PostgresSession& session) {
    std::lock_guard lock(guard_);
    for (auto& slot : slots_)
      if (slot.session.get() == &session) slot.lent = false;
  }

 private:
  struct Slot {
    std::unique_ptr<PostgresSession> session;
    bool lent = false;
  };

  std::string conninfo_;
  std::string lastSnapshot_;
  std::uint64_t version_ = 0;
  std::mutex guard_;  // Cancel comes from other threads
  std::array<Slot, kSessionsPerThread> slots_;
};

void PostgresStatement::Reset() {
  if (running_) running_->Abandon();
  Release();
  ended_ = false;
  for (auto& value : values_) value = {};
}

Step PostgresStatement::Next(Clock::time_point deadline, const StopCheck& stop) {
  if (ended_) return Step::Done;
  try {
    if (!running_) {
      running_ = &owner_.Take();
      if (!running_->Start(sql_, values_, deadline, stop)) {
        Release();
        ended_ = true;
        return Step::Stopped;
      }
    }
    const Step step = running_->Next(deadline, stop);
    if (step != Step::Row) {
      Release();
      ended_ = true;
    }
    return step;
  } catch (...) {
    if (running_) running_->Abandon();
    Release();
    ended_ = true;
    throw;
  }
}

void PostgresStatement::Release() {
  if (running_) owner_.Give(*running_);
  running_ = nullptr;
}

class PostgresBackend final : public Backend {
 public:
  PostgresBackend(std::string name, std::string conninfo)
      : name_(std::move(name)), conninfo_(std::move(conninfo)) {}

  std::unique_ptr<Connection> Open() const override {
    return std::make_unique<PostgresConnection>(conninfo_);
  }
  std::string Describe() const override { return "PostgreSQL database " + name_; }

 private:
  std::string name_;
  std::string conninfo_;
};

}  // namespace

std::unique_ptr<Backend> OpenPostgresql(const DatabaseOption& option) {
  // The option's reader refuses these already; a backend made another way is held to it too.
  const std::string refused = RefusedConninfo(option.target);
  if (!refused.empty()) throw DatabaseError(refused);
  return std::make_unique<PostgresBackend>(option.name, option.target);
}

}  // namespace hx::database
