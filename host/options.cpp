#include "options.h"

#include <getopt.h>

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
  std::uint64_t number = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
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
  value = text;
  return {};
}

// Every option that takes a value. read stores it and returns empty text, or returns what the
// option wants instead.
struct ValueOption {
  const char* name;
  std::string (*read)(HostOptions& options, const std::string& value);
};

const ValueOption kValueOptions[] = {
    {"port",
     [](HostOptions& o, const std::string& v) { return Number(v, o.server.port, 0, 65535); }},
    {"bind", [](HostOptions& o, const std::string& v) { return Text(v, o.server.bindAddress); }},
    {"site", [](HostOptions& o, const std::string& v) { return Text(v, o.site); }},
    {"libraries", [](HostOptions& o, const std::string& v) { return Text(v, o.libraries); }},
    {"locale",
     [](HostOptions& o, const std::string& v) {
       if (v.empty()) return std::string("a locale such as de-DE");
       return Text(v, o.locale);
     }},
    {"date-format", [](HostOptions& o, const std::string& v) { return Text(v, o.dateFormat); }},
    {"month-names", [](HostOptions& o, const std::string& v) { return Text(v, o.monthNames); }},
    {"today", [](HostOptions& o, const std::string& v) { return Text(v, o.today); }},
    {"threads",
     [](HostOptions& o, const std::string& v) { return Number(v, o.server.threads, 1, 256); }},
    {"drain-timeout",
     [](HostOptions& o, const std::string& v) { return Number(v, o.drainTimeoutSeconds, 0); }},
    {"instance-name",
     [](HostOptions& o, const std::string& v) {
       if (!IsToken(v)) return std::string("letters, digits and !#$%&'*+-.^_`|~ only");
       return Text(v, o.server.instanceName);
     }},
    {"drain-delay",
     [](HostOptions& o, const std::string& v) { return Number(v, o.drainDelaySeconds, 0); }},
    {"access-log",
     [](HostOptions& o, const std::string& v) {
       if (v.empty()) return std::string("a file name or -");
       return Text(v, o.accessLog);
     }},
    {"metrics-path",
     [](HostOptions& o, const std::string& v) {
       const std::string problem = PathProblem(v);
       return problem.empty() ? Text(v, o.metricsPath) : problem;
     }},
    {"health-path",
     [](HostOptions& o, const std::string& v) {
       const std::string problem = PathProblem(v);
       return problem.empty() ? Text(v, o.healthPath) : problem;
     }},
    {"user",
     [](HostOptions& o, const std::string& v) {
       if (v.empty()) return std::string("an account name");
       return Text(v, o.user);
     }},
    {"max-connections",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.server.limits.maxConnections, 1);
     }},
    {"max-per-client",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.server.limits.maxConnectionsPerClient, 0);
     }},
    {"idle-timeout",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.server.limits.idleTimeoutSeconds, 1);
     }},
    {"head-timeout",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.server.limits.headTimeoutSeconds, 0);
     }},
    {"connection-memory",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.server.limits.connectionMemory, 4096);
     }},
    {"max-target",
     [](HostOptions& o, const std::string& v) { return Number(v, o.server.limits.maxTarget, 1); }},
    {"max-query",
     [](HostOptions& o, const std::string& v) { return Number(v, o.server.limits.maxQuery, 0); }},
    {"max-headers",
     [](HostOptions& o, const std::string& v) { return Number(v, o.server.limits.maxHeaders, 1); }},
    {"script-timeout",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.scriptTimeoutSeconds, 1, 3600);
     }},
    {"script-memory",
     [](HostOptions& o, const std::string& v) { return Number(v, o.scriptMemoryMb, 1, 1u << 20); }},
    {"max-header-bytes",
     [](HostOptions& o, const std::string& v) {
       return Number(v, o.server.limits.maxHeaderBytes, 1);
     }},
};

// getopt_long's answers for the options without a value; a value option answers
// kFirstValueOption plus its place in kValueOptions.
constexpr int kHelp = 'h';
constexpr int kVersion = 256;
constexpr int kShowErrors = 257;
constexpr int kFirstValueOption = 258;

