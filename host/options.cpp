#include "options.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace hx::host {
namespace {

template <class T>
bool ReadNumber(const std::string& text, T& value, T minimum) {
  std::uint64_t number = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (code != std::errc() || end != text.data() + text.size()) return false;
  if (number < minimum || number > std::numeric_limits<T>::max()) return false;
  value = static_cast<T>(number);
  return true;
}

}  // namespace

std::string Usage(const std::filesystem::path& defaultSite) {
  const Limits limits;
  const ServerOptions server;
  return "Usage: hxhost [options]\n"
         "Serves a site of page scripts and static files (by default the demo site).\n"
         "\n"
         "  --port N                  TCP port (default " +
         std::to_string(server.port) +
         "; 0 picks a free one and prints it)\n"
         "  --bind ADDRESS            numeric IPv4 or IPv6 address to listen on (default " +
         server.bindAddress +
         ")\n"
         "  --site DIR                the site: /name runs DIR/name.lua, / runs index.lua, other\n"
         "                            files are served as they are (default " +
         defaultSite.string() +
         ")\n"
         "  --libraries DIR           folder of libhxlist.so, libhxtree.so, libhxmont.so, "
         "directly\n"
         "                            or in ListView/, TreeView/, MonthView/ (default: this "
         "build's)\n"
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
         "  --user NAME               run as this account once the port is bound and the\n"
         "                            libraries are loaded (the site must be readable by it)\n"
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
         "  --connection-memory BYTES memory of one connection, request head included; at least\n"
         "                            what the four limits below need (default " +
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
         "  --help                    this text\n";
}

std::optional<HostOptions> ParseOptions(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& defaultSite,
                                        std::string& error) {
  HostOptions options;
  options.site = defaultSite;
  Limits& limits = options.server.limits;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--show-errors") {
      options.showErrors = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
      return std::nullopt;
    }
    const std::string& value = arguments[++i];
    bool ok = true;
    if (name == "--port") {
      ok = ReadNumber<std::uint16_t>(value, options.server.port, 0);
    } else if (name == "--bind") {
      options.server.bindAddress = value;
    } else if (name == "--site") {
      options.site = value;
    } else if (name == "--libraries") {
      options.libraries = value;
    } else if (name == "--date-format") {
      options.dateFormat = value;
    } else if (name == "--month-names") {
      options.monthNames = value;
    } else if (name == "--today") {
      options.today = value;
    } else if (name == "--drain-timeout") {
      ok = ReadNumber<unsigned>(value, options.drainTimeoutSeconds, 0);
    } else if (name == "--user") {
      options.user = value;
      ok = !value.empty();
    } else if (name == "--script-timeout") {
      ok = ReadNumber<unsigned>(value, options.scriptTimeoutSeconds, 1) &&
           options.scriptTimeoutSeconds <= 3600;
    } else if (name == "--script-memory") {
      ok = ReadNumber<unsigned>(value, options.scriptMemoryMb, 1) &&
           options.scriptMemoryMb <= 1u << 20;
    } else if (name == "--threads") {
      ok = ReadNumber<unsigned>(value, options.server.threads, 1) && options.server.threads <= 256;
    } else if (name == "--max-connections") {
      ok = ReadNumber<unsigned>(value, limits.maxConnections, 1);
    } else if (name == "--max-per-client") {
      ok = ReadNumber<unsigned>(value, limits.maxConnectionsPerClient, 0);
    } else if (name == "--idle-timeout") {
      ok = ReadNumber<unsigned>(value, limits.idleTimeoutSeconds, 1);
    } else if (name == "--head-timeout") {
      ok = ReadNumber<unsigned>(value, limits.headTimeoutSeconds, 0);
    } else if (name == "--connection-memory") {
      ok = ReadNumber<std::size_t>(value, limits.connectionMemory, 4096);
    } else if (name == "--max-target") {
      ok = ReadNumber<std::size_t>(value, limits.maxTarget, 1);
    } else if (name == "--max-query") {
      ok = ReadNumber<std::size_t>(value, limits.maxQuery, 0);
    } else if (name == "--max-headers") {
      ok = ReadNumber<std::size_t>(value, limits.maxHeaders, 1);
    } else if (name == "--max-header-bytes") {
      ok = ReadNumber<std::size_t>(value, limits.maxHeaderBytes, 1);
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value '" + value + "' for " + name;
      return std::nullopt;
    }
  }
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
