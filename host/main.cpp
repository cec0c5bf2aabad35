// hxhost: serves a site of page scripts and static files; by default the demo site of the three
// controls.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "http_server.h"
#include "options.h"
#include "site.h"
#include "startup.h"

namespace {

// The first of the folders (relative to this program's own folder) that exists; else the first.
// HX_INSTALLED_* are where an install puts the site and the libraries, HX_BUILT_* where this
// build tree does, so the same program works from either without an absolute path built in.
std::filesystem::path BesideProgram(std::initializer_list<const char*> relativeFolders) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto base = error ? std::filesystem::current_path(error) : program.parent_path();
  for (const char* relative : relativeFolders) {
    const auto folder = (base / relative).lexically_normal();
    if (std::filesystem::is_directory(folder, error)) return folder;
  }
  return (base / *relativeFolders.begin()).lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hx::host;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto defaultSite = BesideProgram({HX_INSTALLED_SITE, HX_BUILT_SITE});
  const auto defaultLibraries = BesideProgram({HX_INSTALLED_LIBRARIES, HX_BUILT_LIBRARIES});
  std::string error;
  auto options = ParseOptions(arguments, defaultSite, error);
  if (!options) {
    std::cerr << "hxhost: " << error << " (see hxhost --help)\n";
    return 2;
  }
  if (options->help) {
    std::cout << Usage(defaultSite, defaultLibraries);
    return 0;
  }
  if (options->version) {
    std::cout << "hxhost " HX_VERSION "\n";
    return 0;
  }
  if (options->libraries.empty()) options->libraries = defaultLibraries;

  // The request threads inherit this mask, so the signals reach only the wait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    ConfigureDates(options->locale, options->dateFormat, options->monthNames, options->today);
    hx::Loader loader;
    for (const auto& line : LoadControlLibraries(loader, options->libraries)) {
      std::cerr << "hxhost: " << line << '\n';
    }
    if (!std::filesystem::is_directory(options->site)) {
      std::cerr << "hxhost: site folder " << options->site << " does not exist; images and the "
                << "style sheet will be missing\n";
    }
    SiteOptions siteOptions;
    siteOptions.scriptLimits.time = std::chrono::seconds(options->scriptTimeoutSeconds);
    siteOptions.scriptLimits.memory = std::size_t{options->scriptMemoryMb} << 20;
    siteOptions.showErrors = options->showErrors;
    Site site(loader, options->site, siteOptions);
    // Once the port is bound and the libraries are loaded, nothing further needs root: the
    // account changes before the first request is accepted.
    const auto giveUpRoot = [&options] {
      if (options->user.empty()) return;
      RunAs(options->user);
      if (::access(options->site.c_str(), R_OK | X_OK) != 0) {
        std::cerr << "hxhost: site folder " << options->site << " is not readable as "
                  << options->user << "; images and the style sheet will be missing\n";
      }
    };
    HttpServer server(
        options->server, [&site](const HttpRequest& request) { return site.Handle(request); },
        giveUpRoot);
    if (options->user.empty() && ::geteuid() == 0) {
      std::cerr << "hxhost: warning: running as root; --user NAME runs as that account once "
                << "the port is bound\n";
    }
    const std::string& address = options->server.bindAddress;
    const bool v6 = address.find(':') != std::string::npos;
    std::cout << "hxhost: serving http://" << (v6 ? "[" + address + "]" : address) << ':'
              << server.Port() << "/ with " << options->server.threads << " threads, site "
              << options->site.string() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "hxhost: stopping" << std::endl;
    if (!server.Drain(std::chrono::seconds(options->drainTimeoutSeconds))) {
      std::cerr << "hxhost: closing the connections still open after "
                << options->drainTimeoutSeconds << " s\n";
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "hxhost: cannot allocate memory\n";
    return 1;
  } catch (const std::system_error& failure) {
    const int code = failure.code().value();
    std::cerr << "hxhost: " << failure.what()
              << (code == EAGAIN || code == ENOMEM ? " (cannot allocate)" : "") << '\n';
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << "hxhost: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
