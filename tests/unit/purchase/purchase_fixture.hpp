#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text_input.hpp"
#include "purchase/payment_screen.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_fixture.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar::purchase_test {

using fakes::ClientHarness;
using fakes::FakeHttp;

// The service address and paths of the real layout.
inline const std::string kService = "http://127.0.0.1:8080";
inline const std::string kBuyUrl = kService + "/api/v1/buy";
inline const std::string kPricePrefix = kService + "/api/v1/water/price";
inline constexpr std::int32_t kOrderId = 77;
inline const std::string kOrderUrl = kService + "/api/v1/order/77";

// A screen that loads nothing when shown.
inline constexpr std::int32_t kSettingsScreen = Screen::Settings;

inline constexpr const char* kLitres = "PaymentScreen/Litres/Input";
inline constexpr const char* kSum = "PaymentScreen/Sum/Input";
inline constexpr const char* kLitresNote = "PaymentScreen/LitresNote";
inline constexpr const char* kAmountNote = "PaymentScreen/AmountNote";
inline constexpr const char* kPopUpMessage = "PopUp/Message";
inline constexpr const char* kBuy = "PaymentScreen/Buy";
inline constexpr const char* kTimerPopUp = "PaymentScreen/TimerPopUp";
inline constexpr const char* kStatus = "PaymentScreen/TimerPopUp/Panel/Status";
inline constexpr const char* kLoading = "PaymentScreen/TimerPopUp/Panel/Loading";
inline constexpr const char* kDone = "PaymentScreen/TimerPopUp/Panel/Done";
inline constexpr const char* kError = "PaymentScreen/TimerPopUp/Panel/Error";
inline constexpr const char* kGoToSettings = "PaymentScreen/GoToSettingsPopUp";
inline constexpr const char* kCardChoice = "PaymentScreen/ChoseCardPopUp";
inline constexpr const char* kCardRows = "PaymentScreen/ChoseCardPopUp/Panel/Cards";
inline const char* const kPresets[] = {"PaymentScreen/Presets/Litres5",
                                       "PaymentScreen/Presets/Litres10",
                                       "PaymentScreen/Presets/Litres19"};

inline constexpr Color kPresetNormal = Color::Rgba(15, 28, 68, 255);
inline constexpr Color kGreen = Color::Rgba(102, 172, 44, 255);

inline constexpr const char* kAccepted = "Заявка принята";

// The follow-up's texts, and the machine's words for an order's ends.
inline constexpr const char* kWaitText =
    "Пожалуйста подождите, водомат обработает заказ в течение\n";
inline constexpr const char* kSuccessText =
    "Баланс водомата пополнен на 17.50.\nУстановите емкость для воды и нажмите кнопку СТАРТ на "
    "водомате.";
inline constexpr const char* kCancelledText = "Не удалось выполнить заказ.";
inline constexpr const char* kTimeOutText =
    "Произошла ошибка! Пожалуйста, обратитесь в службу поддержки";
inline constexpr const char* kSent = "Заявка отправлена на водомат";
inline constexpr const char* kCancelled = "Заказ отменен: водомат не смог выдать воду";

inline Rorizar Machine(std::int32_t number = 12, float cachedTariff = 4) {
  Rorizar machine;
  machine.address = "Street " + std::to_string(number);
  machine.region = Region{5, "Пермь"};
  machine.id = std::to_string(1000 + number);
  machine.externalNumber = number;
  machine.waterCost = cachedTariff;
  return machine;
}

inline std::vector<Card> Cards(int count) {
  std::vector<Card> cards;
  for (int i = 1; i <= count; ++i) {
    cards.push_back(Card{"4242 **** **** 000" + std::to_string(i), "binding-" + std::to_string(i)});
  }
  return cards;
}

inline std::string OrderReply(const std::string& waterStatus) {
  return R"({"order":{"id":77,"amount":66.5,"waterStatus":")" + waterStatus + "\"}}";
}

// The service as the payment screen sees it: a price for every machine, a purchase that is
// accepted as order 77 unless told otherwise, and order 77 in whatever state the test sets.
class Service {
 public:
  std::string price = "3.5";
  std::optional<HttpResponse> buyReply;  // default: order 77 accepted
  std::string orderStatus = kAccepted;
  std::optional<std::string> orderBody;  // instead of order 77 with `orderStatus`

