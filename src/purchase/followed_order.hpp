#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "backend/records.hpp"

namespace rorizar {

class KeyValueStore;
class Log;

// An order the client is following, as the store keeps it while the follow-up runs: a client
// closed or killed meanwhile finds it at its next start and takes the follow-up up again,
// without ever sending the purchase a second time.
struct FollowedOrder {
  std::int32_t orderId = 0;
  // The machine it was bought at, whole: the payment screen shows it again without the list.
  std::optional<Rorizar> machine;
  std::int32_t litres = 0;
  // The sum field's text, which the success message quotes.
  std::optional<std::string> sum;
  // When the follow-up began, by the wall clock: seconds since 1970-01-01 00:00:00 UTC.
  double startedAt = 0;
  // The machine's status as the purchase reply gave it.
  std::optional<std::string> waterStatus;

  friend bool operator==(const FollowedOrder&, const FollowedOrder&) = default;
};
BOOST_DESCRIBE_STRUCT(FollowedOrder, (), (orderId, machine, litres, sum, startedAt, waterStatus))

// Keeps `order` and writes it through at once: a kill the moment after must not lose it.
void KeepFollowedOrder(KeyValueStore& store, Log& log, const FollowedOrder& order);
// The order kept, if any. One that does not decode, or names no order or machine, can never be
// followed: it is dropped with a log line.
std::optional<FollowedOrder> ReadFollowedOrder(KeyValueStore& store, Log& log);
void ForgetFollowedOrder(KeyValueStore& store, Log& log);

// Whole seconds left of a follow-up of `seconds` that began at `order.startedAt`, at `nowSeconds`
// by the same clock; 0 once it is over. A start in the future (the clock was set back) leaves the
// whole follow-up.
int FollowUpSecondsLeft(const FollowedOrder& order, double nowSeconds, int seconds);

}  // namespace rorizar
