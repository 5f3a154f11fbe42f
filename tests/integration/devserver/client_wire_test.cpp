// The client's own endpoint operations, with the paths of the real layout, sent over its real
// HTTP stack to the service: what the client sends is what the service reads, and what the
// service answers is what the client's records read. A request the service refused would leave
// the client on its no-network view, so every step also checks that the view never came up.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/json.hpp"
#include "backend/percent_encoding.hpp"
#include "devserver_fixture.hpp"
#include "platform/number_text.hpp"
#include "tests/integration/backend/real_client.hpp"

namespace rorizar::devserver_test {
namespace {

using backend_integration::RealClient;

constexpr const char* kPhone = "79001234567";

class ClientWireTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    client_ = std::make_unique<RealClient>(Server().Base());
  }
  void TearDown() override {
    client_.reset();
    DevServerTest::TearDown();
  }

  RealClient& Client() { return *client_; }
  WebHandler& Web() { return client_->Web(); }
  AppManager& Manager() { return client_->Manager(); }

  // Frames until `done`; a refusal shows itself as the no-network flag, which fails at once.
  ::testing::AssertionResult RunUntil(const std::function<bool()>& done) {
    return client_->RunUntil([&] { return done() || Manager().noInternet; });
  }

  ::testing::AssertionResult Settled(const char* what) {
    if (!Manager().noInternet) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " was refused: the client shows its no-network view; server log:\n"
           << Log();
  }

  ::testing::AssertionResult Await(Task<void>& task, const char* what) {
    if (auto waited = RunUntil([&] { return task.Done(); }); !waited) return waited << " " << what;
    if (auto settled = Settled(what); !settled) return settled;
    if (task.Failed()) return ::testing::AssertionFailure() << what << " failed";
    return ::testing::AssertionSuccess();
  }

  // The phone and code screens' part of a sign-in: register, then log in with the fixed code;
  // the reply becomes the session, as the code screen makes it.
  void SignInThroughTheClient() {
    Manager().userInfo.user->phone = kPhone;
    Web().RegisterWraper();
    ASSERT_TRUE(RunUntil([&] { return Contains(Log(), std::string("SMS to +") + kPhone); }));
    ASSERT_TRUE(Settled("register"));

    Manager().userInfo.user->code = 1234;
    std::optional<std::string> reply;
    Web().LoginWraper([&](const std::string& body) { reply = body; });
    ASSERT_TRUE(RunUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(Settled("login"));
    ASSERT_FALSE(Contains(*reply, "wrong phone or code")) << *reply;
    Manager().userInfo = FromJson<UserInfo>(*reply);
    ASSERT_FALSE(Manager().userInfo.access_token.value_or("").empty()) << *reply;
  }

  // Reads every reply of a call over `target`, as the screens do with the session.
  template <class Record>
  ReplyCallback ReadOver(Record& target) {
    return [&target](const std::string& body) { FromJsonOverwrite(body, target); };
  }

  template <class Record>
  ReplyCallback ReadNew(std::optional<Record>& target) {
    return [&target](const std::string& body) { target = FromJson<Record>(body); };
  }

 private:
  std::unique_ptr<RealClient> client_;
};

TEST_F(ClientWireTest, SignInProfileAndCityAsTheClientSendsThem) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  const std::string token = *Manager().userInfo.access_token;

  Task<void> user = Web().GetUserDataWraper(ReadOver(Manager().userInfo));
  ASSERT_TRUE(Await(user, "the customer record"));
  EXPECT_EQ(Manager().userInfo.access_token, token) << "read over the session, the token stays";
  EXPECT_EQ(Manager().userInfo.user->phone, kPhone);
  EXPECT_FALSE(Manager().userInfo.user->tel_support.value_or("").empty());

  Task<void> regions = Web().GetRegionsWrapper(ReadOver(Manager().regions));
  ASSERT_TRUE(Await(regions, "the cities"));
  ASSERT_GE(Manager().regions.regions.size(), 5u);

