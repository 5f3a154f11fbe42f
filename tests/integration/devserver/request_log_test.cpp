#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

// The log is written by a thread of its own, apart from the requests; what matters is that it
// still says everything, whole and in order, and that what a handler logs is there by the time
// its reply is.
using RequestLogTest = DevServerTest;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(RequestLogTest, WhatAHandlerLogsIsInTheLogWhenItsReplyArrives) {
  // Read at once, with no wait: a developer copies the code from the log right after asking.
  for (const char* phone : {"79001110001", "79001110002", "79001110003"}) {
    const auto reply =
        Http().PostJson("/api/v1/register", std::string("{\"phone\":\"") + phone + "\"}");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_TRUE(Contains(Log(), std::string("SMS to +") + phone)) << Log();
  }
}

TEST_F(RequestLogTest, RequestsFromManyClientsAreEachLoggedOnceOnALineOfTheirOwn) {
  const auto token = SignIn();
  constexpr int kClients = 8;
  constexpr int kEach = 25;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) {
        // Paths of different lengths, so that a line cut or run into the next one shows.
        const auto path = "/api/v1/order/" + std::to_string(c * 1000 + i + 1);
        EXPECT_EQ(Http().Get(path, {"token: " + token}).status, 404);
        EXPECT_EQ(Http().Get("/api/v1/user", {"token: " + token}).status, 200);
      }
    });
  }
  for (auto& client : clients) client.join();

  const std::regex requestLine(R"(\d\d:\d\d:\d\d\.\d\d\d (GET|POST) (\S+) (\d{3}))");
  std::map<std::string, int> orders;
  int users = 0;
  std::string log;
  // A request's line follows its reply by a moment, so the log is read until every line is in
  // (or for long enough to say one is missing).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    log = SettledLog();
    orders.clear();
    users = 0;
    for (const auto& line : Lines(log)) {
      std::smatch match;
      if (!std::regex_match(line, match, requestLine)) continue;
      if (match[2] == "/api/v1/user" && match[3] == "200") ++users;
      if (match[2].str().rfind("/api/v1/order/", 0) == 0 && match[3] == "404") {
        ++orders[match[2]];
      }
    }
  } while ((users < kClients * kEach || orders.size() < kClients * kEach) &&
           std::chrono::steady_clock::now() < deadline);

  EXPECT_EQ(users, kClients * kEach);
  ASSERT_EQ(orders.size(), static_cast<std::size_t>(kClients * kEach));
  for (const auto& [path, count] : orders) EXPECT_EQ(count, 1) << path;
  // Every line of the log is a whole line with its time, whatever wrote it.
  for (const auto& line : Lines(log)) {
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d\d:\d\d:\d\d\.\d\d\d \S)"))) << line;
  }
}

}  // namespace
}  // namespace rorizar::devserver_test
