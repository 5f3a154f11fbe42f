#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/records.hpp"
#include "machines/ui_bubble_popup_quellan.hpp"
#include "platform/background_work.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/view.hpp"
#include "shell/machine_selection.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

// The machines a customer can use: near the device when it knows where it is, else every machine
// of the customer's city, as a list of addresses or on the map. Each time it is shown it makes
// sure the list of all machines is cached (fetching it when missing or stale), waits up to ten
// seconds for a location fix, and lists the result. A search filters the city's cached machines
// by address or number; a row's button and a machine's marker open the payment screen.
class AddressesScreen final : public Component {
  RORIZAR_COMPONENT(AddressesScreen)
 public:
  Weak<View> map;
  Weak<View> addressesList;
  Weak<Button> mapBTN;
  Weak<Button> addressesBTN;
  Weak<RecyclingList> addressesLSR;
  Weak<MapView> mapObject;
  Weak<TextInput> searchInput;
  Weak<View> nothingFound;
  Weak<UIBubblePopupQuellan> bubble;
  // Shown instead of the list when the customer's city has no machine at all.
  Weak<View> emptyCityNotice;
  // Says that the position is still being looked for while the city's machines stand in for the
  // near list.
  Weak<View> locatingNotice;

  void ActivateAddresses();
  void ActivateMap();
  void SetMapOnUser();
  Task<void> SearchButton();

  BOOST_DESCRIBE_CLASS(AddressesScreen, (),
                       (map, addressesList, mapBTN, addressesBTN, addressesLSR, mapObject,
                        searchInput, nothingFound, bubble, emptyCityNotice, locatingNotice,
                        ActivateAddresses, ActivateMap, SetMapOnUser, SearchButton),
                       (), ())

 protected:
  void OnEnable() override;

 private:
  Task<void> Activate();
  void RequestGPS();
  Task<void> GetAddresesOnEnable();
  MachineSelection SearchVodomat(const std::string& searchText) const;
  Task<void> SetMapParameters();
  void ResetMapParameters();

  void ColourTabs(bool mapActive);
  void ShowList();
  // Lists the city's machines at once while the location wait runs, with the notice.
  void ShowCityWhileLocating();
  // Shows the list that arrived in the panel the customer is on; `shownBefore` is what was
  // listed until it came.
  void ShowArrivedList(const MachineSelection& shownBefore);
  bool CacheIsFresh() const;
  // What the last showing listed, near or city, for a search that is emptied.
  enum class Listed { None, Near, City };
  void RememberListed(Listed kind);

  // Ordering a city of a whole network by number would hold a frame: it is done off the UI
  // thread, once per list and city, and kept here only while that list is the catalogue's.
  static Task<void> SortCity(ScreenContext ctx, Weak<AddressesScreen> self,
                             BackgroundWork& background);
  // The customer's city's machines, from what SortCity kept when it is of the catalogue's list.
  MachineSelection CityList();
  bool HasSortedCity(const std::shared_ptr<const Vodomats>& list, std::int32_t tid) const;

  Listed listed_ = Listed::None;
  MachineSelection listedNear_;
  // Not the list itself: a list the catalogue let go of is not kept alive for its city.
  std::weak_ptr<const Vodomats> sortedFrom_;
  std::int32_t sortedTid_ = 0;
  std::vector<std::uint32_t> sortedCity_;
};

}  // namespace rorizar
