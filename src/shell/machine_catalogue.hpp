#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/records.hpp"
#include "platform/runtime/task.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

struct Platform;

// The one owner of the network's machine list, owned by the app for the whole run: it loads the
// stored list at start-up, refreshes it from a reply of the all-machines endpoint, writes it to
// the store and hands it out. A list of a whole network takes several frames to decode and as
// many to write out, so both are done off the UI thread, once per list; the screens await the
// catalogue instead of decoding or writing the list themselves.
//
// The list handed out is shared and never changed: a refresh replaces it whole, and whoever still
// holds the previous one (a selection on screen) keeps it until it lets go.
class MachineCatalogue {
 public:
  explicit MachineCatalogue(Platform& platform);
  ~MachineCatalogue();
  MachineCatalogue(const MachineCatalogue&) = delete;
  MachineCatalogue& operator=(const MachineCatalogue&) = delete;

  // Every machine, as last loaded or refreshed (in the order the service sent them); never null.
  const std::shared_ptr<const Vodomats>& All() const { return all_; }
  const std::vector<Rorizar>& Machines() const { return all_->vodomats; }

  // Reads the stored list, decoded off the UI thread, unless a list was loaded or received
  // already. A stored list that does not decode is written to the log and leaves the list as it
  // was: the screens that need one fetch it again.
  Task<void> Load();
  // Whether a load is under way, and a wait (tested once per frame) for its end.
  bool Loading() const { return loading_; }
  ConditionWait UntilLoaded() const;

  // Takes a reply of the all-machines endpoint: decodes it off the UI thread, writes the decoded
  // list out for the store there too, and then, if `wanted` still says so (the customer may have
  // signed out meanwhile, and the cleared store must stay clear), makes it the list and puts it
  // into the store with the time of the save, flushed at once in the background. A reply that
  // is the very text the list was read from is not decoded again: the list stays, and only the
  // time of the save changes (and the list's text, if the store lost it). A reply that does not
  // decode fails the task and changes nothing. A reply that comes while another is still on its
  // way waits for it and is then compared with it. True when the list was taken.
  Task<bool> Refresh(std::string reply, std::function<bool()> wanted);

  // Makes `list` the list, without storing it.
  void Replace(Vodomats list);

  // The size and hash of a text: two texts of the same fingerprint are taken to be the same
  // text. A service that forged a collision would only keep the list it sent before, which it
  // could have sent again anyway.
  using Fingerprint = std::pair<std::size_t, std::size_t>;

 private:
  void Adopt(std::shared_ptr<const Vodomats> list);

  Platform& platform_;
  std::shared_ptr<const Vodomats> all_;
  bool loading_ = false;
  bool refreshing_ = false;
  bool loaded_ = false;
  // Of the text the list was read from (the stored one or a reply); none for a list set by hand.
  std::optional<Fingerprint> source_;
  Lifetime life_;
};

}  // namespace rorizar
