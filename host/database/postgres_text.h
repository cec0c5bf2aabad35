#pragma once

// The texts a PostgreSQL database is reached with: its conninfo, checked before anything
// connects, and the declared statements, whose `?` parameters become PostgreSQL's `$1`, `$2`...

#include <string>
#include <string_view>

namespace hx::database {

// Why a conninfo may not be used, or empty when it may. A password in it (`password=`, or one in
// a URI's user part) is refused: passwords belong in libpq's passfile (mode 0600) or are replaced
// by peer authentication over the Unix socket. The reason never quotes the conninfo, since a
// text that does not parse may still hold a secret.
std::string RefusedConninfo(std::string_view conninfo);

// A statement written with `?` placeholders (as declared for every database) with each `?`
// outside quotes, identifiers, comments and dollar-quoted texts numbered `$1`, `$2`, ...
// `count` receives the number of parameters.
std::string NumberedPlaceholders(std::string_view sql, int* count = nullptr);

}  // namespace hx::database
