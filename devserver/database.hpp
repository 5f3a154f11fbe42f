#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "sqlite.hpp"

namespace rorizar::devserver {

// The service's one SQLite file. Every request thread goes through the same connection under one
// lock: a development service serves a handful of clients, and one lock keeps every multi-statement
// change (a purchase spends points and creates an order) atomic without any retry logic.
class Database {
 public:
  // Fills a new file; runs inside the transaction that creates the tables, so a seeding that
  // fails half-way leaves no half-filled file behind to be mistaken for a ready one.
  using Seeder = std::function<void(Connection&)>;

  Database(const std::string& path, const Seeder& seed);

  // Deletes a database file with its journal files, for a fresh start.
  static void RemoveFiles(const std::string& path);

  std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
  Connection& Sql() { return connection_; }

  // Changes with every commit to the file. A reading taken after this was read, and kept under
  // it, is the file's for as long as this has not changed: replies asked for far more often than
  // anything changes are kept that way, with no lock taken to find them. This process is the
  // only writer of its file (one server to a database), so nothing can change it unseen.
  std::uint64_t DataVersion() const { return commits_.load(); }

  // Opens a write transaction on a locked database; rolls back unless committed.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void Commit();

   private:
    Database& db_;
    bool done_ = false;
  };

  static constexpr int kSchemaVersion = 2;

 private:
  std::mutex mutex_;
  std::atomic<std::uint64_t> commits_{0};
  Connection connection_;
};

// Runs inside a store's transaction (the database locked) with its connection: a keyed request
// records its reply there, so that a change and the record of its reply are committed together.
using WithinChange = std::function<void(Connection& sql)>;

// Wall-clock milliseconds since 1970: stored times survive a restart of the service.
std::int64_t NowMs();

}  // namespace rorizar::devserver
