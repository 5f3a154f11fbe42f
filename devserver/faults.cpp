#include "faults.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <filesystem>

namespace rorizar::devserver {

namespace {

// The standard fixes mt19937_64's output but not its distributions' results; this does not
// depend on the library.
double UnitOf(std::uint64_t bits) {
  return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

struct Endpoint {
  std::string address;
  int port = -1;
};

Endpoint EndpointOf(const sockaddr_storage& storage) {
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    return {text, ntohs(in.sin_port)};
  }
  if (storage.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    return {text, ntohs(in6.sin6_port)};
  }
  return {};
}

}  // namespace

FaultSettings Faults::Settings() const {
  std::lock_guard guard(mutex_);
  return settings_;
}

void Faults::Change(const FaultSettings& settings) {
  std::lock_guard guard(mutex_);
  settings_ = settings;
  active_ = AnyOn(settings);
}

Faults::Decision Faults::Decide() {
  if (!active_.load()) return {};
  std::lock_guard guard(mutex_);
  Decision decision;
  decision.latencyMs = settings_.latencyMs;
  // Both draws are made on every request, so that changing one rate does not shift the other's
  // sequence.
  const double drop = UnitOf(random_());
  const double fail = UnitOf(random_());
  if (drop < settings_.dropRate) {
    decision.verdict = Verdict::Drop;
  } else if (fail < settings_.failRate) {
    decision.verdict = Verdict::Fail;
  }
  return decision;
}

bool DropConnection(const std::string& remoteAddress, int remotePort, int localPort) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const auto name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    const auto mine = EndpointOf(local);
    const auto theirs = EndpointOf(peer);
    if (mine.port != localPort || theirs.port != remotePort || theirs.address != remoteAddress) {
      continue;
    }
    // Shutting down rather than closing leaves the descriptor to its owner, the HTTP library,
    // which closes it when its write fails; closing it here could let the number be reused
    // under the library's feet.
    return shutdown(fd, SHUT_RDWR) == 0;
  }
  return false;
}

}  // namespace rorizar::devserver