  void Install(FakeHttp& http) {
    http.SetHandler([this](const HttpRequest& request) {
      if (request.url.rfind(kPricePrefix, 0) == 0) return FakeHttp::Ok(price);
      if (request.url == kBuyUrl) return buyReply ? *buyReply : FakeHttp::Ok(OrderReply(kAccepted));
      if (request.url == kOrderUrl)
        return FakeHttp::Ok(orderBody.value_or(OrderReply(orderStatus)));
      return FakeHttp::Unreachable();
    });
  }
};

// The real layout on fakes, started signed out (the phone entry screen, where nothing loads),
// then given a customer by hand, so the payment screen's own requests are all there is.
class PaymentClient {
 public:
  explicit PaymentClient(std::string language = "Russian") : client(Options(std::move(language))) {
    service.Install(client.fakes.http);
    client.Frames(1);
    AppManager& manager = Manager();
    manager.State().userInfo.access_token = "session-token";
    manager.State().userInfo.user->cards = std::vector<Card>{};
  }

  static ClientHarness::Options Options(std::string language) {
    ClientHarness::Options options;
    options.language = std::move(language);
    return options;
  }

  AppManager& Manager() { return fakes::Manager(client); }
  PaymentScreen& Screen() {
    PaymentScreen* screen = client.Get<PaymentScreen>("PaymentScreen");
    if (screen == nullptr) throw std::runtime_error("the layout has no PaymentScreen");
    return *screen;
  }
  User& Customer() { return *Manager().State().userInfo.user; }

  // The way in from a machine's Pay action; runs until the price has arrived.
  void Open(const Rorizar& machine = Machine()) {
    Manager().PaymentScreen(machine);
    client.Frames(3);
  }

  // Back to somewhere else first, as a customer who picks another machine does: switching to the
  // screen already shown would not activate it again.
  void Reopen(const Rorizar& machine) {
    Manager().SwitchScreen(kSettingsScreen);
    client.Frames(1);
    Open(machine);
  }

  // Types into a field from empty, as a customer who cleared it first; the sum field reacts when
  // its edit ends.
  void Enter(const char* path, const std::string& text) {
    client.Get<TextInput>(path)->SetTextWithoutNotify("");
    client.Type(path, text);
    if (std::string(path) == kSum) client.Get<TextInput>(path)->EndEdit();
    client.Frames(1);
  }

  // Which preset buttons are lit, as 0, 1, 2 in button order.
  std::vector<int> LitPresets() {
    std::vector<int> lit;
    for (int i = 0; i < 3; ++i) {
      const Color color = client.Get<Image>(kPresets[i])->color;
      if (color == kGreen) {
        lit.push_back(i);
      } else {
        EXPECT_EQ(color, kPresetNormal) << kPresets[i];
      }
    }
    return lit;
  }

  // The purchases sent, as the service read them.
  std::vector<Water> Purchases() {
    std::vector<Water> sent;
    for (const HttpRequest& request : client.fakes.http.SentTo(kBuyUrl)) {
      sent.push_back(FromJson<Water>(request.body.value_or("")));
    }
    return sent;
  }

  int ShownScreen() { return fakes::ShownScreen(client); }

  // A customer with one card who buys 5 litres (17.50 at the default tariff of 3.5).
  void BuyWithOneCard() {
    Customer().cards = Cards(1);
    Open();
    EXPECT_TRUE(client.Tap(kPresets[0]));
    EXPECT_TRUE(client.Tap(kBuy));
    client.Frames(1);
  }

  std::size_t OrderRequests() { return client.fakes.http.SentTo(kOrderUrl).size(); }

  // Runs until the follow-up's countdown shows `seconds`, failing after `limit` seconds.
  bool RunUntilCountdown(int seconds, double limit = 130) {
    const std::string shown = "\n" + std::to_string(seconds) + " с.";
    return client.RunUntil([&] { return client.Text(kStatus).find(shown) != std::string::npos; },
                           limit);
  }

  // Before the client: the client's transport answers from it until the very end.
  Service service;
  ClientHarness client;
};

}  // namespace rorizar::purchase_test
