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
    return client_->RunUntil([&] { return done() || Manager().State().noInternet; });
  }

  ::testing::AssertionResult Settled(const char* what) {
    if (!Manager().State().noInternet) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " was refused: the client shows its no-network view; server log:\n"
           << Log();
  }

  template <class T>
  ::testing::AssertionResult Await(Task<T>& task, const char* what) {
    if (auto waited = RunUntil([&] { return task.Done(); }); !waited) return waited << " " << what;
    if (auto settled = Settled(what); !settled) return settled;
    if (task.Failed()) return ::testing::AssertionFailure() << what << " failed";
    return ::testing::AssertionSuccess();
  }

  // The phone and code screens' part of a sign-in: register, then log in with the fixed code;
  // the reply becomes the session, as the code screen makes it.
  void SignInThroughTheClient() {
    Manager().State().userInfo.user->phone = kPhone;
    Task<void> registering = Web().Register();
    ASSERT_TRUE(RunUntil([&] { return Contains(Log(), std::string("SMS to +") + kPhone); }));
    ASSERT_TRUE(Settled("register"));

    Manager().State().userInfo.user->code = 1234;
    Task<SignInReply> login = Web().Login();
    ASSERT_TRUE(Await(login, "login"));
    const SignInReply reply = login.Result();
    ASSERT_FALSE(reply.wrongCode);
    Manager().State().userInfo = reply.session;
    ASSERT_FALSE(Manager().State().userInfo.access_token.value_or("").empty());
  }

 private:
  std::unique_ptr<RealClient> client_;
};

TEST_F(ClientWireTest, SignInProfileAndCityAsTheClientSendsThem) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  const std::string token = *Manager().State().userInfo.access_token;

  Task<UserInfo> user = Web().GetUserData(Manager().State().userInfo);
  ASSERT_TRUE(Await(user, "the customer record"));
  Manager().State().userInfo = user.Result();
  EXPECT_EQ(Manager().State().userInfo.access_token, token)
      << "read over the session, the token stays";
  EXPECT_EQ(Manager().State().userInfo.user->phone, kPhone);
  EXPECT_FALSE(Manager().State().userInfo.user->tel_support.value_or("").empty());

  Task<Regions> regions = Web().GetRegions(Manager().State().regions);
  ASSERT_TRUE(Await(regions, "the cities"));
  Manager().State().regions = regions.Result();
  ASSERT_GE(Manager().State().regions.regions.size(), 5u);

  // The city choice and the profile send the whole customer record, as they hold it.
  User changed = *Manager().State().userInfo.user;
  changed.region = Manager().State().regions.regions.front();
  changed.fullname = "Анна Иванова";
  changed.gender = "Женский";
  changed.smsMailing = true;
  Task<UserInfo> update = Web().UpdateUser(changed, Manager().State().userInfo);
  ASSERT_TRUE(Await(update, "the profile update"));
  Manager().State().userInfo = update.Result();
  EXPECT_EQ(Manager().State().userInfo.access_token, token);
  EXPECT_EQ(Manager().State().userInfo.user->region, Manager().State().regions.regions.front());
  EXPECT_EQ(Manager().State().userInfo.user->fullname, "Анна Иванова");
  EXPECT_EQ(Manager().State().userInfo.user->gender, "Женский");
  EXPECT_TRUE(Manager().State().userInfo.user->smsMailing);

  // Promotions of the chosen city, and their pictures fetched by their own addresses.
  Task<Stocks> promotions = Web().GetStocks();
  ASSERT_TRUE(Await(promotions, "the promotions"));
  const std::optional<Stocks> stocks = promotions.Result();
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

  Task<Vodomats> machines = Web().GetAllVodomats();
  ASSERT_TRUE(Await(machines, "all machines"));
  const std::optional<Vodomats> all = machines.Result();
  ASSERT_FALSE(all->vodomats.empty());

  // The addresses screen's query: "/?lat={0}&lng={1}" with each value percent-encoded.
  const double lat = 58.0105, lon = 56.2502;
  Task<Vodomats> nearby = Web().GetNearVodomats("/?lat=" + PercentEncode(DoubleText(lat)) +
                                                "&lng=" + PercentEncode(DoubleText(lon)));
  ASSERT_TRUE(Await(nearby, "the machines near a point"));
  const std::optional<Vodomats> near = nearby.Result();
  ASSERT_FALSE(near->vodomats.empty());
  EXPECT_GT(near->vodomats.back().distance, 0);
  EXPECT_LE(near->vodomats.back().distance, 5000);

  // The payment screen's query: "?id={0}&city={1}"; the reply is bare decimal text.
  const Rorizar& machine = near->vodomats.front();
  Task<float> priced =
      Web().GetWaterPrice("?id=" + PercentEncode(machine.id.value_or("")) +
                          "&city=" + std::to_string(machine.region.value_or(Region{}).tid));
  ASSERT_TRUE(Await(priced, "the water price"));
  EXPECT_EQ(priced.Result(), machine.waterCost);
}

