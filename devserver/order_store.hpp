#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database.hpp"

namespace rorizar::devserver {

// The life of an order at a simulated machine.
enum class OrderStage : int { Accepted = 0, Sent = 1, Done = 2, Cancelled = 3 };

// The texts a machine reports; the client looks for the words in them.
namespace status_text {
inline constexpr const char* kAccepted = "Заявка принята";
inline constexpr const char* kSent = "Заявка отправлена на водомат";
inline constexpr const char* kDone = "Водомат выполнил заказ";
inline constexpr const char* kCancelled = "Заказ отменен: водомат не смог выдать воду";
inline constexpr const char* kPaidByCard = "Оплачен картой";
inline constexpr const char* kPaidByPoints = "Оплачен баллами";
inline constexpr const char* kPaidByBoth = "Оплачен картой и баллами";
inline constexpr const char* kRefunded = "Оплата возвращена";
}  // namespace status_text

struct OrderRow {
  std::int64_t id = 0;
  std::int64_t machineId = 0;
  int volume = 0;
  double amount = 0;
  bool useBonus = false;
  double bonusSpent = 0;
  double pointsEarned = 0;
  std::string payStatus;
  std::string waterStatus;
  OrderStage stage = OrderStage::Accepted;
  std::int64_t createdSeconds = 0;
};

struct PurchaseRequest {
  std::int64_t customerId = 0;
  std::int64_t machineId = 0;
  int volume = 0;
  bool useBonus = false;
  std::string cardBindingId;  // empty: no card
};

enum class PurchaseRefusal { None, UnknownMachine, CardNotBound, NoCard, NotEnoughPoints };

struct PurchaseOutcome {
  PurchaseRefusal refusal = PurchaseRefusal::None;
  OrderRow order;
};

// Orders, their payment, and their progress at the machines.
class OrderStore {
 public:
  // Share of a card payment given back as bonus points once the machine has poured the water.
  static constexpr double kCashback = 0.05;

  explicit OrderStore(Database& db) : db_(db) {}

  // Runs inside a purchase's transaction once the order exists, to commit more with it.
  using WithinPurchase = std::function<void(Connection& sql, const OrderRow& order)>;

  // Checks and pays in one transaction: points are spent (or the card charged) exactly when an
  // order is created, never one without the other; `within` adds to that transaction.
  PurchaseOutcome Purchase(const PurchaseRequest& request, std::int64_t firstStepMs,
                           const WithinPurchase& within = {});
  std::optional<OrderRow> Order(std::int64_t customerId, std::int64_t orderId);
  // Oldest first: the client opens the history at its end, on the latest order.
  std::vector<OrderRow> History(std::int64_t customerId);

  // When the next order is due to change; nullopt when none is in progress.
  std::optional<std::int64_t> NextDueMs();
  // Moves every due order one stage on. A refusing machine cancels the order and gives back the
  // points it took; a machine that poured the water earns the customer's points.
  int AdvanceDue(std::int64_t nowMs, int stepMs, std::optional<int> refuseVolume);

 private:
  Database& db_;
};

}  // namespace rorizar::devserver