const option* OptionById(const std::vector<option>& table, int id) {
  for (const auto& entry : table) {
    if (entry.name && entry.val == id) return &entry;
  }
  return nullptr;
}

// The message for an option getopt_long did not take: unknown, or a prefix of several.
std::string UnknownOption(const std::vector<option>& table, std::string_view argument) {
  if (argument.rfind("--", 0) != 0) return "unknown option " + std::string(argument);
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::string candidates;
  int count = 0;
  for (const auto& entry : table) {
    if (entry.name && std::string_view(entry.name).rfind(name, 0) == 0) {
      candidates += (count++ ? ", --" : "--") + std::string(entry.name);
    }
  }
  if (count > 1) return "ambiguous option --" + std::string(name) + " (" + candidates + ")";
  return "unknown option --" + std::string(name);
}

}  // namespace

std::string Usage(const std::filesystem::path& defaultSite,
                  const std::filesystem::path& defaultLibraries) {
  const Limits limits;
  const ServerOptions server;
  return "Usage: hxhost [options]\n"
         "Serves the Halvex Web Controls demo site.\n"
         "\n"
         "  --port N                  TCP port (default " +
         std::to_string(server.port) +
         "; 0 picks a free one and prints it)\n"
         "  --bind ADDRESS            numeric IPv4 or IPv6 address to listen on (default " +
         server.bindAddress +
         ")\n"
         "  --site DIR                folder of the page scripts and static files (default " +
         defaultSite.string() +
         ")\n"
         "  --libraries DIR           folder of libhxlist.so, libhxtree.so, libhxmont.so, "
         "directly\n"
         "                            or in ListView/, TreeView/, MonthView/ (default " +
         (defaultLibraries.empty() ? std::string("beside this program")
                                   : defaultLibraries.string()) +
         ")\n"
         "  --locale NAME             the calendar's date text, month and weekday names, today\n"
         "                            label and first day of the week from the CLDR data of a\n"
         "                            locale such as de-DE, en-US, fr-FR, ja-JP (default: "
         "English,\n"
         "                            M/d/yyyy); the options below take the place of its parts\n"
         "  --date-format PATTERN     the server's short date: M/d/yyyy (default), MM/dd/yyyy,\n"
         "                            d/M/yyyy, dd/MM/yyyy, dd.MM.yyyy, yyyy-MM-dd, ...\n"
         "  --month-names NAMES       english (default), german, or twelve names separated by "
         "commas\n"
         "  --today YYYY-MM-DD        a fixed today for the calendar (default: the clock)\n"
         "  --threads N               request threads (default " +
         std::to_string(server.threads) +
         ")\n"
         "  --drain-timeout SECONDS   on SIGTERM or SIGINT, time for the requests in flight "
         "(default " +
         std::to_string(HostOptions().drainTimeoutSeconds) +
         ")\n"
         "  --instance-name NAME      send NAME in every answer's X-Instance header, so the\n"
         "                            process that answered shows behind a balancer (letters,\n"
         "                            digits and !#$%&'*+-.^_`|~; default: no such header)\n"
         "  --drain-delay SECONDS     on SIGTERM, serve on this long with the health path\n"
         "                            answering 503 before the drain (default " +
         std::to_string(HostOptions().drainDelaySeconds) +
         "; 0 for none)\n"
         "  --user NAME               run as this account once the port is bound and the\n"
         "                            libraries are loaded (the site must be readable by it,\n"
         "                            the access log's folder writable)\n"
         "\n"
         "Operations (all off by default):\n"
         "  --access-log FILE         one line per answer, nginx's combined format and the\n"
         "                            duration in microseconds; - for standard output;\n"
         "                            SIGHUP reopens the file\n"
         "  --metrics-path PATH       answer PATH with the metrics, Prometheus text format\n"
         "  --health-path PATH        answer PATH with 200 ok, 503 once stopping\n"
         "\n"
         "Limits (a slow or misbehaving client never holds a thread):\n"
         "  --max-connections N       open connections in all; further ones wait in the listen\n"
         "                            queue (default " +
         std::to_string(limits.maxConnections) +
         ")\n"
         "  --max-per-client N        open connections per client address, further ones are\n"
         "                            closed at once; 0 for no cap\n"
         "                            (default " +
         std::to_string(limits.maxConnectionsPerClient) +
         "; behind a reverse proxy every client shares one address)\n"
         "  --idle-timeout SECONDS    close a connection idle this long (default " +
         std::to_string(limits.idleTimeoutSeconds) +
         ")\n"
         "  --head-timeout SECONDS    close a connection whose request head is not complete\n"
         "                            this long after it opened or after its previous answer;\n"
         "                            0 for no deadline (default " +
         std::to_string(limits.headTimeoutSeconds) +
         ")\n"
         "  --connection-memory BYTES memory of one connection, request head included (default " +
         std::to_string(limits.connectionMemory) +
         ")\n"
         "  --max-target BYTES        request path and query, else 414 (default " +
         std::to_string(limits.maxTarget) +
         ")\n"
         "  --max-query BYTES         query string, else 414 (default " +
         std::to_string(limits.maxQuery) +
         ")\n"
         "  --max-headers N           header fields, else 431 (default " +
         std::to_string(limits.maxHeaders) +
         ")\n"
         "  --max-header-bytes BYTES  header names and values together, else 431 (default " +
         std::to_string(limits.maxHeaderBytes) +
         ")\n"
         "\n"
         "Page scripts:\n"
         "  --script-timeout SECONDS  running time of one page (default " +
         std::to_string(HostOptions().scriptTimeoutSeconds) +
         ")\n"
         "  --script-memory MB        memory of one page, Lua's and what it makes through the\n"
         "                            controls (default " +
         std::to_string(HostOptions().scriptMemoryMb) +
         ")\n"
         "  --show-errors             show a failed script's page, line and message on its 500\n"
         "                            page (always in the log)\n"
         "\n"
         "  --help                    this text\n"
         "  --version                 the version of this program\n";
}

