#include "purchase/followed_order.hpp"

#include <cmath>

#include "backend/json.hpp"
#include "backend/store_keys.hpp"
#include "platform/key_value_store.hpp"
#include "platform/log.hpp"

namespace rorizar {

void KeepFollowedOrder(KeyValueStore& store, Log& log, const FollowedOrder& order) {
  store.SetString(StoreKey::kFollowedOrder, ToJson(order));
  if (!store.Flush()) log.Error("The followed order could not be written");
}

std::optional<FollowedOrder> ReadFollowedOrder(KeyValueStore& store, Log& log) {
  const std::optional<std::string> stored = store.GetString(StoreKey::kFollowedOrder);
  if (!stored) return std::nullopt;
  // Read into a plain record, not an optional assigned inside the try: g++ 12 at -O3 then takes
  // the optional's members for uninitialised.
  FollowedOrder order;
  bool usable = false;
  try {
    order = FromJson<FollowedOrder>(*stored);
    usable = true;
  } catch (const JsonError& e) {
    log.Error(std::string("The followed order in the store cannot be read; dropped: ") + e.what());
  }
  if (usable && (order.orderId <= 0 || !order.machine || !order.machine->id ||
                 order.machine->id->empty() || !std::isfinite(order.startedAt))) {
    log.Error("The followed order in the store names no order or machine; dropped");
    usable = false;
  }
  if (!usable) {
    ForgetFollowedOrder(store, log);
    return std::nullopt;
  }
  return order;
}

void ForgetFollowedOrder(KeyValueStore& store, Log& log) {
  if (!store.HasKey(StoreKey::kFollowedOrder)) return;
  store.DeleteKey(StoreKey::kFollowedOrder);
  // Written through, or a kill now would follow again an order whose end was shown.
  if (!store.Flush()) log.Error("The ended follow-up could not be cleared from the store");
}

int FollowUpSecondsLeft(const FollowedOrder& order, double nowSeconds, int seconds) {
  const double elapsed = nowSeconds - order.startedAt;
  if (!(elapsed > 0)) return seconds;
  if (elapsed >= seconds) return 0;
  return seconds - static_cast<int>(std::floor(elapsed));
}

}  // namespace rorizar
