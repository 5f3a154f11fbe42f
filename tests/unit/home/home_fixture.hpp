#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_fixture.hpp"

namespace rorizar::home_test {

using fakes::ClientHarness;
using fakes::FakeHttp;
using fakes::FakePictures;

// The service address and paths of the real layout.
inline const std::string kService = "http://127.0.0.1:8080";
inline const std::string kUserUrl = kService + "/api/v1/user";
inline const std::string kMachinesUrl = kService + "/api/v1/vodomats";
inline const std::string kStocksUrl = kService + "/api/v1/stocks";
inline const std::string kHistoryUrl = kService + "/api/v1/orders";
// Promotion pictures live elsewhere, at absolute addresses.
inline const std::string kPictures = "https://img.test/";

inline Stocks Promotions(std::vector<std::string> articleTitles,
                         std::vector<std::string> bannerNames) {
  Stocks stocks;
  for (const std::string& title : articleTitles) {
    stocks.articles.push_back(Articles{title, "About " + title, kPictures + "a/" + title + ".png"});
  }
  for (const std::string& name : bannerNames) {
    stocks.banners.push_back(
        Banner{kPictures + "b/" + name + ".png", "https://promo.test/" + name});
  }
  return stocks;
}

inline Vodomats Machines(std::vector<std::int32_t> numbers) {
  Vodomats list;
  for (std::int32_t n : numbers) {
    Rorizar machine;
    machine.address = "Street " + std::to_string(n);
    machine.region = Region{5, "Пермь"};
    machine.id = std::to_string(1000 + n);
    machine.externalNumber = n;
    list.vodomats.push_back(machine);
  }
  return list;
}

// The service as these screens see it: one body per address, answered as often as asked, and a
// small picture for every address under kPictures. Anything else fails like a missing network,
// which a test notices as a raised no-network flag.
class Service {
 public:
  std::map<std::string, std::string> bodies{
      {kUserUrl, R"({"user":{"pointsCount":12.5,"region":{"tid":5,"name":"Пермь"}}})"},
      {kMachinesUrl, ToJson(Machines({3, 1, 2}))},
      {kStocksUrl, ToJson(Promotions({"A", "B", "C"}, {"X", "Y"}))},
      {kHistoryUrl, R"({"orders":[]})"},
  };

  void Install(FakeHttp& http) {
    http.SetHandler([this](const HttpRequest& request) {
      if (request.url.rfind(kPictures, 0) == 0) {
        return FakeHttp::Ok(FakePictures::Bytes(2, 2, 0xFF2080C0u));
      }
      auto it = bodies.find(request.url);
      if (it == bodies.end()) return FakeHttp::Unreachable();
      return FakeHttp::Ok(it->second);
    });
  }
};

inline std::string StoredSession(const std::string& token) {
  return R"({"access_token":")" + token +
         R"(","user":{"phone":"79001112233","region":{"tid":5,"name":"Пермь"}}})";
}

using fakes::Manager;
using fakes::Web;

// The addresses requested, in the order they were sent.
inline std::vector<std::string> SentUrls(const FakeHttp& http) {
  std::vector<std::string> urls;
  for (const auto& sent : http.Sent()) urls.push_back(sent.request.url);
  return urls;
}

// A client whose scene has not started: the test fills the store before start-up runs.
class ClientTest : public ::testing::Test {
 protected:
  ClientTest() : client(fakes::Unstarted()) { service.Install(client->fakes.http); }

  // A new client, not yet started, with the same service.
  void Restart(std::string language = "Russian") {
    client.reset();
    client = fakes::Unstarted({}, std::move(language));
    service.Install(client->fakes.http);
  }

  // Starts with a stored session, which lands on the home screen, and runs the first frame.
  void StartSignedIn(const std::string& token = "session-token-1") {
    client->fakes.store.SetString("userInfo", StoredSession(token));
    client->scene->Start();
    client->Frames(1);
  }
  // Starts without a session, on the phone entry screen, where nothing is fetched.
  void StartSignedOut() {
    client->scene->Start();
    client->Frames(1);
  }

  // The indexes of the registry screens that are shown.
  std::vector<int> ShownScreens() const { return fakes::ShownScreenIndexes(*client); }

  std::size_t SentCount(const std::string& url) const {
    return client->fakes.http.SentTo(url).size();
  }

  Service service;
  std::unique_ptr<ClientHarness> client;
};

}  // namespace rorizar::home_test