std::optional<HostOptions> ParseOptions(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& defaultSite,
                                        std::string& error) {
  HostOptions options;
  options.site = defaultSite;

  std::vector<option> table;
  for (std::size_t i = 0; i < std::size(kValueOptions); ++i) {
    table.push_back({kValueOptions[i].name, required_argument, nullptr,
                     kFirstValueOption + static_cast<int>(i)});
  }
  table.push_back({"help", no_argument, nullptr, kHelp});
  table.push_back({"version", no_argument, nullptr, kVersion});
  table.push_back({"show-errors", no_argument, nullptr, kShowErrors});
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt_long permutes the pointers, so it gets copies; the program name comes first.
  std::vector<std::string> texts{"hxhost"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  // 0 restarts the scan from scratch (glibc), so the parser may run more than once a process.
  optind = 0;
  opterr = 0;  // our own messages, through `error`
  // ':' first: a missing value answers ':' rather than '?'.
  int id = 0;
  while ((id = getopt_long(argc, argv.data(), ":h", table.data(), nullptr)) != -1) {
    if (id == kHelp) {
      options.help = true;
    } else if (id == kVersion) {
      options.version = true;
    } else if (id == kShowErrors) {
      options.showErrors = true;
    } else if (id == ':') {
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
        error = "unknown option -" + std::string(1, static_cast<char>(optopt));
      } else {
        error = UnknownOption(table, argv[optind - 1]);
      }
      return std::nullopt;
    } else {
      const ValueOption& entry = kValueOptions[id - kFirstValueOption];
      const std::string value = optarg;
      const std::string wanted = entry.read(options, value);
      if (!wanted.empty()) {
        error = "--" + std::string(entry.name) + " wants " + wanted + ", not '" + value + "'";
        return std::nullopt;
      }
    }
  }
  if (optind < argc) {
    error = "unexpected argument '" + std::string(argv[optind]) + "' (every option starts with --)";
    return std::nullopt;
  }
  if (!options.metricsPath.empty() && options.metricsPath == options.healthPath) {
    error = "--metrics-path and --health-path are both " + options.metricsPath;
    return std::nullopt;
  }
  const Limits& limits = options.server.limits;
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
