#pragma once

// The host program's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "cookies.h"
#include "http_server.h"

namespace hx::host {

struct HostOptions {
  ServerOptions server;
  std::filesystem::path site;
  // Static files' Cache-Control: 0 is "no-cache" (revalidated by ETag), more "max-age=SECONDS".
  unsigned staticMaxAgeSeconds = 0;
  // Folder holding libhxlist.so, libhxtree.so and libhxmont.so (directly or in ListView/,
  // TreeView/ and MonthView/); empty: the program's default (see main.cpp).
  std::filesystem::path libraries;
  // The date setting: a CLDR locale such as de-DE (empty: English, month first) or a list of them,
  // "en-US,de-DE", of which each request gets the best match of its Accept-Language; a short-date
  // pattern and month names that take the place of each locale's (empty: the locale's, else
  // "M/d/yyyy" and "english"); and the month links' words (see ApplyCalendarWords).
  std::string locale;
  std::string dateFormat;
  std::string monthNames;
  std::string calendarWords;
  std::string today;  // yyyy-mm-dd, empty: the clock
  // On SIGTERM or SIGINT, requests in flight get this long to be answered.
  unsigned drainTimeoutSeconds = 5;
  // On SIGTERM, the host serves on this long with its health path answering 503 (so that a
  // balancer turns away) before the drain begins; 0: the drain begins at once.
  unsigned drainDelaySeconds = 5;
  // One line per answer in nginx's combined format; "-": standard output; empty: none.
  std::string accessLog;
  // Paths answered by the host itself, before the site; empty: none.
  std::string metricsPath;
  std::string healthPath;
  // The account to run as once the port is bound and the libraries are loaded; empty: stay.
  std::string user;
  // Page scripts: running time (seconds) and memory (MB) of one page; --show-errors puts a failed
  // script's message on its 500 page.
  unsigned scriptTimeoutSeconds = 2;
  unsigned scriptMemoryMb = 64;
  bool showErrors = false;
  // The bytes of page answers kept for Response.CacheFor; 0 keeps none.
  std::size_t pageCacheBytes = std::size_t{16} << 20;
  // The folder pages read through Server.Files (empty: none, and no Server.Files).
  std::filesystem::path data;
  // The databases pages run the site's statements on (Server.Database), by name.
  std::vector<hx::database::DatabaseOption> databases;
  // Forms: the file of the secret that keys the form tokens (empty: a random secret for this
  // process), and when the host marks cookies Secure.
  std::filesystem::path secretFile;
  CookieSecure cookieSecure = CookieSecure::Auto;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name (getopt_long's rules: "--port 80" or "--port=80",
// an unambiguous prefix of a name); on a mistake returns nothing and sets error to a message
// naming it.
std::optional<HostOptions> ParseOptions(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& defaultSite,
                                        std::string& error);

// The text of --help; an empty defaultLibraries reads "beside this program".
std::string Usage(const std::filesystem::path& defaultSite,
                  const std::filesystem::path& defaultLibraries = {});

}  // namespace hx::host
