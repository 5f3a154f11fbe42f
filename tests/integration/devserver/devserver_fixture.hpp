#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "backend/records.hpp"
#include "devserver_process.hpp"
#include "http_client.hpp"

namespace rorizar::devserver_test {

inline constexpr const char* kCode = "1234";
// The token of the /admin/ switches every test server is started with.
inline constexpr const char* kAdminToken = "test-admin-token-5c1e";
// A card number that passes the checksum, and one that does not.
inline constexpr const char* kGoodCard = "4242 4242 4242 4242";
inline constexpr const char* kBadChecksumCard = "4242 4242 4242 4241";

// One fresh server per test on its own database, with a fixed SMS code and quick orders.
class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Options added to the defaults by a fixture that needs them.
  virtual std::vector<std::string> ServerArgs() const { return {}; }

  // Stops the server and starts it again on the same database.
  void Restart();
  // Kills the server with SIGKILL and starts it again on the same database.
  void CrashAndRestart();

  const HttpClient& Http() const { return *http_; }
  DevServerProcess& Server() { return *server_; }
  std::string Log() const;
  // The log once the requests answered so far are in it: the server logs a request a moment
  // after its reply, so this sends a request of its own and waits for that one's line.
  std::string SettledLog();
  // The database file and its journal as raw bytes, to look for what must not be stored.
  std::string DatabaseBytes() const;
  std::string DatabasePath() const { return folder_.Path() + "/devserver.sqlite"; }

  // Register and log in with the fixed code; the session token.
  std::string SignIn(const std::string& phone = "79001234567");
  User CurrentUser(const std::string& token);
  // Binds a card through the service's own form; the new card's binding id.
  std::string BindCard(const std::string& token, const std::string& number = kGoodCard);
  std::vector<Rorizar> AllMachines(const std::string& token);
  void SetFaults(const std::string& json);

  // Polls the order until its status holds `word` or `limit` passes; every status seen, in order.
  std::vector<std::string> FollowOrder(const std::string& token, std::int32_t id,
                                       const std::string& word,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  std::vector<std::string> AllArgs() const;

  TempFolder folder_;
  int logMarks_ = 0;
  std::unique_ptr<DevServerProcess> server_;
  std::unique_ptr<HttpClient> http_;
};

bool Contains(const std::string& text, const std::string& part);
// The customer record as the client reads it: the user reply read over a session.
User FetchUser(const HttpClient& http, const std::string& token);

}  // namespace rorizar::devserver_test