  // The city choice and the profile send the whole customer record, as they hold it.
  User changed = *Manager().userInfo.user;
  changed.region = Manager().regions.regions.front();
  changed.fullname = "Анна Иванова";
  changed.gender = "Женский";
  changed.smsMailing = true;
  Task<void> update = Web().UpdateUserWrapper(ReadOver(Manager().userInfo), ToJson(changed));
  ASSERT_TRUE(Await(update, "the profile update"));
  EXPECT_EQ(Manager().userInfo.access_token, token);
  EXPECT_EQ(Manager().userInfo.user->region, Manager().regions.regions.front());
  EXPECT_EQ(Manager().userInfo.user->fullname, "Анна Иванова");
  EXPECT_EQ(Manager().userInfo.user->gender, "Женский");
  EXPECT_TRUE(Manager().userInfo.user->smsMailing);

  // Promotions of the chosen city, and their pictures fetched by their own addresses.
  std::optional<Stocks> stocks;
  Task<void> promotions = Web().GetStocksWrapper(ReadNew(stocks));
  ASSERT_TRUE(Await(promotions, "the promotions"));
  ASSERT_FALSE(stocks->articles.empty());
  ASSERT_FALSE(stocks->banners.empty());
  std::shared_ptr<const Picture> jpeg, png;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { jpeg = p; },
                         stocks->articles.front().imgUrl.value_or(""));
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { png = p; },
                         stocks->banners.front().imgUrl.value_or(""));
  ASSERT_TRUE(RunUntil([&] { return jpeg && png; }));
  EXPECT_GT(jpeg->Width(), 0);
  EXPECT_GT(png->Width(), png->Height()) << "a banner is wide";
}

TEST_F(ClientWireTest, MachinesNearAPointAndThePriceAsTheClientAsksForThem) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());

  std::optional<Vodomats> all;
  Task<void> machines = Web().GetAllVodomatsWrapper(ReadNew(all));
  ASSERT_TRUE(Await(machines, "all machines"));
  ASSERT_FALSE(all->vodomats.empty());

  // The addresses screen's query: "/?lat={0}&lng={1}" with each value percent-encoded.
  const double lat = 58.0105, lon = 56.2502;
  std::optional<Vodomats> near;
  Task<void> nearby = Web().GetVodomatsAddressesWrapper(
      ReadNew(near),
      "/?lat=" + PercentEncode(DoubleText(lat)) + "&lng=" + PercentEncode(DoubleText(lon)));
  ASSERT_TRUE(Await(nearby, "the machines near a point"));
  ASSERT_FALSE(near->vodomats.empty());
  EXPECT_GT(near->vodomats.back().distance, 0);
  EXPECT_LE(near->vodomats.back().distance, 5000);

  // The payment screen's query: "?id={0}&city={1}"; the reply is bare decimal text.
  const Rorizar& machine = near->vodomats.front();
  std::optional<std::string> price;
  Task<void> priced = Web().GetWaterPriceWrapper(
      [&](const std::string& body) { price = body; },
      "?id=" + PercentEncode(machine.id.value_or("")) +
          "&city=" + std::to_string(machine.region.value_or(Region{}).tid));
  ASSERT_TRUE(Await(priced, "the water price"));
  EXPECT_EQ(ParseFloat(*price), machine.waterCost) << *price;
}

