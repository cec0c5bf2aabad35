/*
 * Turns the command line into a HostOptions and writes the --help text, both from the one table
 * kOptions. ParseOptions builds getopt_long's array from that table, and each id it gets back
 * leads through EntryFor to an entry, whose read function checks the text and stores it. Those
 * functions report by their return value: empty means taken, other text says what the option wants
 * and ends the parse. Rules that join several options are checked once the whole line is read.
 * getopt_long keeps its state in globals, so two threads must not parse at the same time.
 */
#include "options.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "operations.h"

namespace hx::host {
namespace {

// Stores a whole number within [minimum, maximum]; returns what it wants when the text is not one.
// Without a maximum, the type's own bounds the number.
template <class T>
std::string Number(const std::string& text, T& value, std::uint64_t minimum,
                   std::optional<std::uint64_t> maximum = std::nullopt) {
  // Parsing goes through the widest unsigned type, so a number too big for T is caught by the
  // comparison below instead of being cut short by the cast.
  std::uint64_t number = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars takes no leading space or sign and stops at the first character that is no digit.
  // Comparing end with the end of the text therefore refuses "80x" and "0x10", while "-1" and
  // numbers beyond 64 bits come back as an error code. A maximum passed by the caller must fit T,
  // because the cast does not check it.
  if (code == std::errc() && end == text.data() + text.size() && !text.empty() &&
      number >= minimum && number <= maximum.value_or(std::numeric_limits<T>::max())) {
    value = static_cast<T>(number);
    return {};
  }
  if (!maximum) return "a whole number of at least " + std::to_string(minimum);
  return "a whole number from " + std::to_string(minimum) + " to " + std::to_string(*maximum);
}

// Stores any text (a string or a path).
template <class T>
std::string Text(const std::string& text, T& value) {
  // Takes anything, the empty text too; an option that needs more checks the value before it calls
  // this.
  value = text;
  return {};
}

// Stores a list of numeric IPv4 or IPv6 addresses separated by commas.
std::string Addresses(const std::string& text, std::vector<std::string>& addresses) {
  // Starting empty makes a repeated option replace the earlier list instead of adding to it.
  addresses.clear();
  for (std::size_t start = 0; start <= text.size();) {
    // With no further comma, find gives npos, and the size of the text takes its place. That keeps
    // end + 1 from wrapping to 0, which would start the loop again.
    const auto end = std::min(text.find(',', start), text.size());
    const std::string address = text.substr(start, end - start);
    unsigned char binary[sizeof(in6_addr)];
    // inet_pton serves as a check here: its binary result is dropped and the text is what gets
    // stored. The buffer has the size of an IPv6 address, so the shorter IPv4 one fits as well.
    if (::inet_pton(AF_INET, address.c_str(), binary) != 1 &&
        ::inet_pton(AF_INET6, address.c_str(), binary) != 1) {
      return "numeric IPv4 or IPv6 addresses separated by commas";
    }
    addresses.push_back(address);
    start = end + 1;
  }
  return {};
}

// Sets a switch.
std::string Set(bool& value) {
  // A switch has no value to refuse, so this reports success each time.
  value = true;
  return {};
}

// What the help shows as the defaults: a fresh HostOptions's (its limits named for short), and
// the program's own folders.
struct HelpDefaults {
  // Both references point into the HostOptions of the caller, which must outlive this struct;
  // Usage keeps it as a local for the whole loop.
  const HostOptions& options;
  const Limits& limits;
  std::filesystem::path site;
  std::filesystem::path libraries;
};

// One option of the command line, and what --help says of it.
struct OptionEntry {
  // Written without the dashes. The entries below use designated initialisers, which C++ accepts
  // only in the order of declaration, so moving a field here means reordering the entries that set
  // it.
  const char* name = nullptr;
  // Printed before the option's line: a blank line, and the heading of the group it opens.
  const char* heading = nullptr;
  // What the help calls the option's value; null: a switch, which takes none.
  const char* argument = nullptr;
  // The option's lines in the help, "{}" standing for its default; the lines after the first
  // stand under the first.
  const char* help = nullptr;
  // The default the help shows; null: none, or one written in the help itself.
  std::string (*shownDefault)(const HelpDefaults& defaults) = nullptr;
  // Stores the value (a switch gets empty text) and returns empty text, or returns what the
  // option wants instead.
  std::string (*read)(HostOptions& options, const std::string& value) = nullptr;
  // The value may hold a secret (a conninfo): a message about it never quotes it.
  bool secret = false;
};

// In the order of the help.
const OptionEntry kOptions[] = {
    {.name = "port",
     .argument = "N",
     .help = "TCP port (default {}; 0 picks a free one and prints it)",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.options.server.port); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.port, 0, 65535); }},
    {.name = "bind",
     .argument = "ADDRESS",
     .help = "numeric IPv4 or IPv6 address to listen on (default {})",
     .shownDefault = [](const HelpDefaults& d) { return d.options.server.bindAddress; },
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.server.bindAddress); }},
    {.name = "site",
     .argument = "DIR",
     .help = "folder of the page scripts and static files (default {})",
     .shownDefault = [](const HelpDefaults& d) { return d.site.string(); },
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.site); }},
    {.name = "static-max-age",
     .argument = "SECONDS",
     .help = "how long a browser may keep a static file without asking\n"
             "again (default {}: it asks each time, and an unchanged file\n"
             "is answered 304 Not Modified)",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.options.staticMaxAgeSeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.staticMaxAgeSeconds, 0, 31536000); }},
    {.name = "libraries",
     .argument = "DIR",
     .help = "folder of libhxlist.so, libhxtree.so, libhxmont.so, directly\n"
             "or in ListView/, TreeView/, MonthView/ (default {})",
     .shownDefault =
         [](const HelpDefaults& d) {
           // An empty path stands for the program's own folder; printed as it is, it would leave
           // "(default )" in the help.
           return d.libraries.empty() ? std::string("beside this program") : d.libraries.string();
         },
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.libraries); }},
    {.name = "locale",
     .argument = "NAMES",
     .help = "the calendar's date text, title, month and weekday names,\n"
             "today label and first day of the week from the CLDR data of a\n"
             "locale such as de-DE, en-US, fr-FR, ja-JP (default: English,\n"
             "M/d/yyyy); the options below take the place of its parts.\n"
             "A list, en-US,de-DE,fr-FR, answers each request in the best\n"
             "match of its Accept-Language (the first when none matches),\n"
             "and a page may choose one with Server.Locale",
     .read =
         [](HostOptions& o, const std::string& v) {
           // Just the empty value is refused here. The name or list is stored as typed, so a
           // misspelt locale is not noticed at this point.
           if (v.empty()) return std::string("a locale such as de-DE");
           return Text(v, o.locale);
         }},
    {.name = "date-format",
     .argument = "PATTERN",
     .help = "the server's short date: M/d/yyyy (default), MM/dd/yyyy,\n"
             "d/M/yyyy, dd/MM/yyyy, dd.MM.yyyy, yyyy-MM-dd, ...",
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.dateFormat); }},
    {.name = "month-names",
     .argument = "NAMES",
     .help = "english (default), german, or twelve names separated by commas",
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.monthNames); }},
    {.name = "calendar-words",
     .argument = "WORDS",
     .help = "the month links' words in place of the locale's: PREVIOUS,NEXT\n"
             "or PREVIOUS,NEXT,TODAY (an empty word keeps the locale's); with\n"
             "a list, entries TAG:WORDS separated by \";\", as in\n"
             "'de-DE:Vorheriger Monat,N\xC3\xA4"
             "chster Monat;Previous,Next', an\n"
             "entry without a tag serving the locales no entry names",
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.calendarWords); }},
    {.name = "today",
     .argument = "YYYY-MM-DD",
     .help = "a fixed today for the calendar (default: the clock)",
     .read = [](HostOptions& o, const std::string& v) { return Text(v, o.today); }},
    {.name = "threads",
     .argument = "N",
     .help = "request threads (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.options.server.threads); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.threads, 1, 256); }},
    {.name = "drain-timeout",
     .argument = "SECONDS",
     .help = "on SIGTERM or SIGINT, time for the requests in flight (default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.options.drainTimeoutSeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.drainTimeoutSeconds, 0); }},
    {.name = "instance-name",
     .argument = "NAME",
     .help = "send NAME in every answer's X-Instance header, so the\n"
             "process that answered shows behind a balancer (letters,\n"
             "digits and !#$%&'*+-.^_`|~; default: no such header)",
     .read =
         [](HostOptions& o, const std::string& v) {
           // The name is sent as a header value, where a line end would begin another header.
           // Checking it here turns a bad name into an error message at the start.
           if (!IsToken(v)) return std::string("letters, digits and !#$%&'*+-.^_`|~ only");
           return Text(v, o.server.instanceName);
         }},
    {.name = "drain-delay",
     .argument = "SECONDS",
     .help = "on SIGTERM, serve on this long with the health path\n"
             "answering 503 before the drain (default {}; 0 for none)",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.options.drainDelaySeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.drainDelaySeconds, 0); }},
    {.name = "user",
     .argument = "NAME",
     .help = "run as this account once the port is bound and the\n"
             "libraries are loaded (the site must be readable by it,\n"
             "the access log's folder writable)",
     .read =
         [](HostOptions& o, const std::string& v) {
           // Whether the account exists is not looked up while parsing; a wrong name is stored
           // like a right one.
           if (v.empty()) return std::string("an account name");
           return Text(v, o.user);
         }},
    {.name = "access-log",
     .heading = "\nOperations (all off by default):\n",
     .argument = "FILE",
     .help = "one line per answer, nginx's combined format and the\n"
             "duration in microseconds; - for standard output;\n"
             "SIGHUP reopens the file",
     .read =
         [](HostOptions& o, const std::string& v) {
           // "-" is stored like a file name; telling standard output from a file is left to the
           // reader of accessLog.
           if (v.empty()) return std::string("a file name or -");
           return Text(v, o.accessLog);
         }},
    {.name = "metrics-path",
     .argument = "PATH",
     .help = "answer PATH with the metrics, Prometheus text format",
     .read =
         [](HostOptions& o, const std::string& v) {
           // PathProblem's text is test and message in one: empty means the path is good and gets
           // stored, anything else is handed on as what the option wants.
           const std::string problem = PathProblem(v);
           return problem.empty() ? Text(v, o.metricsPath) : problem;
         }},
    {.name = "health-path",
     .argument = "PATH",
     .help = "answer PATH with 200 ok, 503 once stopping",
     .read =
         [](HostOptions& o, const std::string& v) {
           // The same rule as for the metrics path. That the two differ cannot be checked here,
           // because the other option may come later on the line; ParseOptions does it at the end.
           const std::string problem = PathProblem(v);
           return problem.empty() ? Text(v, o.healthPath) : problem;
         }},
    {.name = "max-connections",
     .heading = "\nLimits (a slow or misbehaving client never holds a thread):\n",
     .argument = "N",
     .help = "open connections in all; further ones wait in the listen\n"
             "queue (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxConnections); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxConnections, 1); }},
    {.name = "max-per-client",
     .argument = "N",
     .help = "open connections per client address, further ones are\n"
             "closed at once; 0 for no cap\n"
             "(default {}; behind a reverse proxy every client shares one address)",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.limits.maxConnectionsPerClient); },
     .read =
         [](HostOptions& o, const std::string& v) {
           // 0 is let through because it means no cap, unlike --max-connections, whose minimum is
           // 1.
           return Number(v, o.server.limits.maxConnectionsPerClient, 0);
         }},
    {.name = "idle-timeout",
     .argument = "SECONDS",
     .help = "close a connection idle this long (default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.limits.idleTimeoutSeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.idleTimeoutSeconds, 1); }},
    {.name = "head-timeout",
     .argument = "SECONDS",
     .help = "close a connection whose request head is not complete\n"
             "this long after it opened or after its previous answer;\n"
             "0 for no deadline (default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.limits.headTimeoutSeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.headTimeoutSeconds, 0); }},
    {.name = "connection-memory",
     .argument = "BYTES",
     .help = "memory of one connection, request head included (default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.limits.connectionMemory); },
     .read =
         [](HostOptions& o, const std::string& v) {
           // 4096 is just a floor. How much a connection really needs depends on the limits for
           // target, query and headers, which may still follow on the line, so ParseOptions
           // compares them after the loop.
           return Number(v, o.server.limits.connectionMemory, 4096);
         }},
    {.name = "max-target",
     .argument = "BYTES",
     .help = "request path and query, else 414 (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxTarget); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxTarget, 1); }},
    {.name = "max-query",
     .argument = "BYTES",
     .help = "query string, else 414 (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxQuery); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxQuery, 0); }},
    {.name = "max-headers",
     .argument = "N",
     .help = "header fields, else 431 (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxHeaders); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxHeaders, 1); }},
    {.name = "max-header-bytes",
     .argument = "BYTES",
     .help = "header names and values together, else 431 (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxHeaderBytes); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxHeaderBytes, 1); }},
    {.name = "max-body",
     .argument = "BYTES",
     .help = "a POST's body, else 413 before it is read (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxBody); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxBody, 0); }},
    {.name = "max-form-fields",
     .argument = "N",
     .help = "fields of one form, files included, else 413 (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxFormFields); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxFormFields, 1); }},
    {.name = "max-form-files",
     .argument = "N",
     .help = "uploaded files of one form, else 413 (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.limits.maxFormFiles); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxFormFiles, 0); }},
    {.name = "body-timeout",
     .argument = "SECONDS",
     .help = "answer 408 and close when a body is not complete\n"
             "this long after its head; 0 for no deadline\n"
             "(default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.limits.bodyTimeoutSeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.bodyTimeoutSeconds, 0); }},
    {.name = "max-body-total",
     .argument = "BYTES",
     .help = "the bodies read and held at once, as their heads\n"
             "announce them; a body beyond gets 503 before it is read\n"
             "(default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.limits.maxBufferedBodies); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.server.limits.maxBufferedBodies, 0); }},
    {.name = "trusted-proxy",
     .heading = "\nBehind a front (a reverse proxy):\n",
     .argument = "ADDR,...",
     .help = "numeric addresses of the fronts whose word is\n"
             "believed: from them the client's address is the last\n"
             "of X-Forwarded-For (default: none)",
     .read = [](HostOptions& o,
                const std::string& v) { return Addresses(v, o.server.trustedProxies); }},
    {.name = "trusted-proxy-header",
     .argument = "NAME",
     .help = "the header a trusted front reports the scheme in,\n"
             "such as X-Forwarded-Proto; \"https\" there makes the\n"
             "request HTTPS: its cookies Secure, and https:// the origin\n"
             "its forms must come from. The front must set it, replacing\n"
             "the client's (default: none, every request is HTTP)",
     .read =
         [](HostOptions& o, const std::string& v) {
           // The header is useless without a proxy to believe it from, but --trusted-proxy may
           // come later on the line, so that pairing is left to the end of ParseOptions.
           if (!IsToken(v)) return std::string("a header name");
           return Text(v, o.server.trustedProxyHeader);
         }},
    {.name = "script-timeout",
     .heading = "\nPage scripts:\n",
     .argument = "SECONDS",
     .help = "running time of one page (default {})",
     .shownDefault =
         [](const HelpDefaults& d) { return std::to_string(d.options.scriptTimeoutSeconds); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.scriptTimeoutSeconds, 1, 3600); }},
    {.name = "script-memory",
     .argument = "MB",
     .help = "memory of one page, Lua's and what it makes through the\n"
             "controls (default {})",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.options.scriptMemoryMb); },
     .read = [](HostOptions& o,
                const std::string& v) { return Number(v, o.scriptMemoryMb, 1, 1u << 20); }},
    {.name = "show-errors",
     .help = "show a failed script's page, line and message on its 500\n"
             "page (always in the log)",
     .read = [](HostOptions& o, const std::string&) { return Set(o.showErrors); }},
    {.name = "page-cache-bytes",
     .argument = "BYTES",
     .help = "room for the page answers kept for Response.CacheFor;\n"
             "the least recently used goes first (default {}; 0 keeps none)",
     .shownDefault = [](const HelpDefaults& d) { return std::to_string(d.options.pageCacheBytes); },
     .read =
         [](HostOptions& o, const std::string& v) {
           // The upper bound is 68719476736 bytes, or 64 GiB. The 1 has to be a 64-bit type, since
           // shifting a 32-bit int by 36 is undefined.
           return Number(v, o.pageCacheBytes, 0, std::uint64_t{1} << 36);
         }},
    {.name = "data",
     .argument = "DIR",
     .help = "let pages list the folders and read the files under DIR\n"
             "through Server.Files; links are shown, never followed, and\n"
             "nothing outside DIR is reached (default: no Server.Files)",
     .read =
         [](HostOptions& o, const std::string& v) {
           // The folder is not opened or looked for here, so a missing one passes the parse.
           if (v.empty()) return std::string("a folder");
           return Text(v, o.data);
         }},
    {.name = "database",
     .argument = "NAME=KIND:TARGET",
     .help = "a database the pages run the site's statements on\n"
             "(Server.Database(NAME), statements in the site's _sql.lua);\n"
             "sqlite:FILE opens the file read-only, sqlite-rw:FILE for\n"
             "reading and writing, postgresql:CONNINFO connects through\n"
             "libpq (a conninfo holding a password is refused: use libpq's\n"
             "passfile or peer authentication); repeatable (default: none)",
     .read =
         [](HostOptions& o, const std::string& v) {
           // The parser's own error text becomes the reason, so it is read after the word "wants"
           // in the final message.
           std::string error;
           auto database = hx::database::ParseDatabaseOption(v, error);
           if (!database) return error;
           // The option may be repeated and each use adds a database, so names have to stay
           // distinct for a page to pick one. A second definition of "main" gives "--database
           // wants one definition of main".
           for (const auto& known : o.databases) {
             if (known.name == database->name) return "one definition of " + known.name;
           }
           o.databases.push_back(std::move(*database));
           // Spelled out rather than {}, because the lambda's return type is deduced and has to be
           // std::string on each path.
           return std::string();
         },
     .secret = true},
    {.name = "secret-file",
     .heading = "\nForms and cookies:\n",
     .argument = "FILE",
     .help = "the secret that keys the form tokens (a POST without its\n"
             "page's gets 403): 64 hexadecimal digits, mode 0600, read\n"
             "before --user takes effect; created with a\n"
             "fresh secret when absent. Hosts behind one front share one\n"
             "file (default: a random secret of this process, so a token\n"
             "holds only on the process that made it)",
     .read =
         [](HostOptions& o, const std::string& v) {
           // Only the name is taken here; reading or creating the file is no part of the parse.
           if (v.empty()) return std::string("a file name");
           return Text(v, o.secretFile);
         }},
    {.name = "cookie-secure",
     .argument = "WHEN",
     .help = "mark cookies Secure: auto, when the request came over HTTPS\n"
             "(default); always, for a front that cannot say so",
     .read =
         [](HostOptions& o, const std::string& v) {
           // The words are compared exactly, so "Auto" is refused. The option's setting changes
           // only for a word that is known.
           if (v == "auto") {
             o.cookieSecure = CookieSecure::Auto;
           } else if (v == "always") {
             o.cookieSecure = CookieSecure::Always;
           } else {
             return std::string("auto or always");
           }
           return std::string();
         }},
    {.name = "help",
     .heading = "\n",
     .help = "this text",
     .read = [](HostOptions& o, const std::string&) { return Set(o.help); }},
    {.name = "version",
     .help = "the version of this program",
     .read = [](HostOptions& o, const std::string&) { return Set(o.version); }},
};

// getopt_long answers an option with kFirstOption plus its place in kOptions, and -h with 'h'.
constexpr int kFirstOption = 256;

// Expects 'h' or an id that ParseOptions put into the table; the place in kOptions is the id less
// 256, so 258 is kOptions[2], "site". Any other id would index outside the array, which is why
// ParseOptions deals with ':' and '?' before it calls this.
const OptionEntry& EntryFor(int id) {
  if (id == 'h') {
    // -h has no place in the table, so the entry is found by name and may be moved within the help
    // without a change here.
    for (const OptionEntry& entry : kOptions) {
      if (std::string_view(entry.name) == "help") return entry;
    }
  }
  return kOptions[id - kFirstOption];
}

// Finds the long option an id from getopt_long stands for, or null when it belongs to none, as
// with a short option's letter. The test of the name skips the closing entry of zeros. The result
// points into the table and holds while the table is unchanged.
const option* OptionById(const std::vector<option>& table, int id) {
  for (const auto& entry : table) {
    if (entry.name && entry.val == id) return &entry;
  }
  return nullptr;
}

// The option's lines of the help: its name and its value's, then its text in a column of its
// own with the default written in.
std::string HelpLines(const OptionEntry& entry, const HelpDefaults& defaults) {
  constexpr std::size_t kTextColumn = 28;
  std::string text = entry.help;
  // An entry with a shownDefault must have "{}" in its help: without it find gives npos and
  // replace throws. Just the first "{}" is filled in.
  if (entry.shownDefault) text.replace(text.find("{}"), 2, entry.shownDefault(defaults));
  std::string lines = "  --" + std::string(entry.name);
  if (entry.argument) lines += " " + std::string(entry.argument);
  // Pads the option up to the text column. "  --port N" has 10 characters and gets 18 spaces; "
  // --trusted-proxy-header NAME" has 29, already past the column, and gets a single space so the
  // text does not run into it.
  lines.append(lines.size() < kTextColumn ? kTextColumn - lines.size() : 1, ' ');
  for (std::size_t start = 0;;) {
    const auto end = text.find('\n', start);
    // For the last line end is npos, and end - start is then far larger than what is left; substr
    // cuts it to the rest of the text.
    lines += text.substr(start, end - start) + "\n";
    if (end == std::string::npos) break;
    // The indent is added after the break test, so the last line is not followed by a row of
    // spaces.
    lines.append(kTextColumn, ' ');
    start = end + 1;
  }
  return lines;
}

// The message for an option getopt_long did not take: unknown, or a prefix of several.
std::string UnknownOption(const std::vector<option>& table, std::string_view argument) {
  // Without the two dashes there is no long name to compare, so the argument is quoted as it was
  // typed.
  if (argument.rfind("--", 0) != 0) return "unknown option " + std::string(argument);
  // Cuts off the dashes and any value: in "--ma=5" the '=' is at 4, so two characters from
  // position 2 give "ma". Without '=' the count is huge and substr stops at the end.
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::string candidates;
  int count = 0;
  for (const auto& entry : table) {
    // rfind with position 0 tests just the start of the name, which makes this the prefix match
    // getopt_long uses for shortened options.
    if (entry.name && std::string_view(entry.name).rfind(name, 0) == 0) {
      candidates += (count++ ? ", --" : "--") + std::string(entry.name);
    }
  }
  // "--max-form" yields "ambiguous option --max-form (--max-form-fields, --max-form-files)". A
  // prefix of one option alone is accepted by getopt_long and is not reported as unknown.
  if (count > 1) return "ambiguous option --" + std::string(name) + " (" + candidates + ")";
  return "unknown option --" + std::string(name);
}

}  // namespace

std::string Usage(const std::filesystem::path& defaultSite,
                  const std::filesystem::path& defaultLibraries) {
  // The help takes its numbers from a default-constructed HostOptions, so changing a default in
  // that type changes the help too. The two folders are known to the caller alone and come in as
  // parameters.
  const HostOptions options;
  const HelpDefaults defaults{options, options.server.limits, defaultSite, defaultLibraries};
  std::string usage =
      "Usage: hxhost [options]\n"
      "Serves the Halvex Web Controls demo site.\n"
      "\n";
  // The order of the table is the order of the help, so a heading belongs on the first entry of
  // its group and must move along if another entry is put in front.
  for (const OptionEntry& entry : kOptions) {
    if (entry.heading) usage += entry.heading;
    usage += HelpLines(entry, defaults);
  }
  return usage;
}

// Takes the arguments without the program name. On failure it returns nullopt with the reason in
// error; on success error is left untouched. --help and --version just set their flags: the scan
// goes on, and a bad option beside them still fails the parse, so acting on the flags is up to the
// caller.
std::optional<HostOptions> ParseOptions(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& defaultSite,
                                        std::string& error) {
  HostOptions options;
  options.site = defaultSite;

  std::vector<option> table;
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    // The null flag makes getopt_long return the last field, which is the entry's place in
    // kOptions plus 256. Starting there keeps the ids clear of every single-character code, such
    // as 'h', ':' and '?'.
    table.push_back({kOptions[i].name, kOptions[i].argument ? required_argument : no_argument,
                     nullptr, kFirstOption + static_cast<int>(i)});
  }
  // getopt_long takes no length; it stops at this entry of zeros.
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt_long permutes the pointers, so it gets copies; the program name comes first.
  std::vector<std::string> texts{"hxhost"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of texts, so texts has to be complete by now: adding to it
  // later could move the strings and leave argv dangling.
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // Counted from texts, so the closing null pointer in argv is not part of it.
  const int argc = static_cast<int>(texts.size());

  // 0 restarts the scan from scratch (glibc), so the parser may run more than once a process.
  optind = 0;
  opterr = 0;  // our own messages, through `error`
  // ':' first: a missing value answers ':' rather than '?'.
  int id = 0;
  // The scan moves arguments that are no options to the end, unless the environment sets
  // POSIXLY_CORRECT, and -1 marks the end of the options. What is left from optind on is handled
  // after the loop.
  while ((id = getopt_long(argc, argv.data(), ":h", table.data(), nullptr)) != -1) {
    if (id == ':') {
      // For a long option optopt holds its id, so its full name can be shown even if the user
      // typed a shortened one. Otherwise the argument just scanned, at optind - 1, is quoted.
      const option* known = OptionById(table, optopt);
      error = (known ? "--" + std::string(known->name) : std::string(argv[optind - 1])) +
              " needs a value";
      return std::nullopt;
    } else if (id == '?') {
      // A value given to an option that takes none leaves that option in optopt.
      const option* known = optopt ? OptionById(table, optopt) : nullptr;
      if (known) {
        error = "--" + std::string(known->name) + " takes no value";
      } else if (optopt) {
        // Here optopt is the letter of an unknown short option. Ids in the table start at 256, so
        // the lookup above cannot take a letter for a long option: "-x" gives "unknown option -x".
        error = "unknown option -" + std::string(1, static_cast<char>(optopt));
      } else {
        // getopt_long leaves optopt at 0 for a long name that is unknown or ambiguous, so the name
        // has to be taken from the argument itself.
        error = UnknownOption(table, argv[optind - 1]);
      }
      return std::nullopt;
    } else {
      const OptionEntry& entry = EntryFor(id);
      // optarg is null for a switch, and a std::string must not be built from null; the entry
      // tells which case it is.
      const std::string value = entry.argument ? optarg : "";
      // The value goes straight into options, in the order of the line, so for most options the
      // last use wins: "--port 80 --port 81" leaves 81. --database adds to its list instead.
      const std::string wanted = entry.read(options, value);
      if (!wanted.empty()) {
        // "--threads 0" gives "--threads wants a whole number from 1 to 256, not '0'". The name
        // comes from the entry, so a shortened option is reported in full.
        error = "--" + std::string(entry.name) + " wants " + wanted;
        if (!entry.secret) error += ", not '" + value + "'";
        return std::nullopt;
      }
    }
  }
  // The first leftover is reported. Because the options were scanned first, a bad option is named
  // before a stray argument, even if it stands later on the line.
  if (optind < argc) {
    error = "unexpected argument '" + std::string(argv[optind]) + "' (every option starts with --)";
    return std::nullopt;
  }
  // Two empty paths are fine, as both are then off. With equal ones Operations::Handle would
  // answer the health check first and the metrics could not be reached.
  if (!options.metricsPath.empty() && options.metricsPath == options.healthPath) {
    error = "--metrics-path and --health-path are both " + options.metricsPath;
    return std::nullopt;
  }
  // The check waits for the end of the line so that the two options may come in either order.
  // Proxies without a header are allowed.
  if (!options.server.trustedProxyHeader.empty() && options.server.trustedProxies.empty()) {
    error = "--trusted-proxy-header is believed only from --trusted-proxy addresses; name them";
    return std::nullopt;
  }
  const Limits& limits = options.server.limits;
  // The limits are compared as they ended up, defaults included. Raising --max-target or
  // --max-header-bytes alone can therefore fail here until --connection-memory is raised as well,
  // and the message names the amount needed.
  if (limits.connectionMemory < RequiredConnectionMemory(limits)) {
    error = "--connection-memory " + std::to_string(limits.connectionMemory) +
            " cannot hold a request within --max-target, --max-query, --max-headers and "
            "--max-header-bytes; they need at least " +
            std::to_string(RequiredConnectionMemory(limits));
    return std::nullopt;
  }
  return options;
}

}  // namespace hx::host
