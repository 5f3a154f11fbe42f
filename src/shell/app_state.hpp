#pragma once

#include "backend/records.hpp"
#include "platform/date_time.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/signal.hpp"
#include "shell/machine_selection.hpp"

namespace rorizar {

struct Platform;

// The records several screens share, kinds a screen can watch.
enum class SharedRecord { Customer, History, Promotions, Cities, Machines };

// The records several screens share, owned by the app for the whole run and reached through the
// screen context: the customer's session, the purchase history, the promotions, the cities, the
// machines the addresses screen lists and the map receives, the time the machine list was saved,
// and whether the service is out of reach. Every machine of the network is the catalogue's
// (MachineCatalogue); the selection here points into it.
//
// A screen that replaces a record says so with Changed, and the screens that show it hear it
// through `changed` instead of reading it again on a guess.
class AppState {
 public:
  AppState() = default;
  explicit AppState(Platform&) {}
  // Ends the waits for a change that will not come now.
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  UserInfo userInfo;
  Orders orders;
  Stocks stocks;
  MachineSelection currentVodomats;
  Regions regions;
  DateTime savedTime{1992, 4, 29};
  bool noInternet = false;

  bool SignedIn() const { return userInfo.access_token && !userInfo.access_token->empty(); }

  void Changed(SharedRecord record) { changed.Emit(record); }
  Signal<SharedRecord> changed;

  // Completes after the next change of `record`, in the frame after it, so that whoever made
  // the change finishes first. Ends the awaiting sequence (SequenceEnded) when the state goes
  // before the change comes.
  Task<void> Next(SharedRecord record);

 private:
  Signal<> ending_;
};

}  // namespace rorizar
