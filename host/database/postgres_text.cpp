#include "postgres_text.h"

#include <libpq-fe.h>

#include <cctype>

namespace hx::database {

std::string RefusedConninfo(std::string_view conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(std::string(conninfo).c_str(), &error);
  if (!options) {
    // libpq's message quotes the text around the fault, which may be a secret.
    PQfreemem(error);
    return "the PostgreSQL conninfo does not parse";
  }
  std::string reason;
  for (const PQconninfoOption* option = options; option->keyword; ++option) {
    if (option->val && std::string_view(option->keyword) == "password") {
      reason =
          "a PostgreSQL conninfo may not hold a password: use libpq's passfile (mode 0600) or "
          "peer authentication over the Unix socket";
    }
  }
  PQconninfoFree(options);
  return reason;
}

namespace {

bool IdentifierByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether the quote at `at` opens an escape string (E'...'), where a backslash escapes a quote.
bool EscapeString(std::string_view sql, std::size_t at) {
  return at > 0 && (sql[at - 1] == 'E' || sql[at - 1] == 'e') &&
         (at == 1 || !IdentifierByte(sql[at - 2]));
}

// The end of the quoted text that opens at `at` with `quote` (doubled quotes stay inside).
std::size_t QuotedEnd(std::string_view sql, std::size_t at, char quote) {
  const bool backslashes = quote == '\'' && EscapeString(sql, at);
  for (std::size_t i = at + 1; i < sql.size(); ++i) {
    if (backslashes && sql[i] == '\\') {
      ++i;
      continue;
    }
    if (sql[i] != quote) continue;
    if (i + 1 < sql.size() && sql[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

// The tag of a dollar quote opening at `at` ("$$" or "$name$"), or empty when none opens there.
std::string_view DollarTag(std::string_view sql, std::size_t at) {
  std::size_t i = at + 1;
  if (i < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[i])))) return {};
  while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
  if (i < sql.size() && sql[i] == '$') return sql.substr(at, i + 1 - at);
  return {};
}

// The end of the part that starts at `at` and is copied as it is: a quoted text, an identifier,
// a comment or a dollar-quoted text; `at` itself when none starts there.
std::size_t VerbatimEnd(std::string_view sql, std::size_t at) {
  const char c = sql[at];
  if (c == '\'' || c == '"') return QuotedEnd(sql, at, c);
  if (sql.substr(at, 2) == "--") {
    const std::size_t end = sql.find('\n', at);
    return end == std::string_view::npos ? sql.size() : end;
  }
  if (sql.substr(at, 2) == "/*") {
    const std::size_t end = sql.find("*/", at + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  // A `$` inside a name (a$b) opens nothing.
  if (c == '$' && (at == 0 || !IdentifierByte(sql[at - 1]))) {
    const std::string_view tag = DollarTag(sql, at);
    if (tag.empty()) return at;
    const std::size_t end = sql.find(tag, at + tag.size());
    return end == std::string_view::npos ? sql.size() : end + tag.size();
  }
  return at;
}

}  // namespace

std::string NumberedPlaceholders(std::string_view sql, int* count) {
  std::string numbered;
  numbered.reserve(sql.size() + 8);
  int parameters = 0;
  for (std::size_t at = 0; at < sql.size();) {
    const std::size_t end = VerbatimEnd(sql, at);
    if (end > at) {
      numbered.append(sql.substr(at, end - at));
      at = end;
    } else if (sql[at] == '?') {
      numbered += '$';
      numbered += std::to_string(++parameters);
      ++at;
    } else {
      numbered += sql[at++];
    }
  }
  if (count) *count = parameters;
  return numbered;
}

}  // namespace hx::database
