// Every request a screen makes, refused by the service with its own words: the customer reads
// them, and the screen that asked stops without a failure of its own or a word written over them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "platform/ui/recycling_list.hpp"
#include "purchase/card_row.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_fixture.hpp"

namespace rorizar::screens_test {
namespace {

using fakes::ClientHarness;
using fakes::FakeHttp;
using fakes::Manager;

constexpr const char* kService = "http://svc.test";

// Holds one card, since the card removal case needs a row to delete.
const std::string kCustomer =
    R"({"phone":"79041234567","region":{"tid":5,"name":"Пермь"},"fullname":"Анна",)"
    R"("cards":[{"mask":"•••• 1111","bindingId":"bind-1"}]})";
const std::string kMachines =
    R"({"vodomats":[{"map_lat":58.01,"map_lon":56.25,"address":"Ленина, 1",)"
    R"("region":{"tid":5,"name":"Пермь"},"id":"17","externalNumber":1013,"distance":120,)"
    R"("waterCost":3.5}]})";
// The id makes /api/v1/order/77 the follow-up's path, and the amount is 5 litres at the machine's
// 3.5.
const std::string kAcceptedOrder =
    R"({"order":{"id":77,"amount":17.5,"waterStatus":"Заявка принята"}})";

// The address of a request without the service, its query or a trailing slash.
std::string PathOf(const std::string& url) {
  std::string path = url.substr(std::string(kService).size());
  // The query goes before the slashes, which would otherwise not be at the end. Without a '?',
  // find gives npos and the whole path is kept.
  path = path.substr(0, path.find('?'));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The service: a sound answer to everything, but the one request it refuses.
struct Service {
  // Compared with what PathOf returns, so it is written without service, query or trailing slash.
  std::string refused;
  std::string reason;

  HttpResponse Answer(const HttpRequest& request) const {
    const std::string path = PathOf(request.url);
    // Tested first, so the refusal wins over the sound answer to the same path below. The reason
    // is pasted into the JSON unescaped and must hold no quote or backslash.
    if (path == refused) return FakeHttp::Status(400, R"({"error":")" + reason + "\"}");
    if (path == "/api/v1/login")
      return FakeHttp::Ok(R"({"access_token":"t-1","user":)" + kCustomer + "}");
    if (path == "/api/v1/user" || path == "/api/v1/user/update" ||
        path == "/api/v1/user/cards/unbind") {
      return FakeHttp::Ok(R"({"user":)" + kCustomer + "}");
    }
    if (path == "/api/v1/vodomats" || path == "/api/v1/vodomats/near")
      return FakeHttp::Ok(kMachines);
    if (path == "/api/v1/stocks") return FakeHttp::Ok(R"({"articles":[],"banners":[]})");
    if (path == "/api/v1/orders") return FakeHttp::Ok(R"({"orders":[]})");
    if (path == "/api/v1/regions") return FakeHttp::Ok(R"({"regions":[{"tid":5,"name":"Пермь"}]})");
    if (path == "/api/v1/water/price") return FakeHttp::Ok("3.5");
    if (path == "/api/v1/buy" || path == "/api/v1/order/77") return FakeHttp::Ok(kAcceptedOrder);
    if (path == "/api/v1/user/cards/bind")
      return FakeHttp::Ok(R"({"formUrl":"https://bank.test/f"})");
    // Requests not named above, such as register, feedback and logout, get an empty object as
    // their success.
    return FakeHttp::Ok("{}");
  }
};

// Built from the same JSON the service lists, so the payment screen gets a machine that the
// service's answers also contain. Returned by value, as the parsed list is a temporary.
Rorizar Machine() {
  return FromJson<Vodomats>(kMachines).vodomats.front();
}

// Serves two cases. When the purchase is refused, the flow ends there; when the follow-up is
// refused, the purchase is answered with order 77 and the request for that order comes next. A
// failed ASSERT_TRUE leaves only this helper, and the test notices it through
// ASSERT_NO_FATAL_FAILURE.
void OpenPaymentAndBuy(ClientHarness& client) {
  Manager(client).PaymentScreen(Machine());
  client.Frames(3);
  ASSERT_TRUE(client.Tap("PaymentScreen/Presets/Litres5"));
  ASSERT_TRUE(client.Tap("PaymentScreen/Buy"));
}

void OpenProfile(ClientHarness& client) {
  Manager(client).SwitchScreen(Screen::Profile);
  client.RunFor(1);
}

struct RefusalCase {
  const char* name;
  const char* refused;  // the request's path
  // Decides whether a stored session exists before the scene starts; the cases without one begin
  // on the login screen.
  bool signedIn;
  // Leads the client up to the request. It is empty where starting a signed-in client is enough to
  // send it.
  std::function<void(ClientHarness&)> act;
};

std::vector<RefusalCase> Cases() {
  return {
      {"the SMS request", "/api/v1/register", false,
       [](ClientHarness& c) {
         c.Type("LoginScreen/Phone/Input", "89041234567");
         ASSERT_TRUE(c.Tap("LoginScreen/GetSms"));
       }},
      {"the sign-in code", "/api/v1/login", false,
       [](ClientHarness& c) {
         c.Type("LoginScreen/Phone/Input", "89041234567");
         ASSERT_TRUE(c.Tap("LoginScreen/GetSms"));
         // The SMS request is accepted in this case, and its reply has to arrive before there is a
         // code field to type into.
         c.Frames(2);
         // No button follows: entering the code is itself expected to send the login request.
         c.Type("CodeScreen/CodePanel/Input", "1234");
       }},
      {"the customer record at home", "/api/v1/user", true, [](ClientHarness&) {}},
      {"the machines at home", "/api/v1/vodomats", true, [](ClientHarness&) {}},
      {"the promotions at home", "/api/v1/stocks", true, [](ClientHarness&) {}},
      {"the history", "/api/v1/orders", true,
       [](ClientHarness& c) { ASSERT_TRUE(c.Tap("HomeScreen/HistoryButton")); }},
      {"the cities", "/api/v1/regions", true,
       [](ClientHarness& c) { Manager(c).SwitchScreen(Screen::CityChoice); }},
      {"the machines near the customer", "/api/v1/vodomats/near", true,
       [](ClientHarness& c) {
         // Placed before the switch, so the position is already known when the screen opens.
         c.fakes.location.Place(58.0f, 56.2f);
         Manager(c).SwitchScreen(Screen::Addresses);
       }},
      {"the water price", "/api/v1/water/price", true,
       [](ClientHarness& c) { Manager(c).PaymentScreen(Machine()); }},
      {"the purchase", "/api/v1/buy", true, OpenPaymentAndBuy},
      {"the order follow-up", "/api/v1/order/77", true,
       [](ClientHarness& c) { OpenPaymentAndBuy(c); }},
      {"the profile's update", "/api/v1/user/update", true,
       [](ClientHarness& c) {
         OpenProfile(c);
         ASSERT_TRUE(c.Tap("ProfileScreen/Gender"));
         ASSERT_TRUE(c.Tap("ProfileScreen/GenderPicker/Panel/Male"));
       }},
      {"the card binding", "/api/v1/user/cards/bind", true,
       [](ClientHarness& c) {
         OpenProfile(c);
         ASSERT_TRUE(c.Tap("ProfileScreen/AddCard"));
       }},
      {"the card removal", "/api/v1/user/cards/unbind", true,
       [](ClientHarness& c) {
         OpenProfile(c);
         const auto rows = c.scene->FindAll<CardRow>();
         // Calling front() on an empty vector is undefined, so a missing row has to end the case
         // here.
         ASSERT_FALSE(rows.empty());
         // Removing a card asks first; the second tap answers yes.
         ASSERT_TRUE(rows.front()->deleteButton->Click());
         ASSERT_TRUE(rows.front()->deleteButton->Click());
       }},
      {"the feedback", "/api/v1/feedback", true,
       [](ClientHarness& c) {
         Manager(c).SwitchScreen(Screen::Feedback);
         c.Frames(1);
         c.Get<TextInput>("FeedbackScreen/Message")->SetText("Кулер течёт");
         ASSERT_TRUE(c.Tap("FeedbackScreen/Send"));
       }},
      {"the logout", "/api/v1/logout", true,
       [](ClientHarness& c) {
         OpenProfile(c);
         ASSERT_TRUE(c.Tap("ProfileScreen/Logout"));
       }},
  };
}

TEST(Refusals, EveryRequestOfEveryScreenShowsTheServicesReason) {
  for (const RefusalCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The case's name is part of the reason, so the text check below cannot be met by another
    // case's words. The service is declared before the client, whose handler refers to it, and so
    // is destroyed after it.
    const Service service{c.refused, std::string("Отказ: ") + c.name};
    ClientHarness::Options options;
    // Start is held back until the handler and the stored session are in place, because the home
    // cases send their requests without further action.
    options.start = false;
    options.settings = {{"servAddress", kService}};
    ClientHarness client(options);
    client.fakes.http.SetHandler([&service](const HttpRequest& r) { return service.Answer(r); });
    if (c.signedIn) {
      client.fakes.store.SetString("userInfo",
                                   R"({"access_token":"t-1","user":)" + kCustomer + "}");
    }
    client.scene->Start();
    client.Frames(1);
    // A fatal failure inside act returns only from act; this ends the test instead of going on
    // from a half-finished flow.
    ASSERT_NO_FATAL_FAILURE(c.act(client));
    const auto asked = [&] {
      for (const auto& sent : client.fakes.http.Sent()) {
        // Looks through everything sent so far, so a request made during start or inside act
        // counts as well.
        if (PathOf(sent.request.url) == c.refused) return true;
      }
      return false;
    };
    ASSERT_TRUE(client.RunUntil(asked, 10)) << "the request was never made";
    // Its reply, and whatever the screen does next.
    client.Frames(3);
    EXPECT_TRUE(client.Visible("PopUp"));
    EXPECT_EQ(client.Text("PopUp/Message"), service.reason);
    // A refusal is an answer from the service and must not be shown as a lost connection.
    EXPECT_FALSE(client.Visible("NoInternet"));
    // The pop-up alone is not enough: the failure must not also escape from the screen's task.
    EXPECT_FALSE(client.fakes.log.Contains("Unhandled failure in a task"));
  }
}

}  // namespace
}  // namespace rorizar::screens_test
