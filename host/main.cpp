// hxhost: serves a site of page scripts and static files; by default the demo site of the three
// controls.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "access_log.h"
#include "error_log.h"
#include "form_token.h"
#include "host_secret.h"
#include "http_server.h"
#include "metrics.h"
#include "operations.h"
#include "options.h"
#include "signals.h"
#include "site.h"
#include "startup.h"
#include "static_rules.h"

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

// What a failure that stops the host says. Creating a thread throws std::system_error, with
// EAGAIN or ENOMEM when its stack finds no room (a tight address-space limit).
std::string FailureText(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return "cannot allocate memory";
  const auto* system = dynamic_cast<const std::system_error*>(&failure);
  const int code = system ? system->code().value() : 0;
  if (code == EAGAIN || code == ENOMEM) {
    return std::string("cannot start a thread: cannot allocate (") + failure.what() + ")";
  }
  return failure.what();
}

// Says why the host stops: through the error log, or straight to standard error when the log
// itself did not start. Making the text may fail for lack of memory too.
void ReportFailure(const std::exception& failure, hx::host::ErrorLog* log) noexcept {
  using hx::host::Severity;
  try {
    const std::string text = FailureText(failure);
    if (log) {
      log->Write(Severity::Error, text);
    } else {
      const std::string line =
          hx::host::ErrorLog::Line(std::chrono::system_clock::now(), Severity::Error, text);
      std::fputs(line.c_str(), stderr);
    }
  } catch (...) {
    std::fputs("hxhost error: cannot allocate memory\n", stderr);
  }
}

// The host from the command line to its stop; throws what fails before its error log runs.
int Run(int argc, char** argv) {
  using namespace hx::host;
  // Before any thread starts: the threads inherit this mask, so the signals reach only the wait.
  const sigset_t hostSignals = BlockHostSignals();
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

  ErrorLog log;
  try {
    // Before anything else, and so before --user: the file may be readable by root alone.
    FormSecurity forms;
    if (!options->secretFile.empty()) forms.secret = ReadOrCreateSecretFile(options->secretFile);
    forms.cookieSecure = options->cookieSecure;
    HostLocales locales = ConfigureDates({.locales = options->locale,
                                          .format = options->dateFormat,
                                          .monthNames = options->monthNames,
                                          .today = options->today,
                                          .calendarWords = options->calendarWords});
    hx::Loader loader;
    for (const auto& line : LoadControlLibraries(loader, options->libraries)) {
      log.Write(line.rfind("note: ", 0) == 0 || line.find(": not found") != std::string::npos
                    ? Severity::Warning
                    : Severity::Info,
                line);
    }
    if (!std::filesystem::is_directory(options->site)) {
      log.Write(Severity::Warning, "site folder " + options->site.string() +
                                       " does not exist; images and the style sheet will be "
                                       "missing");
    }
    if (!MediaTypes::System().FromSystemFile()) {
      log.Write(Severity::Warning,
                "/etc/mime.types is missing (Debian package media-types); static files are "
                "served by a built-in table of the common web types only");
    }
    SiteOptions siteOptions;
    siteOptions.staticMaxAgeSeconds = options->staticMaxAgeSeconds;
    siteOptions.scriptLimits.time = std::chrono::seconds(options->scriptTimeoutSeconds);
    siteOptions.scriptLimits.memory = std::size_t{options->scriptMemoryMb} << 20;
    siteOptions.showErrors = options->showErrors;
    siteOptions.pageCacheBytes = options->pageCacheBytes;
    siteOptions.forms = forms;
    siteOptions.locales = locales;
    siteOptions.log = [&log](const std::string& line) { log.Write(Severity::Error, line); };
    // The pages' lines share one kind: a flood of them is summed up like the host's own.
    siteOptions.pageLines = [&log](Severity severity, const std::string& line) {
      log.Report(severity, "page lines past 1000 a second", line, 1000);
    };
    // Opened now, and kept open: before --user, so a folder only root may open still serves.
    if (!options->data.empty()) {
      siteOptions.dataFolder = std::make_shared<const DataFolder>(options->data);
    }
    if (!options->databases.empty()) {
      siteOptions.databases = std::make_shared<hx::database::Databases>(options->databases);
    }
    Site site(loader, options->site, siteOptions);

    Metrics metrics(HX_VERSION);
    std::unique_ptr<AccessLog> accessLog;
    if (!options->accessLog.empty())
      accessLog = std::make_unique<AccessLog>(options->accessLog, log);
    if (locales.PerRequest()) {
      metrics.SetLocales(locales.tags);
      if (accessLog) accessLog->WriteLocales(true);
    }
    Operations operations(site, {options->metricsPath, options->healthPath}, metrics,
                          accessLog.get());
    for (const auto& line : operations.Shadowed(options->site)) log.Write(Severity::Warning, line);
    options->server.errorLog = &log;
    options->server.observer = &operations;

    // Once the port is bound and the libraries are loaded, nothing further needs root: the
    // account changes before the first request is accepted. The access log is opened after,
    // with the rights its reopening on SIGHUP will have.
    const auto giveUpRoot = [&options, &log, &accessLog] {
      if (!options->user.empty()) {
        RunAs(options->user);
        if (::access(options->site.c_str(), R_OK | X_OK) != 0) {
          log.Write(Severity::Warning, "site folder " + options->site.string() +
                                           " is not readable as " + options->user +
                                           "; images and the style sheet will be missing");
        }
      }
      if (accessLog) accessLog->Open();
    };
    HttpServer server(
        options->server,
        [&operations](const HttpRequest& request) { return operations.Handle(request); },
        giveUpRoot);
    if (options->user.empty() && ::geteuid() == 0) {
      log.Write(Severity::Warning,
                "running as root; --user NAME runs as that account once the port is bound");
    }
    const std::string& address = options->server.bindAddress;
    const bool v6 = address.find(':') != std::string::npos;
    // With the access log on standard output, that carries nothing else.
    std::ostream& out = options->accessLog == "-" ? std::cerr : std::cout;
    out << "hxhost: serving http://" << (v6 ? "[" + address + "]" : address) << ':' << server.Port()
        << "/ with " << options->server.threads << " threads, site " << options->site.string()
        << std::endl;

    StopPlan plan;
    plan.drainDelaySeconds = options->drainDelaySeconds;
    plan.drainTimeoutSeconds = options->drainTimeoutSeconds;
    plan.reopenLogs = [&accessLog, &log] {
      if (accessLog) {
        accessLog->Reopen();
      } else {
        log.Write(Severity::Info, "SIGHUP: no access log to reopen");
      }
    };
    plan.enterLameDuck = [&operations] { operations.EnterLameDuck(); };
    ServeUntilStopped(hostSignals, server, plan, log);
    // A request thread still in its page after the drain would keep the server from stopping
    // (its destructor waits for its threads): the host ends without it, saying what held it.
    if (const auto held = server.PathsInHandler(); !held.empty()) {
      for (const auto& path : held) {
        log.Write(Severity::Error, "the request for " + path + " still holds its thread after " +
                                       std::to_string(options->drainTimeoutSeconds) +
                                       " s of drain; exiting without waiting for it");
      }
      if (accessLog) accessLog->Flush();
      log.Flush();
      std::_Exit(1);
    }
    // The server's threads are done with the observer once it is stopped; then the last lines.
  } catch (const std::exception& failure) {
    ReportFailure(failure, &log);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    // Before the error log runs: its own thread could not start, or an allocation failed.
    ReportFailure(failure, nullptr);
    return 1;
  }
}
