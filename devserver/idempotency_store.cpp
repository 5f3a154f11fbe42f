/*
 * Lets one request at a time run under a principal and key, and hands later ones the reply that
 * the first one left. Begin looks among the running slots, then the replies in memory, then the
 * table, and claims the slot when none of them has it. Finish or Abandon ends the claim. mutex_
 * guards the set and the map and is taken before the database lock, so calling Begin or Finish
 * with the database already locked can deadlock.
 */
#include "idempotency_store.hpp"

namespace rorizar::devserver {

IdempotencyStore::Claim IdempotencyStore::Begin(std::int64_t principal, const std::string& key,
                                                const Blob& fingerprint, StoredReply& reply) {
  const Slot slot{principal, key};
  const auto now = NowMs();
  std::lock_guard guard(mutex_);
  // Tested before the fingerprint, so a different body under a running key also gets InProgress.
  if (running_.count(slot)) return Claim::InProgress;

  std::optional<Remembered> found;
  if (auto memory = inMemory_.find(slot); memory != inMemory_.end()) {
    if (now - memory->second.createdMs <= kLifetimeMs) {
      found = memory->second;
    } else {
      inMemory_.erase(memory);
    }
  }
  if (!found) {
    auto lock = db_.Lock();
    auto& sql = db_.Sql();
    // Purging first means that a row found below is still in its lifetime. A record exactly
    // kLifetimeMs old survives here, as it does in memory.
    sql.Prepare("DELETE FROM idempotency WHERE created_ms < ?").Bind(1, now - kLifetimeMs).Run();
    auto query = sql.Prepare(
        "SELECT fingerprint, status, content_type, body, created_ms FROM idempotency "
        "WHERE principal = ? AND request_key = ?");
    query.Bind(1, principal).Bind(2, key);
    if (query.Step()) {
      const auto body = query.BlobAt(3);
      found = Remembered{
          query.BlobAt(0),
          {static_cast<int>(query.Int(1)), query.Text(2), std::string(body.begin(), body.end())},
          query.Int(4)};
    }
  }
  if (found) {
    if (found->fingerprint != fingerprint) return Claim::OtherRequest;
    reply = found->reply;
    return Claim::Replay;
  }
  // Still under the lock of the test above, so two simultaneous requests cannot both be Fresh.
  running_.insert(slot);
  return Claim::Fresh;
}

void IdempotencyStore::Finish(std::int64_t principal, const std::string& key,
                              const Blob& fingerprint, const StoredReply& reply, Keeping keeping) {
  const Slot slot{principal, key};
  const auto now = NowMs();
  std::lock_guard guard(mutex_);
  // The mutex stays held until the reply is stored, so no repeat can start in between. If the
  // write throws, the slot is already free.
  running_.erase(slot);
  if (keeping == Keeping::InMemoryOnly) {
    // Bounded: a client that invents a key per request must not grow the process without end.
    constexpr std::size_t kMemoryLimit = 10000;
    if (inMemory_.size() >= kMemoryLimit) inMemory_.erase(inMemory_.begin());
    inMemory_[slot] = {fingerprint, reply, now};
    return;
  }
  auto lock = db_.Lock();
  RecordWithin(db_.Sql(), principal, key, fingerprint, reply);
}

void IdempotencyStore::RecordWithin(Connection& sql, std::int64_t principal, const std::string& key,
                                    const Blob& fingerprint, const StoredReply& reply) {
  sql.Prepare(
         "INSERT OR REPLACE INTO idempotency(principal, request_key, fingerprint, status, "
         "content_type, body, created_ms) VALUES(?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, principal)
      .Bind(2, key)
      .Bind(3, fingerprint)
      .Bind(4, reply.status)
      .Bind(5, reply.contentType)
      .Bind(6, Blob(reply.body.begin(), reply.body.end()))
      .Bind(7, NowMs())
      .Run();
}

void IdempotencyStore::Abandon(std::int64_t principal, const std::string& key) {
  std::lock_guard guard(mutex_);
  running_.erase({principal, key});
}

}  // namespace rorizar::devserver
