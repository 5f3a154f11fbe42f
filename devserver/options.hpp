#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rorizar::devserver {

struct FaultSettings {
  double failRate = 0;  // share of requests answered 500
  int latencyMs = 0;    // added before each request is handled
  double dropRate = 0;  // share of connections closed without a reply
};

struct ServerOptions {
  int port = 8080;  // 0 picks a free one
  std::string dbPath;
  bool reset = false;
  std::optional<int> fixedCode;
  int codeTtlSeconds = 300;
  int maxCodeAttempts = 5;
  int codesPerHour = 5;
  int codeGuessesPerHour = 10;
  int feedbackPerHour = 20;
  int feedbackMegabytes = 512;
  int orderStepMs = 4000;
  std::optional<int> refuseVolume;
  FaultSettings faults;
  std::uint64_t seed = 1;
  // What the Admin-Token header of every /admin/ request must hold; empty: one is made at start
  // and written to the log.
  std::string adminToken;
  // Request threads; 0: one per processor core, at least 8, since a request may wait on the
  // database lock rather than compute.
  int threads = 0;
  // The web build of the client, served under /app/; empty: no /app/.
  std::string webFolder;
  // The web build runs threads: its pages need cross-origin isolation.
  bool webThreads = false;
  // The address to listen on. Anything but loopback only when asked for by --listen.
  std::string listenAddress = "127.0.0.1";
  // Machines to seed a new database with, spread over the cities; none: each city's own count.
  std::optional<int> machines;
};

struct HelpRequested {
  std::string text;
};

struct OptionsError {
  std::string message;
};

using ParsedOptions = std::variant<ServerOptions, HelpRequested, OptionsError>;

ParsedOptions ParseOptions(const std::vector<std::string>& args);

std::string HelpText();

// A file in the system's temporary folder, kept between runs so that a developer's customers,
// cards and orders survive a restart.
std::string DefaultDatabasePath();

}  // namespace rorizar::devserver