TEST_F(ClientWireTest, CardPurchaseFollowUpHistoryAndUnbindingAsTheClientSendsThem) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  const std::string token = *Manager().userInfo.access_token;

  // The binding POST has no body; the card is entered on the service's form page.
  std::optional<CardResp> binding;
  Task<void> bind = Web().BindCardAsync(ReadNew(binding));
  ASSERT_TRUE(Await(bind, "the card binding"));
  const auto formUrl = binding->formUrl.value_or("");
  ASSERT_EQ(formUrl.rfind(Server().Base() + "/", 0), 0u) << formUrl;
  ASSERT_EQ(
      Http().PostForm(formUrl, {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}}).status,
      200);
  // Closing the page sends the customer record; its reply brings the new card.
  Task<void> refreshed =
      Web().UpdateUserWrapper(ReadOver(Manager().userInfo), ToJson(*Manager().userInfo.user));
  ASSERT_TRUE(Await(refreshed, "the profile update after binding"));
  const auto cards = Manager().userInfo.user->cards.value_or(std::vector<Card>{});
  ASSERT_EQ(cards.size(), 1u);

  std::optional<Vodomats> all;
  Task<void> machines = Web().GetAllVodomatsWrapper(ReadNew(all));
  ASSERT_TRUE(Await(machines, "all machines"));
  const auto repaired = Http().PostJson(
      "/admin/vodomats/broken",
      "{\"id\":\"" + all->vodomats.front().id.value_or("") + "\",\"broken\":false}");
  ASSERT_EQ(repaired.status, 200) << repaired.body;
  const Water water{3, std::stoi(all->vodomats.front().id.value_or("0")), false,
                    cards.front().bindingId};
  std::optional<BuyResp> bought;
  Task<void> buy = Web().BuyWaterWraper(water, ReadNew(bought));
  ASSERT_TRUE(Await(buy, "the purchase"));
  ASSERT_TRUE(bought->order);
  EXPECT_TRUE(Contains(bought->order->waterStatus.value_or(""), "принята"));

  // The follow-up asks for "/" and the order number, read over the held reply each time.
  BuyResp followed = *bought;
  int replies = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Contains(followed.order->waterStatus.value_or(""), "выполнил")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << followed.order->waterStatus.value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int before = replies;
    Web().GetOrderDataWrapper(
        [&](const std::string& body) {
          FromJsonOverwrite(body, followed);
          ++replies;
        },
        "/" + std::to_string(bought->order->id));
    ASSERT_TRUE(RunUntil([&] { return replies > before; }));
    ASSERT_TRUE(Settled("the order state"));
  }

  std::optional<Orders> history;
  Task<void> orders = Web().GetHistoryWraper(ReadNew(history));
  ASSERT_TRUE(Await(orders, "the history"));
  ASSERT_EQ(history->orders.size(), 1u);
  EXPECT_EQ(history->orders[0].id, bought->order->id);
  EXPECT_NO_THROW(history->orders[0].GetTimeCreated(Client().fakes.wallClock));

  Task<void> unbind =
      Web().UnbindCardAsync(ReadOver(Manager().userInfo), ToJson(cards.front().Unbind()));
  ASSERT_TRUE(Await(unbind, "the card unbinding"));
  EXPECT_EQ(Manager().userInfo.access_token, token);
  EXPECT_TRUE(Manager().userInfo.user->cards.value_or(std::vector<Card>{}).empty());
}

TEST_F(ClientWireTest, FeedbackWithTheClientsOwnJpegIsTaken) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  Picture photo(64, 48, 0xff3366ccu);
  const auto jpeg = Client().pictures.EncodeJpeg(photo, 100);
  ASSERT_TRUE(jpeg);
  int replies = 0;
  Web().PostFeedbackWrapper([&](const std::string&) { ++replies; }, "Кулер течёт", *jpeg);
  Web().PostFeedbackWrapper([&](const std::string&) { ++replies; }, "Спасибо", std::nullopt);
  ASSERT_TRUE(RunUntil([&] { return replies == 2; }));
  ASSERT_TRUE(Settled("the feedback"));
  EXPECT_TRUE(Contains(DatabaseBytes(), "Кулер течёт"));
  EXPECT_TRUE(Contains(DatabaseBytes(), *jpeg));
}

TEST_F(ClientWireTest, AfterLogoutTheServiceRefusesTheTokenAndTheClientSignsOut) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  const std::string token = *Manager().userInfo.access_token;
  Task<void> logout = Web().LogoutWrapper(nullptr);
  ASSERT_TRUE(Await(logout, "the logout"));

  // The revoked token, sent again, is refused with 403: the client resets its session.
  Manager().userInfo.access_token = token;
  Manager().SwitchScreen(Screen::Home);
  std::vector<std::string> replies;
  Task<void> user =
      Web().GetUserDataWraper([&](const std::string& body) { replies.push_back(body); });
  ASSERT_TRUE(Await(user, "the customer record with a revoked token"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Manager().userInfo, UserInfo{});
  EXPECT_EQ(Manager().activeScreenIndex, Screen::PhoneEntry);
  EXPECT_FALSE(Client().fakes.log.Contains(token)) << "the client never logs the token";
}

}  // namespace
}  // namespace rorizar::devserver_test
