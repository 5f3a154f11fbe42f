#include "shell/machine_catalogue.hpp"

#include <functional>
#include <string_view>
#include <utility>

#include "backend/json.hpp"
#include "backend/store_keys.hpp"
#include "platform/background_work.hpp"
#include "platform/date_time.hpp"
#include "platform/platform.hpp"

namespace rorizar {
namespace {

// A list on its way between a reply or the store and the catalogue. The background work shares
// it rather than borrowing from the task, which may be gone before the work is done.
struct Decoding {
  std::string text;
  std::shared_ptr<Vodomats> list;
  std::string written;
  MachineCatalogue::Fingerprint fingerprint;
  bool unchanged = false;  // the text is the one the list was read from: nothing was decoded
};

MachineCatalogue::Fingerprint FingerprintOf(const std::string& text) {
  return {text.size(), std::hash<std::string_view>{}(text)};
}

// Gives the text's buffer back. Assigning an empty string would not: the standard library keeps
// the buffer of a string that is assigned a short one.
void Release(std::string& text) {
  std::string().swap(text);
}

}  // namespace

MachineCatalogue::MachineCatalogue(Platform& platform)
    : platform_(platform), all_(std::make_shared<const Vodomats>()) {}

MachineCatalogue::~MachineCatalogue() = default;

ConditionWait MachineCatalogue::UntilLoaded() const {
  // The flag outlives the catalogue: a wait left over from a scene that went ends at once.
  const std::shared_ptr<const bool> life = life_.Flag();
  return Until([this, life] { return !*life || !loading_; });
}

Task<void> MachineCatalogue::Load() {
  if (loaded_ || loading_) co_return;
  auto saved = platform_.store.GetString(StoreKey::kAllVodomats);
  if (!saved) {
    loaded_ = true;
    co_return;
  }
  loading_ = true;
  auto job = std::make_shared<Decoding>();
  job->text = std::move(*saved);
  std::function<void()> decode = [job] {
    job->fingerprint = FingerprintOf(job->text);
    job->list = std::make_shared<Vodomats>(FromJsonInPlace<Vodomats>(job->text));
    Release(job->text);
  };
  const std::shared_ptr<const bool> life = life_.Flag();
  std::string failure;
  try {
    Task<void> work = InBackground(platform_.background, std::move(decode));
    co_await work;
  } catch (const JsonError& e) {
    failure = e.what();
  }
  // `this` is touched only while the flag says the catalogue lives.
  if (!*life) co_return;
  loading_ = false;
  if (!failure.empty()) {
    platform_.log.Error("The stored machine list cannot be read: " + failure);
    co_return;
  }
  // A fresh list that arrived while the stored one was decoded is newer.
  if (loaded_) co_return;
  loaded_ = true;
  Adopt(std::move(job->list));
  source_ = job->fingerprint;
}

Task<bool> MachineCatalogue::Refresh(std::string reply, std::function<bool()> wanted) {
  const std::shared_ptr<const bool> life = life_.Flag();
  // The stored list still on its way is awaited first: the reply is then compared with it, and
  // is taken after it, being the newer. So is a reply still being decoded: the home and the
  // addresses screens ask one after the other and mostly get the same list, which is then
  // recognised instead of held and decoded twice at once.
  while (loading_ || refreshing_) {
    const bool loading = loading_;
    ConditionWait settled =
        loading ? UntilLoaded() : Until([this, life] { return !*life || !refreshing_; });
    co_await settled;
    if (!*life) co_return false;
  }
  refreshing_ = true;
  // Cleared however this ends, a reply that does not decode included.
  struct Settled {
    std::shared_ptr<const bool> life;
    bool& refreshing;
    ~Settled() {
      if (*life) refreshing = false;
    }
  } settledAtEnd{life, refreshing_};
  auto job = std::make_shared<Decoding>();
  job->text = std::move(reply);
  // The service mostly sends the list it sent before, byte for byte: that text is not decoded
  // again, and the list and its stored text stay as they are. Otherwise it is decoded once, and
  // the reply's text is let go before the list is written out for the store.
  std::function<void()> decodeAndWrite = [job, known = source_] {
    job->fingerprint = FingerprintOf(job->text);
    if (known && *known == job->fingerprint) {
      job->unchanged = true;
      Release(job->text);
      return;
    }
    job->list = std::make_shared<Vodomats>(FromJsonInPlace<Vodomats>(job->text));
    Release(job->text);
    job->written = ToJson(*job->list);
  };
  Task<void> work = InBackground(platform_.background, std::move(decodeAndWrite));
  co_await work;
  if (!*life || (wanted && !wanted())) co_return false;
  KeyValueStore& store = platform_.store;
  if (job->unchanged && !store.HasKey(StoreKey::kAllVodomats)) {
    // The store was cleared since (a sign-out): the list it holds again is written out anew.
    std::function<void()> write = [job, list = all_] { job->written = ToJson(*list); };
    Task<void> writing = InBackground(platform_.background, std::move(write));
    co_await writing;
    if (!*life || (wanted && !wanted())) co_return false;
    store.PutString(StoreKey::kAllVodomats, std::move(job->written));
  } else if (!job->unchanged) {
    Adopt(std::move(job->list));
    store.PutString(StoreKey::kAllVodomats, std::move(job->written));
  }
  loaded_ = true;
  source_ = job->fingerprint;
  store.SetString(StoreKey::kSavedTime, GeneralDateTimeText(LocalNow(platform_.wallClock)));
  // Written through at once, the list being what a customer without a network will see; in the
  // background, since a network's worth of machines takes the disk a while.
  if (!store.FlushSoon()) platform_.log.Error("The machine list could not be written to the store");
  co_return true;
}

void MachineCatalogue::Replace(Vodomats list) {
  loaded_ = true;
  source_.reset();
  Adopt(std::make_shared<const Vodomats>(std::move(list)));
}

void MachineCatalogue::Adopt(std::shared_ptr<const Vodomats> list) {
  std::shared_ptr<const Vodomats> previous = std::exchange(all_, std::move(list));
  // A network's worth of machines takes a while to free, too: the last holder of the previous
  // list here lets the worker free it.
  if (previous.use_count() == 1 && !previous->vodomats.empty()) {
    platform_.background.Run([previous = std::move(previous)] {}, {});
  }
}

}  // namespace rorizar
