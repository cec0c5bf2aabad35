#pragma once

// The host program's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "http_server.h"

namespace hx::host {

struct HostOptions {
  ServerOptions server;
  std::filesystem::path site;
  // Folder holding libhxlist.so, libhxtree.so and libhxmont.so (directly or in ListView/,
  // TreeView/ and MonthView/); empty: the libraries of this build.
  std::filesystem::path libraries;
  std::string dateFormat = "M/d/yyyy";
  std::string monthNames = "english";
  std::string today;  // yyyy-mm-dd, empty: the clock
  // On SIGTERM or SIGINT, requests in flight get this long to be answered.
  unsigned drainTimeoutSeconds = 5;
  // The account to run as once the port is bound and the libraries are loaded; empty: stay.
  std::string user;
  // Page scripts: running time (seconds) and memory (MB) of one page; --show-errors puts a failed
  // script's message on its 500 page.
  unsigned scriptTimeoutSeconds = 2;
  unsigned scriptMemoryMb = 64;
  bool showErrors = false;
  bool help = false;
};

// Reads the arguments after the program name; on a mistake returns nothing and sets error.
std::optional<HostOptions> ParseOptions(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& defaultSite,
                                        std::string& error);

// The text of --help.
std::string Usage(const std::filesystem::path& defaultSite);

}  // namespace hx::host
