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
  int orderStepMs = 4000;
  std::optional<int> refuseVolume;
  FaultSettings faults;
  std::uint64_t seed = 1;
  // What the Admin-Token header of every /admin/ request must hold; empty: one is made at start
  // and written to the log.
  std::string adminToken;
  int threads = 16;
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
