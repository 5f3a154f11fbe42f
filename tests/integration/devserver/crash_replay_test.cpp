#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

struct Customer {
  std::string token;
  std::string card;
};

// What the database says once the last server has stopped.
struct Ledger {
  std::int64_t orders = 0;
  std::int64_t charges = 0;  // orders that took money from a card
  std::int64_t replayRecords = 0;
  std::map<std::int64_t, double> points;          // each customer's balance
  std::map<std::int64_t, double> expectedPoints;  // earned by poured orders, less points spent
};

Ledger ReadLedger(const std::string& path) {
  Ledger ledger;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    sqlite3_close(db);
    return ledger;
  }
  const auto each = [db](const char* sql, const auto& row) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
  };
  each("SELECT count(*), sum(amount - bonus_spent > 0.001) FROM orders", [&](sqlite3_stmt* s) {
    ledger.orders = sqlite3_column_int64(s, 0);
    ledger.charges = sqlite3_column_int64(s, 1);
  });
  each("SELECT count(*) FROM idempotency WHERE principal > 0",
       [&](sqlite3_stmt* s) { ledger.replayRecords = sqlite3_column_int64(s, 0); });
  each("SELECT id, points FROM customers", [&](sqlite3_stmt* s) {
    ledger.points[sqlite3_column_int64(s, 0)] = sqlite3_column_double(s, 1);
  });
  // Done = 2 earns its points; Cancelled = 3 gave back what it spent.
  each(
      "SELECT customer_id, sum(CASE WHEN stage = 2 THEN points_earned ELSE 0 END) - "
      "sum(CASE WHEN stage = 3 THEN 0 ELSE bonus_spent END) FROM orders GROUP BY customer_id",
      [&](sqlite3_stmt* s) {
        ledger.expectedPoints[sqlite3_column_int64(s, 0)] = sqlite3_column_double(s, 1);
      });
  sqlite3_close(db);
  return ledger;
}

// Keyed purchases from several threads while the server is killed with SIGKILL at random moments
// and started again on the same database; every key is retried until it is answered, as the
// client retries after a dropped connection. A purchase whose order was committed but whose
// replay record was not would be bought a second time by its retry.
class CrashReplayTest : public DevServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override { return {"--order-step-ms", "50"}; }
};

TEST_F(CrashReplayTest, EveryKeyBuysOnceAcrossKills) {
  std::vector<Customer> customers;
  for (const char* phone : {"79001110001", "79001110002", "79001110003"}) {
    Customer customer;
    customer.token = SignIn(phone);
    customer.card = BindCard(customer.token);
    ASSERT_FALSE(customer.card.empty());
    customers.push_back(customer);
  }
  const auto machines = AllMachines(customers.front().token);
  ASSERT_FALSE(machines.empty());
  const auto machineId = machines.front().id.value_or("0");
  ASSERT_EQ(
      Http()
          .PostJson("/admin/vodomats/broken", "{\"id\":\"" + machineId + "\",\"broken\":false}")
          .status,
      200);

  std::mutex baseMutex;
  std::string base = Http().Base();
  const auto currentBase = [&] {
    std::lock_guard guard(baseMutex);
    return base;
  };

  constexpr int kWorkers = 8;
  constexpr int kKills = 12;
  std::atomic<bool> stopping{false};
  std::atomic<int> keys{0};
  std::atomic<int> retries{0};
  std::atomic<int> replays{0};
  std::mutex resultsMutex;
  std::map<std::string, std::int32_t> orderOfKey;
  std::vector<std::string> failures;

  const auto worker = [&](int index) {
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
    const auto& customer = customers[static_cast<std::size_t>(index) % customers.size()];
    for (int n = 0; !stopping.load(); ++n) {
      const std::string key = "crash-" + std::to_string(index) + "-" + std::to_string(n);
      Water water;
      water.volume = 1 + static_cast<int>(random() % 10);
      water.idVodomat = std::stoi(machineId);
      water.cardBindingId = customer.card;
      // Every third purchase spends whatever points the earlier ones earned.
      water.useBonus = n % 3 == 0;
      const auto body = ToJson(water);
      keys.fetch_add(1);
      for (int attempt = 0;; ++attempt) {
        const auto reply = HttpClient(currentBase())
                               .PostJson("/api/v1/buy", body,
                                         {TokenHeader(customer.token), "Idempotency-Key: " + key});
        if (reply.code == CURLE_OK && reply.status == 200) {
          if (reply.headers.count("idempotent-replayed")) replays.fetch_add(1);
          const auto id = FromJson<BuyResp>(reply.body).order.value_or(Order{}).id;
          std::lock_guard guard(resultsMutex);
          orderOfKey[key] = id;
          break;
        }
        // A dropped connection, a server not yet listening, or the first attempt still running.
        const bool transient = reply.code != CURLE_OK || reply.status == 409;
        if (!transient || attempt > 2000) {
          std::lock_guard guard(resultsMutex);
          failures.push_back(key + ": " + std::to_string(reply.status) + " " + reply.body);
          return;
        }
        retries.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  };

  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) threads.emplace_back(worker, i);
  std::mt19937 random(20240601u);
  for (int kill = 0; kill < kKills; ++kill) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + random() % 200));
    CrashAndRestart();
    std::lock_guard guard(baseMutex);
    base = Http().Base();
  }
  // Let the last server take some purchases and finish what the threads are retrying.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stopping = true;
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(failures.empty()) << failures.front();

  std::set<std::int32_t> distinctOrders;
  for (const auto& [key, id] : orderOfKey) distinctOrders.insert(id);
  EXPECT_EQ(orderOfKey.size(), static_cast<std::size_t>(keys.load()));
  EXPECT_EQ(distinctOrders.size(), orderOfKey.size()) << "two keys were answered with one order";

  // Orders still being poured settle before the count; the reading is one consistent snapshot
  // either way, since a stage and the points it moves are committed together.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto ledger = ReadLedger(DatabasePath());
  std::cout << "kills " << kKills << ", keys " << keys.load() << ", orders " << ledger.orders
            << ", charges " << ledger.charges << ", replay records " << ledger.replayRecords
            << ", retries " << retries.load() << ", replayed answers " << replays.load() << "\n";
  EXPECT_EQ(ledger.orders, keys.load()) << "a retried key bought again";
  EXPECT_EQ(ledger.replayRecords, keys.load());
  for (const auto& [customer, points] : ledger.points) {
    const auto expected =
        ledger.expectedPoints.count(customer) ? ledger.expectedPoints.at(customer) : 0.0;
    EXPECT_NEAR(points, expected, 0.01) << "customer " << customer;
    EXPECT_GE(points, -0.001) << "customer " << customer;
  }
}

