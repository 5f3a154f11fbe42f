#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "platform/date_time.hpp"
#include "platform/ui/recycling_list.hpp"
#include "shell/app_manager.hpp"
#include "shell/payment_entry.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_fixture.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/record_defaults_guard.hpp"

namespace rorizar::machines_test {

using fakes::ClientHarness;
using fakes::FakeHttp;

inline const std::string kService = "http://127.0.0.1:8080";
inline const std::string kAllUrl = kService + "/api/v1/vodomats";
inline const std::string kNearUrl = kService + "/api/v1/vodomats/near";
constexpr std::int32_t kAddressesScreen = Screen::Addresses;
constexpr std::int32_t kSettingsScreen = Screen::Settings;
constexpr std::int32_t kPerm = 5;

inline const std::string kScreen = "AddressesScreen";
inline const std::string kRows = "AddressesScreen/List/Rows";
inline const std::string kSearch = "AddressesScreen/Search/Input";
inline const std::string kNothingFound = "AddressesScreen/Search/NothingFound";
inline const std::string kEmptyCity = "AddressesScreen/List/EmptyCity";
inline const std::string kLocating = "AddressesScreen/Search/Locating";
inline const std::string kPopUpText = "PopUp/Message";

// A machine numbered `number` in city `tid` (0: no city), with an id of its own.
inline Rorizar Machine(std::int32_t number, std::string address, std::int32_t tid = kPerm,
                       std::int32_t distance = 0) {
  Rorizar machine;
  machine.externalNumber = number;
  machine.address = std::move(address);
  if (tid != 0)
    machine.region = Region{tid, tid == kPerm ? "Пермь" : "Город " + std::to_string(tid)};
  machine.id = "id-" + std::to_string(number) + "-" + machine.address.value_or("");
  machine.distance = distance;
  machine.map_lat = 58.0 + number * 0.001;
  machine.map_lon = 56.2 + number * 0.001;
  return machine;
}

inline Vodomats List(std::vector<Rorizar> machines) {
  return Vodomats{std::move(machines)};
}

// Stands in for the payment screen's controller.
class PaymentProbe final : public Component, public PaymentEntry {
  RORIZAR_COMPONENT(PaymentProbe)
 public:
  void InitializePayment(const Rorizar& vodomat) override { calls.push_back(vodomat); }
  std::vector<Rorizar> calls;
};

// A signed-in customer of Perm, a service that answers the two machine lists, and the addresses
// screen one switch away. Time is 2024-03-01 12:00 UTC; the device is in UTC.
class AddressesTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kNow = 1709294400;

  AddressesTest() { Restart(); }

  // A new client, not yet started, before the same service.
  void Restart() {
    client.reset();
    ClientHarness::Options options;
    options.start = false;
    options.language = language;
    client = std::make_unique<ClientHarness>(std::move(options));
    client->fakes.wallClock.SetNowUnixSeconds(kNow);
    client->fakes.http.SetHandler([this](const HttpRequest& request) {
      if (request.url == kAllUrl) return FakeHttp::Ok(ToJson(all));
      if (request.url.rfind(kNearUrl, 0) == 0) {
        if (nearStatus != 200) return FakeHttp::Status(nearStatus, R"({"error":"expired"})");
        return FakeHttp::Ok(ToJson(near));
      }
      // The home screen's own requests: anything that decodes.
      return FakeHttp::Ok("{}");
    });
  }

  // Signs in with a stored session (and whatever the test put in the store), lets the home
  // screen settle, then forgets its requests.
  void Start() {
    client->fakes.store.SetString(
        "userInfo", R"({"access_token":"token-1","user":{"region":{"tid":5,"name":"Пермь"}}})");
    client->scene->Start();
    client->RunFor(1);
    client->fakes.http.ClearSent();
  }

  // The stored list and its time, `hoursAgo` before now (negative: in the future).
  void StoreList(const Vodomats& list, double hoursAgo) {
    client->fakes.store.SetString("allVodomats", ToJson(list));
    const DateTime saved =
        LocalFromUnixSeconds(static_cast<double>(kNow) - hoursAgo * 3600, client->fakes.wallClock);
    client->fakes.store.SetString("savedTime", GeneralDateTimeText(saved));
  }

  void Open() { Manager().SwitchScreen(kAddressesScreen); }
  void Leave() { Manager().SwitchScreen(kSettingsScreen); }

  AppManager& Manager() {
    AppManager* manager = client->Get<AppManager>("AppManager");
    if (manager == nullptr) throw std::runtime_error("no AppManager in the layout");
    return *manager;
  }
  RecyclingList& Rows() { return *client->Get<RecyclingList>(kRows); }

  // The numbers of the current list, in its order.
  std::vector<std::int32_t> CurrentNumbers() {
    std::vector<std::int32_t> numbers;
    for (const Rorizar& m : Manager().State().currentVodomats.Machines())
      numbers.push_back(m.externalNumber);
    return numbers;
  }
  // What the rows on screen read, top first.
  std::vector<std::string> RowTexts() {
    std::vector<std::string> texts;
    for (const Weak<View>& row : Rows().Rows()) {
      View* v = row.Get();
      if (v == nullptr || !v->activeSelf()) continue;
      texts.push_back(v->Find("Number")->GetComponent<Label>()->text);
    }
    return texts;
  }
  std::size_t SentTo(const std::string& prefix) const {
    std::size_t count = 0;
    for (const auto& sent : client->fakes.http.Sent()) {
      if (sent.request.url.rfind(prefix, 0) == 0) ++count;
    }
    return count;
  }

  PaymentProbe& ReplacePaymentController() {
    View* screen = client->scene->Screens()[Screen::Payment];
    std::vector<PaymentEntry*> existing;
    screen->GetComponentsInChildren(existing, true);
    for (PaymentEntry* entry : existing) Destroy(*dynamic_cast<Component*>(entry));
    return screen->AddComponent<PaymentProbe>();
  }

  fakes::RecordDefaultsGuard reset;
  Vodomats all = List({Machine(30, "ул. Ленина, 3"), Machine(10, "ул. Мира, 12"),
                       Machine(5, "Казань, 1", 4), Machine(20, "ул. Пушкина, 7")});
  Vodomats near =
      List({Machine(20, "ул. Пушкина, 7", kPerm, 350), Machine(10, "ул. Мира, 12", kPerm, 900)});
  long nearStatus = 200;
  std::string language = "Russian";
  std::unique_ptr<ClientHarness> client;
};

}  // namespace rorizar::machines_test
