#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

#include "options.hpp"

namespace rorizar::devserver {

// Faults injected on demand so that the client's reliability can be tested against a service
// that is slow, failing or gone. Decisions come from one seeded generator: the same seed and the
// same sequence of requests give the same faults. While every switch is off a request takes no
// lock and draws nothing, so the sequence starts where a switch is first turned on.
class Faults {
 public:
  enum class Verdict { Serve, Fail, Drop };

  Faults(const FaultSettings& settings, std::uint64_t seed)
      : settings_(settings), random_(seed), active_(AnyOn(settings)) {}

  FaultSettings Settings() const;
  void Change(const FaultSettings& settings);

  // The delay to apply and what to do with one request.
  struct Decision {
    int latencyMs = 0;
    Verdict verdict = Verdict::Serve;
  };
  Decision Decide();

 private:
  static bool AnyOn(const FaultSettings& settings) {
    return settings.failRate > 0 || settings.dropRate > 0 || settings.latencyMs > 0;
  }

  mutable std::mutex mutex_;
  FaultSettings settings_;
  std::mt19937_64 random_;
  std::atomic<bool> active_;
};

// Closes a connection of this process without a reply: the peer sees the connection end, as when
// a service dies mid-request. The connection is found by its two port numbers, since the HTTP
// library does not hand its socket to request handlers. False when no such connection exists.
bool DropConnection(const std::string& remoteAddress, int remotePort, int localPort);

}  // namespace rorizar::devserver