TEST_F(ClientWireTest, CardPurchaseFollowUpHistoryAndUnbindingAsTheClientSendsThem) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  const std::string token = *Manager().State().userInfo.access_token;

  // The binding POST has no body; the card is entered on the service's form page.
  Task<CardResp> bind = Web().BindCard();
  ASSERT_TRUE(Await(bind, "the card binding"));
  const std::optional<CardResp> binding = bind.Result();
  const auto formUrl = binding->formUrl.value_or("");
  ASSERT_EQ(formUrl.rfind(Server().Base() + "/", 0), 0u) << formUrl;
  ASSERT_EQ(
      Http().PostForm(formUrl, {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}}).status,
      200);
  // Closing the page sends the customer record; its reply brings the new card.
  Task<UserInfo> refreshed =
      Web().UpdateUser(*Manager().State().userInfo.user, Manager().State().userInfo);
  ASSERT_TRUE(Await(refreshed, "the profile update after binding"));
  Manager().State().userInfo = refreshed.Result();
  const auto cards = Manager().State().userInfo.user->cards.value_or(std::vector<Card>{});
  ASSERT_EQ(cards.size(), 1u);

  Task<Vodomats> machines = Web().GetAllVodomats();
  ASSERT_TRUE(Await(machines, "all machines"));
  const std::optional<Vodomats> all = machines.Result();
  const auto repaired = Http().PostJson(
      "/admin/vodomats/broken",
      "{\"id\":\"" + all->vodomats.front().id.value_or("") + "\",\"broken\":false}");
  ASSERT_EQ(repaired.status, 200) << repaired.body;
  const Water water{3, std::stoi(all->vodomats.front().id.value_or("0")), false,
                    cards.front().bindingId};
  Task<BuyResp> buy = Web().Buy(water);
  ASSERT_TRUE(Await(buy, "the purchase"));
  const std::optional<BuyResp> bought = buy.Result();
  ASSERT_TRUE(bought->order);
  EXPECT_TRUE(Contains(bought->order->waterStatus.value_or(""), "принята"));

  // The follow-up asks for "/" and the order number, read over the held reply each time.
  BuyResp followed = *bought;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Contains(followed.order->waterStatus.value_or(""), "выполнил")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << followed.order->waterStatus.value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Task<BuyResp> poll = Web().GetOrder(bought->order->id, followed);
    ASSERT_TRUE(Await(poll, "the order state"));
    followed = poll.Result();
  }

  Task<Orders> orders = Web().GetHistory();
  ASSERT_TRUE(Await(orders, "the history"));
  const std::optional<Orders> history = orders.Result();
  ASSERT_EQ(history->orders.size(), 1u);
  EXPECT_EQ(history->orders[0].id, bought->order->id);
  EXPECT_NO_THROW(history->orders[0].GetTimeCreated(Client().fakes.wallClock));

  Task<UserInfo> unbind = Web().UnbindCard(cards.front().Unbind(), Manager().State().userInfo);
  ASSERT_TRUE(Await(unbind, "the card unbinding"));
  Manager().State().userInfo = unbind.Result();
  EXPECT_EQ(Manager().State().userInfo.access_token, token);
  EXPECT_TRUE(Manager().State().userInfo.user->cards.value_or(std::vector<Card>{}).empty());
}

TEST_F(ClientWireTest, FeedbackWithTheClientsOwnJpegIsTaken) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  Picture photo(64, 48, 0xff3366ccu);
  const auto jpeg = Client().pictures.EncodeJpeg(photo, 100);
  ASSERT_TRUE(jpeg);
  Task<void> withPhoto = Web().PostFeedback("Кулер течёт", *jpeg);
  Task<void> withoutPhoto = Web().PostFeedback("Спасибо", std::nullopt);
  ASSERT_TRUE(Await(withPhoto, "the feedback with a photo"));
  ASSERT_TRUE(Await(withoutPhoto, "the feedback"));
  EXPECT_TRUE(Contains(DatabaseBytes(), "Кулер течёт"));
  EXPECT_TRUE(Contains(DatabaseBytes(), *jpeg));
}

TEST_F(ClientWireTest, AfterLogoutTheServiceRefusesTheTokenAndTheClientSignsOut) {
  ASSERT_NO_FATAL_FAILURE(SignInThroughTheClient());
  const std::string token = *Manager().State().userInfo.access_token;
  Task<void> logout = Web().Logout();
  ASSERT_TRUE(Await(logout, "the logout"));

  // The revoked token, sent again, is refused with 403: the client resets its session.
  Manager().State().userInfo.access_token = token;
  Manager().SwitchScreen(Screen::Home);
  Task<UserInfo> user = Web().GetUserData(Manager().State().userInfo);
  ASSERT_TRUE(RunUntil([&] { return user.Done(); }));
  EXPECT_THROW(std::rethrow_exception(user.Error()), SessionExpired);
  EXPECT_EQ(Manager().State().userInfo, UserInfo{});
  EXPECT_EQ(Manager().activeScreenIndex, Screen::PhoneEntry);
  EXPECT_FALSE(Client().fakes.log.Contains(token)) << "the client never logs the token";
}

}  // namespace
}  // namespace rorizar::devserver_test
