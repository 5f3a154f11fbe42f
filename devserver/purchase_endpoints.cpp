/*
 * Serves a customer's purchases over HTTP: buying water, reading one order and listing the
 * history. Buy checks the request, lets the order store check, pay and create the order in one
 * transaction, then wakes the simulation and replies. The handlers report failures by throwing
 * HttpError with the status to send. The customer id comes from the call, not from the body or the
 * path, and limits which orders can be read.
 */
#include <charconv>
#include <string>

#include "endpoints.hpp"
#include "server_log.hpp"
#include "text_escaping.hpp"
#include "wire.hpp"

namespace rorizar::devserver {

namespace {

// The most one purchase can pour: a few large containers.
constexpr int kLargestVolume = 100;

void Buy(Service& service, Call& call) {
  const auto water = ReadBody<Water>(call.request.body, {"volume", "idVodomat"});
  // Checked before any price is worked out, because the store multiplies the volume by the tariff
  // without a range check of its own.
  if (water.volume < 1 || water.volume > kLargestVolume) {
    throw HttpError(400, "volume must be 1 to " + std::to_string(kLargestVolume) + " litres");
  }
  if (water.idVodomat < 1) throw HttpError(404, "unknown machine");

  PurchaseRequest request;
  request.customerId = call.customerId;
  request.machineId = water.idVodomat;
  request.volume = water.volume;
  request.useBonus = water.useBonus;
  // The store takes an empty binding to mean that no card was given.
  request.cardBindingId = water.cardBindingId.value_or("");
  // The replay record of a keyed purchase is committed with the order and its payment: a server
  // killed at any moment leaves all three or none, so a retried key never buys twice.
  const auto outcome =
      service.orders.Purchase(request, NowMs() + service.simulation.StepMs(),
                              [&call](Connection& sql, const OrderRow& order) {
                                // Not every call has a recorder. The recorded body is built from
                                // the same order by the same function as the reply below, so a
                                // replay matches the first answer.
                                if (call.recordReplyWithin)
                                  call.recordReplyWithin(sql, 200, BuyRespJson(order));
                              });
  // After a refusal no order exists, so each of these throws leaves before the wake-up and the log
  // line. Payment problems answer 402, an unknown machine 404.
  switch (outcome.refusal) {
    case PurchaseRefusal::None:
      break;
    case PurchaseRefusal::UnknownMachine:
      throw HttpError(404, "unknown machine");
    case PurchaseRefusal::CardNotBound:
      throw HttpError(402, "card is not bound to this account");
    case PurchaseRefusal::NoCard:
      throw HttpError(402, "no bank card to pay with");
    case PurchaseRefusal::NotEnoughPoints:
      throw HttpError(402, "not enough bonus points");
  }
  // Comes after the purchase has committed, so the new order's due time is already in the
  // database.
  service.simulation.Wake();
  LogLine("order " + std::to_string(outcome.order.id) + ": " +
          std::to_string(outcome.order.volume) + " l at machine " +
          std::to_string(outcome.order.machineId) + " for " + NumberText(outcome.order.amount) +
          " (" + outcome.order.payStatus + ")");
  ReplyJson(call.response, 200, BuyRespJson(outcome.order));
}

void OrderState(Service& service, Call& call) {
  const std::string text = call.request.matches[1];
  std::int64_t id = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be a number that fits; a partial parse counts as no such order.
  if (ec != std::errc() || ptr != text.data() + text.size()) {
    throw HttpError(404, "no such order");
  }
  // Another customer's order is "not found", never "forbidden": 403 means a bad session.
  const auto order = service.orders.Order(call.customerId, id);
  if (!order) throw HttpError(404, "no such order");
  ReplyJson(call.response, 200, BuyRespJson(*order));
}

}  // namespace

void AddPurchaseEndpoints(Router& router) {
  auto& service = router.Services();
  router.Post("/api/v1/buy", Access::Customer, Body::Json,
              [&service](Call& call) { Buy(service, call); });
  // Eighteen digits always fit a signed 64-bit integer, so a matching path cannot overflow the id.
  router.Get(R"(/api/v1/order/(\d{1,18}))", Access::Customer,
             [&service](Call& call) { OrderState(service, call); });
  router.Get("/api/v1/orders", Access::Customer, [&service](Call& call) {
    ReplyJson(call.response, 200, OrdersJson(service.orders.History(call.customerId)));
  });
}

}  // namespace rorizar::devserver