std::int64_t CountRows(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  EXPECT_GE(count, 0) << sql;
  return count;
}

// Every other keyed request whose change is stored: each change is committed with the record of
// its reply, so a key retried after a kill is answered from that record instead of changing the
// database again. The card form's start keeps its address off the disk, and instead the form
// carries the key: a retry reopens it rather than opening a second one.
struct KeyedCase {
  const char* name;
  // Sends the request for key number `n` once.
  std::function<Reply(const HttpClient& http, const std::string& token, const std::string& key,
                      int n)>
      send;
  // Rows the answered keys must have left: one per key.
  const char* effects;
};

class KeyedCrashTest : public DevServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--feedback-per-hour", "1000000"};
  }
};

TEST_F(KeyedCrashTest, EveryKeyChangesTheDatabaseOnceAcrossKills) {
  const std::vector<KeyedCase> cases = {
      {"feedback",
       [](const HttpClient& http, const std::string& token, const std::string& key, int) {
         return http.PostMultipart("/api/v1/feedback", {{"text", "message " + key, "", ""}},
                                   {TokenHeader(token), "Idempotency-Key: " + key});
       },
       "SELECT count(DISTINCT text) FROM feedback WHERE text IN (SELECT text FROM feedback "
       "GROUP BY text HAVING count(*) = 1)"},
      {"profile update",
       [](const HttpClient& http, const std::string& token, const std::string& key, int) {
         return http.PostJson("/api/v1/user/update", "{\"fullname\":\"" + key + "\"}",
                              {TokenHeader(token), "Idempotency-Key: " + key});
       },
       "SELECT count(*) FROM idempotency WHERE principal > 0 AND request_key LIKE 'profile%'"},
      {"unbind",
       [](const HttpClient& http, const std::string& token, const std::string& key, int) {
         return http.PostJson("/api/v1/user/cards/unbind", "{\"cardBindingId\":\"" + key + "\"}",
                              {TokenHeader(token), "Idempotency-Key: " + key});
       },
       "SELECT count(*) FROM idempotency WHERE principal > 0 AND request_key LIKE 'unbind%'"},
      {"bind start",
       [](const HttpClient& http, const std::string& token, const std::string& key, int) {
         return http.PostEmpty("/api/v1/user/cards/bind",
                               {TokenHeader(token), "Idempotency-Key: " + key});
       },
       "SELECT count(DISTINCT request_key) FROM card_forms WHERE request_key IN (SELECT "
       "request_key FROM card_forms GROUP BY customer_id, request_key HAVING count(*) = 1)"},
  };
  std::vector<std::string> tokens;
  for (const char* phone : {"79001110001", "79001110002"}) tokens.push_back(SignIn(phone));

  std::mutex baseMutex;
  std::string base = Http().Base();
  const auto currentBase = [&] {
    std::lock_guard guard(baseMutex);
    return base;
  };
  constexpr int kWorkers = 4;
  constexpr int kKills = 5;
  std::mt19937 random(20240602u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = std::string(c.name).substr(0, std::string(c.name).find(' '));
    std::atomic<bool> stopping{false};
    std::atomic<int> keys{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    const auto worker = [&](int index) {
      const auto& token = tokens[static_cast<std::size_t>(index) % tokens.size()];
      for (int n = 0; !stopping.load(); ++n) {
        const std::string key = prefix + "-" + std::to_string(index) + "-" + std::to_string(n);
        for (int attempt = 0;; ++attempt) {
          const auto reply = c.send(HttpClient(currentBase()), token, key, n);
          if (reply.code == CURLE_OK && reply.status == 200) break;
          // A dropped connection, a server not yet listening, or the first attempt running.
          const bool transient = reply.code != CURLE_OK || reply.status == 503;
          if (!transient || attempt > 2000) {
            std::lock_guard guard(failuresMutex);
            failures.push_back(key + ": " + std::to_string(reply.status) + " " + reply.body);
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        keys.fetch_add(1);
      }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkers; ++i) threads.emplace_back(worker, i);
    for (int kill = 0; kill < kKills; ++kill) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40 + random() % 200));
      CrashAndRestart();
      std::lock_guard guard(baseMutex);
      base = Http().Base();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopping = true;
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(failures.empty()) << failures.front();
    ASSERT_GT(keys.load(), 0);
    Restart();  // every change the last server made is on disk
    EXPECT_EQ(CountRows(DatabasePath(), c.effects), keys.load())
        << "answered keys against changes made once";
    std::cout << c.name << ": kills " << kKills << ", keys " << keys.load() << "\n";
  }
}

}  // namespace
}  // namespace rorizar::devserver_test
