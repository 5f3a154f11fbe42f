#include "machines/addresses_screen.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "backend/json.hpp"
#include "backend/percent_encoding.hpp"
#include "backend/store_keys.hpp"
#include "backend/web_handler.hpp"
#include "machines/vodomat_search.hpp"
#include "platform/background_work.hpp"
#include "platform/customer_texts.hpp"
#include "platform/date_time.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/image.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/pop_up.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"

namespace rorizar {
namespace {

constexpr Color kActiveTab = Color::Rgba(15, 28, 68, 255);
constexpr Color kInactiveTab = Color::Rgba(128, 128, 128, 255);

bool SameMachines(const MachineSelection& a, const MachineSelection& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

constexpr double kSecondsPerDay = 86400;
constexpr int kLocationBudget = 10;

// The customer's city; none when the session has no customer or the customer no city, and then
// no machine belongs to it.
std::optional<Region> CustomerRegion(const AppState& state) {
  const auto& user = state.userInfo.user;
  if (!user || !user->region) return std::nullopt;
  return user->region;
}

// The machine list and the customer's city it is read for; none while either is missing.
struct CatalogueAndCity {
  const MachineCatalogue& catalogue;
  Region city;
};

std::optional<CatalogueAndCity> CustomersCity(const ScreenContext& ctx) {
  const AppState* state = ctx.FindState();
  const MachineCatalogue* catalogue = ctx.FindCatalogue();
  if (state == nullptr || catalogue == nullptr) return std::nullopt;
  std::optional<Region> city = CustomerRegion(*state);
  if (!city) return std::nullopt;
  return CatalogueAndCity{*catalogue, std::move(*city)};
}

void SetTabColour(const Weak<Button>& tab, Color colour) {
  if (Button* button = tab.Get()) {
    if (Image* image = button->view().GetComponent<Image>()) image->color = colour;
  }
}

void SetShown(const Weak<View>& view, bool shown) {
  if (View* v = view.Get()) v->SetActive(shown);
}

// Hides a notice however the sequence that showed it ends, a failed request included.
class HiddenAtEnd {
 public:
  explicit HiddenAtEnd(Weak<View> notice) : notice_(std::move(notice)) {}
  ~HiddenAtEnd() { SetShown(notice_, false); }
  HiddenAtEnd(const HiddenAtEnd&) = delete;
  HiddenAtEnd& operator=(const HiddenAtEnd&) = delete;

 private:
  Weak<View> notice_;
};

}  // namespace

void AddressesScreen::OnEnable() {
  if (RecyclingList* list = addressesLSR.Get(); list != nullptr && !list->Source()) {
    list->SetSource(ListedMachines(ScreenContext(*this)));
  }
  // Spawned, not a routine: leaving the screen does not cancel an activation under way.
  Spawn(Activate());
}

Task<void> AddressesScreen::Activate() {
  SetShown(nothingFound, false);
  RequestGPS();
  Task<void> load = GetAddresesOnEnable();
  co_await load;
}

void AddressesScreen::RequestGPS() {
  Platform& p = platform();
  p.permissions.RequestPermission(Permissions::kFineLocation);
  if (p.permissions.HasPermission(Permissions::kFineLocation)) p.location.Start(0.5f, 10);
}

bool AddressesScreen::CacheIsFresh() const {
  const ScreenContext ctx(*this);
  const AppManager* manager = ctx.FindManager();
  const AppState* state = ctx.FindState();
  const MachineCatalogue* catalogue = ctx.FindCatalogue();
  if (manager == nullptr || state == nullptr || catalogue == nullptr ||
      catalogue->Machines().empty()) {
    return false;
  }
  if (!platform().store.HasKey(StoreKey::kSavedTime) || manager->debugging) return false;
  const WallClock& clock = platform().wallClock;
  const double age =
      UnixSecondsFromLocal(LocalNow(clock), clock) - UnixSecondsFromLocal(state->savedTime, clock);
  // Whole days, truncated toward zero: under 48 hours, and any time in the future, is fresh.
  return static_cast<long long>(age / kSecondsPerDay) <= 1;
}

Task<void> AddressesScreen::GetAddresesOnEnable() {
  const ScreenContext ctx(*this);
  // `this` may be gone after any suspension: what the sequence needs is taken now.
  const Weak<AddressesScreen> self = WeakAs(this);
  Platform& p = platform();
  Log& log = p.log;

  // The catalogue holds the stored list from start-up on; a load still under way is awaited.
  if (ctx.Catalogue().Loading()) {
    ConditionWait loaded = ctx.Catalogue().UntilLoaded();
    co_await loaded;
    ctx.Check();
  }

  if (!CacheIsFresh()) {
    // A refused session ends the step before any list comes. The text is the catalogue's to
    // decode, off the UI thread and only when it is not the list it holds already.
    Task<std::string> asking = ctx.Web().GetAllVodomatsText();
    std::string reply = co_await ctx.Step(std::move(asking));
    // A list is taken whatever the session's token looks like.
    co_await ctx.Step(ctx.Catalogue().Refresh(std::move(reply), nullptr));
  }

  // Up to eleven looks at the location service over ten seconds. Without a fix yet, ten seconds
  // of a blank list would look like no machine at all: the city's machines are listed at once,
  // with a word that the position is being looked for, until the near list replaces them.
  Location& location = p.location;
  if (location.Status() != LocationStatus::Running) {
    Task<void> sorting = SortCity(ctx, self, p.background);
    co_await sorting;
  }
  std::optional<HiddenAtEnd> locating;
  if (location.Status() != LocationStatus::Running) {
    if (AddressesScreen* screen = self.Get()) {
      screen->ShowCityWhileLocating();
      locating.emplace(screen->locatingNotice);
    }
  }
  float latitude = 0;
  float longitude = 0;
  int budget = kLocationBudget;
  while (true) {
    if (location.Status() != LocationStatus::Running) {
      // A refusal is final: waiting out the budget on it would only keep the note up for
      // nothing, so the city list stays without a word of a time-out.
      if (location.Status() == LocationStatus::Failed) break;
      if (budget >= 1) {
        SecondsWait second = Seconds(1);
        co_await second;
        ctx.Check();
        --budget;
        continue;
      }
      log.Info("Timed out");
      break;
    }
    if (budget <= 0) {
      log.Info("Timed out");
    } else if (location.Status() == LocationStatus::Running) {
      const LocationFix fix = location.LastFix();
      latitude = fix.latitude;
      longitude = fix.longitude;
    }
    break;
  }

  std::string query;
  if (latitude != 0 && longitude != 0) {
    // Machine text for the service: invariant digits, whatever the device's language.
    query = "/?lat=" + PercentEncode(GeneralText(latitude, 7)) +
            "&lng=" + PercentEncode(GeneralText(longitude, 7));
  }

  if (!query.empty()) {
    Task<Vodomats> asking = ctx.Web().GetNearVodomats(query);
    Vodomats near = co_await ctx.Step(std::move(asking));
    if (near.vodomats.empty()) {
      // Nothing near lists the city instead.
      Task<void> sorting = SortCity(ctx, self, p.background);
      co_await sorting;
    }
    // The service's order: nearest first.
    AppState& state = ctx.State();
    const MachineSelection shownBefore = state.currentVodomats;
    state.currentVodomats =
        MachineSelection::Whole(std::make_shared<const Vodomats>(std::move(near)));
    // Nothing near: the screen falls back to the city's list.
    const bool nothingNear = state.currentVodomats.empty();
    if (AddressesScreen* screen = self.Get()) {
      screen->ShowArrivedList(shownBefore);
      screen->RememberListed(nothingNear ? Listed::City : Listed::Near);
    }
  } else {
    Task<void> sorting = SortCity(ctx, self, p.background);
    co_await sorting;
    AppState* state = ctx.FindState();
    AddressesScreen* screen = self.Get();
    if (state != nullptr && screen != nullptr) {
      const MachineSelection shownBefore = state->currentVodomats;
      state->currentVodomats = screen->CityList();
      screen->ShowArrivedList(shownBefore);
      screen->RememberListed(Listed::City);
    }
  }
}

void AddressesScreen::RememberListed(Listed kind) {
  listed_ = kind;
  listedNear_ = {};
  // The city's list is made again when it is wanted rather than held twice: a city can be big,
  // while a near list is a few machines.
  const AppState* state = ScreenContext(*this).FindState();
  if (kind == Listed::Near && state != nullptr) listedNear_ = state->currentVodomats;
}

bool AddressesScreen::HasSortedCity(const std::shared_ptr<const Vodomats>& list,
                                    std::int32_t tid) const {
  return list != nullptr && sortedFrom_.lock() == list && sortedTid_ == tid;
}

// The city's machines, by position in the catalogue's list: nothing of the list is copied.
MachineSelection AddressesScreen::CityList() {
  const std::optional<CatalogueAndCity> found = CustomersCity(ScreenContext(*this));
  if (!found) return {};
  const MachineCatalogue& catalogue = found->catalogue;
  const std::int32_t tid = found->city.tid;
  if (!HasSortedCity(catalogue.All(), tid)) {
    // A showing sorts before it lists; only a tap that comes between a new list and its sort
    // gets here, and it must not list the previous list's machines.
    sortedCity_ = CityVodomats(catalogue.Machines(), tid);
    sortedFrom_ = catalogue.All();
    sortedTid_ = tid;
  }
  return MachineSelection::Picked(catalogue.All(), sortedCity_);
}

Task<void> AddressesScreen::SortCity(ScreenContext ctx, Weak<AddressesScreen> self,
                                     BackgroundWork& background) {
  // A list that replaced the one being sorted is sorted in its turn; a few turns at most, since
  // a customer cannot wait on a service that keeps sending new lists.
  constexpr int kTurns = 3;
  for (int turn = 0; turn < kTurns; ++turn) {
    const std::optional<CatalogueAndCity> found = CustomersCity(ctx);
    AddressesScreen* screen = self.Get();
    if (screen == nullptr || !found) co_return;
    std::shared_ptr<const Vodomats> list = found->catalogue.All();
    const std::int32_t tid = found->city.tid;
    if (screen->HasSortedCity(list, tid)) co_return;
    // The work owns what it reads and writes: this task may be gone when it runs.
    auto sorted = std::make_shared<std::vector<std::uint32_t>>();
    Task<void> sorting = InBackground(
        background, [list, tid, sorted] { *sorted = CityVodomats(list->vodomats, tid); });
    co_await sorting;
    ctx.Check();
    screen = self.Get();
    if (screen == nullptr || ctx.FindState() == nullptr || ctx.FindCatalogue() == nullptr) {
      co_return;
    }
    const std::optional<CatalogueAndCity> now = CustomersCity(ctx);
    if (!now || now->catalogue.All() != list || now->city.tid != tid) continue;
    screen->sortedCity_ = std::move(*sorted);
    screen->sortedFrom_ = list;
    screen->sortedTid_ = tid;
    co_return;
  }
}

void AddressesScreen::ColourTabs(bool mapActive) {
  SetTabColour(mapBTN, mapActive ? kActiveTab : kInactiveTab);
  SetTabColour(addressesBTN, mapActive ? kInactiveTab : kActiveTab);
}

void AddressesScreen::ShowList() {
  ColourTabs(false);
  SetShown(nothingFound, false);
  SetShown(emptyCityNotice, false);
  SetShown(map, false);
  SetShown(addressesList, true);
  if (TextInput* input = searchInput.Get()) input->SetText("");
  if (RecyclingList* list = addressesLSR.Get()) {
    // Refilled even when empty, so no row of the previous list stays on screen.
    list->RefillCells();
  }
}

void AddressesScreen::ShowCityWhileLocating() {
  AppState* state = ScreenContext(*this).FindState();
  if (state == nullptr) return;
  state->currentVodomats = CityList();
  RememberListed(Listed::City);
  SetShown(locatingNotice, true);
  // The list may come only after a customer went to the map: they stay there, with the city's
  // machines placed on it.
  const View* mapPanel = map.Get();
  if (mapPanel != nullptr && mapPanel->activeSelf()) {
    ActivateMap();
    return;
  }
  ShowList();
  SetShown(locatingNotice, true);
}

void AddressesScreen::ActivateAddresses() {
  SetShown(locatingNotice, false);
  ShowList();
  const ScreenContext ctx(*this);
  AppState* state = ctx.FindState();
  if (state == nullptr || !state->currentVodomats.empty()) return;

  // Nothing nearby: the machines of the customer's city instead.
  state->currentVodomats = CityList();
  const std::optional<Region> city = CustomerRegion(*state);
  platform().log.Info(city ? std::to_string(city->tid) : std::string("no city"));
  ShowList();
  if (state->currentVodomats.empty()) {
    // The city has no machine either: saying so once beats the fallback message at every visit.
    SetShown(emptyCityNotice, true);
    return;
  }
  if (PopUp* popUp = ctx.FindPopUp()) {
    const std::string name = city && city->name ? *city->name : std::string();
    popUp->ShowMessage(Text(TextId::NoMachinesNearby, platform().localisation, {name}));
  }
}

void AddressesScreen::ShowArrivedList(const MachineSelection& shownBefore) {
  // A customer who went to the map while the list was on its way stays there; the markers are
  // placed again only when the list changed, so a map they already moved is left where it is.
  const View* mapPanel = map.Get();
  const bool onMap = mapPanel != nullptr && mapPanel->activeSelf();
  ActivateAddresses();
  if (!onMap) return;
  const AppState* state = ScreenContext(*this).FindState();
  if (state != nullptr && !SameMachines(state->currentVodomats, shownBefore)) {
    ActivateMap();
    return;
  }
  ColourTabs(true);
  SetShown(map, true);
  SetShown(addressesList, false);
}

void AddressesScreen::ActivateMap() {
  ColourTabs(true);
  SetShown(map, true);
  SetShown(addressesList, false);
  Spawn(SetMapParameters());
}

Task<void> AddressesScreen::SetMapParameters() {
  const ScreenContext ctx(*this);
  const Weak<AddressesScreen> self = WeakAs(this);
  ConditionWait ready = Until([ctx, self] {
    AddressesScreen* screen = self.Get();
    return screen == nullptr || ctx.SceneGoing() || screen->mapObject.Get() != nullptr;
  });
  co_await ready;
  ctx.Check();
  AddressesScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  MapView* mapView = screen->mapObject.Get();
  if (mapView == nullptr) co_return;

  mapView->SetZoom(11);
  screen->ResetMapParameters();
  // Without any fix this is latitude 0, longitude 0; placing the markers moves it on.
  const LocationFix fix = screen->platform().location.LastFix();
  mapView->SetCenter(fix.latitude, fix.longitude);
  if (UIBubblePopupQuellan* quellan = screen->bubble.Get()) {
    Spawn(quellan->Initialise(ctx.State().currentVodomats));
  }
}

void AddressesScreen::ResetMapParameters() {
  if (MapView* mapView = mapObject.Get()) mapView->markers().RemoveAll();
  if (UIBubblePopupQuellan* quellan = bubble.Get()) {
    quellan->markers.clear();
    quellan->groups.clear();
  }
}

void AddressesScreen::SetMapOnUser() {
  MapView* mapView = mapObject.Get();
  if (mapView == nullptr) return;
  Location& location = platform().location;
  const LocationFix fix = location.LastFix();
  // Without a fix the map would jump to the ocean off Africa and say nothing.
  if (location.Status() != LocationStatus::Running || fix.latitude == 0 || fix.longitude == 0) {
    if (PopUp* popUp = ScreenContext(*this).FindPopUp()) {
      popUp->ShowMessage(Text(TextId::NoPosition, platform().localisation));
    }
    return;
  }
  mapView->SetZoom(14);
  mapView->SetCenter(fix.latitude, fix.longitude);
}

MachineSelection AddressesScreen::SearchVodomat(const std::string& searchText) const {
  const std::optional<CatalogueAndCity> found = CustomersCity(ScreenContext(*this));
  if (!found) return {};
  const MachineCatalogue& catalogue = found->catalogue;
  return MachineSelection::Picked(
      catalogue.All(), SearchVodomats(catalogue.Machines(), found->city.tid, searchText));
}

Task<void> AddressesScreen::SearchButton() {
  TextInput* input = searchInput.Get();
  const std::string text = input != nullptr ? input->text() : std::string();
  AppState* state = ScreenContext(*this).FindState();
  if (state == nullptr) co_return;
  if (text.empty()) {
    // No search is the list the screen showed before any search, at once: going through the
    // location wait again kept the last search's "nothing found" up for ten seconds.
    SetShown(nothingFound, false);
    state->currentVodomats = listed_ == Listed::Near ? listedNear_ : CityList();
    if (RecyclingList* list = addressesLSR.Get()) list->RefillCells();
    SetShown(emptyCityNotice, state->currentVodomats.empty() && listed_ != Listed::None);
    co_return;
  }
  SetShown(nothingFound, false);
  SetShown(emptyCityNotice, false);
  SetShown(locatingNotice, false);
  state->currentVodomats = SearchVodomat(text);
  if (RecyclingList* list = addressesLSR.Get()) list->RefillCells();
  if (state->currentVodomats.empty()) SetShown(nothingFound, true);
}

}  // namespace rorizar
