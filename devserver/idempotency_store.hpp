#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "database.hpp"

namespace rorizar::devserver {

struct StoredReply {
  int status = 200;
  std::string contentType;
  std::string body;
};

// Replies remembered under the client's Idempotency-Key, so that a POST repeated after a lost
// reply returns the first outcome instead of buying the water twice. Keys are scoped by who asks
// (the customer, or 0 before sign-in): one customer's key never reveals another's reply.
class IdempotencyStore {
 public:
  // How long a key is remembered.
  static constexpr std::int64_t kLifetimeMs = 24LL * 60 * 60 * 1000;

  enum class Claim { Fresh, Replay, OtherRequest, InProgress };
  // Whether a reply may be written to disk. A reply that carries a session token stays in memory
  // only: tokens exist on disk only as digests.
  enum class Keeping { OnDisk, InMemoryOnly };

  explicit IdempotencyStore(Database& db) : db_(db) {}

  // Fresh: the caller runs the request and must call Finish or Abandon. Replay: `reply` holds the
  // first reply. OtherRequest: the key was used with another method, path or body.
  Claim Begin(std::int64_t principal, const std::string& key, const Blob& fingerprint,
              StoredReply& reply);
  void Finish(std::int64_t principal, const std::string& key, const Blob& fingerprint,
              const StoredReply& reply, Keeping keeping);
  // The request ended without a reply worth repeating (a failure inside the service).
  void Abandon(std::int64_t principal, const std::string& key);

  // Writes the replay record with the statements of the caller's own transaction (the database
  // locked), so that a change and the record of its reply are committed together or not at all:
  // a server killed between two separate commits would run a retried purchase again.
  static void RecordWithin(Connection& sql, std::int64_t principal, const std::string& key,
                           const Blob& fingerprint, const StoredReply& reply);
  // Ends a claim whose reply was already recorded with RecordWithin.
  void Settle(std::int64_t principal, const std::string& key) { Abandon(principal, key); }

 private:
  using Slot = std::pair<std::int64_t, std::string>;
  struct Remembered {
    Blob fingerprint;
    StoredReply reply;
    std::int64_t createdMs = 0;
  };

  Database& db_;
  std::mutex mutex_;
  std::set<Slot> running_;
  std::map<Slot, Remembered> inMemory_;
};

}  // namespace rorizar::devserver
