// --database NAME=KIND:TARGET. The kinds: sqlite:PATH (read-only), sqlite-rw:PATH (read and
// write), postgresql:CONNINFO (a libpq keyword list or a postgresql:// URI). A conninfo may not
// hold a password: a command line is readable by every account of the machine (ps), so the
// password belongs in libpq's passfile (mode 0600) or the account is known by peer
// authentication. No message here quotes a target.

#include <algorithm>
#include <cctype>

#include "backend.h"

namespace hx::database {
namespace {

bool IsNameByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsUri(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

bool NamesPassword(std::string_view keyword) {
  std::string lower(keyword);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "password";
}

// A URI's password: user:password@ before the host, or password=... among its parameters
// (libpq reads both).
bool UriHoldsPassword(std::string_view uri) {
  const std::string_view rest = uri.substr(uri.find("://") + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos) {
    return true;
  }
  const auto question = rest.find('?');
  if (question == std::string_view::npos) return false;
  for (std::string_view query = rest.substr(question + 1); !query.empty();) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (NamesPassword(pair.substr(0, pair.find('=')))) return true;
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return false;
}

// Reads a keyword list as libpq does (keyword = value, a value either bare or in single quotes
// with backslash escapes); "" and the reason when it is not one, or when it holds a password,
// also inside a value that is a conninfo of its own (dbname may be one).
std::string KeywordListProblem(std::string_view text);

std::string ValueProblem(std::string_view value) {
  if (IsUri(value)) return UriHoldsPassword(value) ? "holds a password" : "";
  if (value.find('=') != std::string_view::npos) return KeywordListProblem(value);
  return "";
}

std::string KeywordListProblem(std::string_view text) {
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  for (skipSpace(); at < text.size(); skipSpace()) {
    const std::size_t keyStart = at;
    while (at < text.size() && text[at] != '=' && !IsSpace(text[at])) ++at;
    const std::string_view keyword = text.substr(keyStart, at - keyStart);
    skipSpace();
    if (keyword.empty() || at >= text.size() || text[at] != '=') return "is no conninfo";
    ++at;
    skipSpace();
    std::string value;
    if (at < text.size() && text[at] == '\'') {
      for (++at;; ++at) {
        if (at >= text.size()) return "is no conninfo (a quote is not closed)";
        if (text[at] == '\'') break;
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
      }
      ++at;
    } else {
      for (; at < text.size() && !IsSpace(text[at]); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
      }
    }
    if (NamesPassword(keyword)) return "holds a password";
    if (std::string problem = ValueProblem(value); !problem.empty()) return problem;
  }
  return "";
}

std::string ConninfoProblem(std::string_view conninfo) {
  if (conninfo.empty()) return "is empty";
  if (IsUri(conninfo)) return UriHoldsPassword(conninfo) ? "holds a password" : "";
  return KeywordListProblem(conninfo);
}

}  // namespace

std::optional<DatabaseOption> ParseDatabaseOption(std::string_view text, std::string& error) {
  const auto equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  if (equals == std::string_view::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(), IsNameByte)) {
    error =
        "NAME=sqlite:PATH, NAME=sqlite-rw:PATH or NAME=postgresql:CONNINFO, NAME of letters, "
        "digits and _";
    return std::nullopt;
  }
  const std::string_view rest = text.substr(equals + 1);
  const auto colon = rest.find(':');
  const std::string_view kind = rest.substr(0, colon);
  const std::string_view target = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
  DatabaseOption option{.name = std::string(name), .target = std::string(target)};
  if (kind == "sqlite" || kind == "sqlite-rw") {
    option.kind = DatabaseOption::Kind::Sqlite;
    option.writable = kind == "sqlite-rw";
    if (target.empty()) {
      error = "a file after " + std::string(kind) + ": for database " + option.name;
      return std::nullopt;
    }
    return option;
  }
  if (kind == "postgresql") {
    option.kind = DatabaseOption::Kind::Postgresql;
    if (const std::string problem = ConninfoProblem(target); !problem.empty()) {
      error =
          "a conninfo without a password (libpq's passfile or peer authentication) for "
          "database " +
          option.name + "; its conninfo " + problem;
      return std::nullopt;
    }
    return option;
  }
  error = "sqlite:, sqlite-rw: or postgresql: after " + option.name + "=";
  return std::nullopt;
}

std::unique_ptr<Backend> OpenBackend(const DatabaseOption& option) {
  return option.kind == DatabaseOption::Kind::Sqlite ? OpenSqlite(option) : OpenPostgresql(option);
}

}  // namespace hx::database
