#pragma once

#include <boost/describe.hpp>

#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/view.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

// Where a signed-in customer lands: the bonus balance and, on request, the purchase history.
// Every time it is shown it also refreshes what the rest of the client relies on: the customer
// record, the machine list kept for offline use and, while missing, the promotions with their
// pictures.
class HomeScreen final : public Component {
  RORIZAR_COMPONENT(HomeScreen)
 public:
  Weak<Label> pointsCount;
  Weak<RecyclingList> historyList;
  Weak<View> historyPopUp;
  // Says that there is no order yet, where a bare panel would look broken.
  Weak<View> noOrdersNotice;

  // Opens the history panel and loads the orders into it, showing the newest end of the list.
  Task<void> ShowHistory();
  void HideHistory();

  BOOST_DESCRIBE_CLASS(HomeScreen, (),
                       (pointsCount, historyList, historyPopUp, noOrdersNotice, ShowHistory,
                        HideHistory),
                       (), ())

 protected:
  void OnEnable() override;

 private:
  // Every activation: the customer record, then the machine list kept for offline use, then the
  // promotions while they are missing, each only while the customer is still signed in.
  Task<void> LoadHome();
  // Static: the screen may be gone by the time a step starts.
  static Task<void> RefreshUser(ScreenContext ctx, Weak<HomeScreen> self);
  static Task<void> RefreshMachines(ScreenContext ctx);
  static Task<void> LoadPromotions(ScreenContext ctx);
};

}  // namespace rorizar
