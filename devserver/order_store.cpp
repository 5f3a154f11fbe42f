/*
 * Stores water purchases and moves them through their stages as time passes. Purchase prices an
 * order, takes the points and inserts the row with its first due time in one transaction;
 * AdvanceDue later picks up the rows whose due time has come, and NextDueMs tells a caller when
 * that will next be. The shared state is next_step_ms: a number means the order is still moving,
 * NULL means it is finished. Public methods take the database lock before they touch the
 * connection, and the two that write open their transaction under that lock.
 */
#include "order_store.hpp"

#include <algorithm>
#include <cmath>

namespace rorizar::devserver {

namespace {

// Money and points are kept to the kopeck.
double Kopecks(double value) {
  // Halves round away from zero: 5% of 17.50 is 0.875, which becomes 0.88.
  return std::round(value * 100.0) / 100.0;
}

// ReadOrder reads these columns by position, so the two must change together. The trailing space
// lets callers append their WHERE clause directly.
constexpr const char* kOrderColumns =
    "SELECT id, machine_id, volume, amount, use_bonus, bonus_spent, points_earned, pay_status, "
    "water_status, stage, created_s FROM orders ";

// Reads the row the query stands on, so the caller must have had a successful Step first.
OrderRow ReadOrder(const Statement& query) {
  OrderRow row;
  row.id = query.Int(0);
  row.machineId = query.Int(1);
  row.volume = static_cast<int>(query.Int(2));
  row.amount = query.Real(3);
  row.useBonus = query.Int(4) != 0;
  row.bonusSpent = query.Real(5);
  row.pointsEarned = query.Real(6);
  row.payStatus = query.Text(7);
  row.waterStatus = query.Text(8);
  row.stage = static_cast<OrderStage>(query.Int(9));
  row.createdSeconds = query.Int(10);
  return row;
}

}  // namespace

PurchaseOutcome OrderStore::Purchase(const PurchaseRequest& request, std::int64_t firstStepMs,
                                     const WithinPurchase& within) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  PurchaseOutcome outcome;

  auto machine = sql.Prepare("SELECT tariff FROM machines WHERE id = ?");
  machine.Bind(1, request.machineId);
  if (!machine.Step()) {
    // Each refusal returns before the first write and without Commit, so a refused purchase leaves
    // points and orders as they were.
    outcome.refusal = PurchaseRefusal::UnknownMachine;
    return outcome;
  }
  const double amount = Kopecks(machine.Real(0) * request.volume);

  auto customer = sql.Prepare("SELECT points FROM customers WHERE id = ?");
  customer.Bind(1, request.customerId);
  // A customer without a row counts as having no points.
  const double points = customer.Step() ? customer.Real(0) : 0.0;

  const bool withCard = !request.cardBindingId.empty();
  if (withCard) {
    // A given card must belong to this customer, and this is checked even when points will cover
    // the whole price.
    auto card = sql.Prepare("SELECT 1 FROM cards WHERE binding_id = ? AND customer_id = ?");
    card.Bind(1, request.cardBindingId).Bind(2, request.customerId);
    if (!card.Step()) {
      outcome.refusal = PurchaseRefusal::CardNotBound;
      return outcome;
    }
  }

  // Points pay first and the card covers the rest: for a price of 45 and 20 points, 20 are spent
  // and 25 charged. With 50 points, 45 are spent, nothing is charged and no card is needed.
  const double spent = request.useBonus ? Kopecks(std::min(points, amount)) : 0.0;
  const double charged = Kopecks(amount - spent);
  if (charged > 0 && !withCard) {
    outcome.refusal = request.useBonus ? PurchaseRefusal::NotEnoughPoints : PurchaseRefusal::NoCard;
    return outcome;
  }

  OrderRow& order = outcome.order;
  order.machineId = request.machineId;
  order.volume = request.volume;
  order.amount = amount;
  order.useBonus = request.useBonus;
  order.bonusSpent = spent;
  // Only noted here; AdvanceDue credits it when the order is done. An order that asked to use
  // points earns none, even if the balance was zero; otherwise a price of 45 earns 2.25.
  order.pointsEarned = request.useBonus ? 0.0 : Kopecks(amount * kCashback);
  order.payStatus = spent > 0 && charged > 0 ? status_text::kPaidByBoth
                    : spent > 0              ? status_text::kPaidByPoints
                                             : status_text::kPaidByCard;
  order.waterStatus = status_text::kAccepted;
  order.stage = OrderStage::Accepted;
  order.createdSeconds = NowMs() / 1000;

  // Rounding in the update keeps tails of binary fractions from building up in the balance over
  // many purchases.
  sql.Prepare("UPDATE customers SET points = round(points - ?, 2) WHERE id = ?")
      .Bind(1, spent)
      .Bind(2, request.customerId)
      .Run();
  // The non-null next_step_ms is what makes the new order visible to NextDueMs and AdvanceDue.
  sql.Prepare(
         "INSERT INTO orders(customer_id, machine_id, volume, amount, use_bonus, bonus_spent, "
         "points_earned, card_binding_id, pay_status, water_status, stage, refused, "
         "next_step_ms, created_s) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)")
      .Bind(1, request.customerId)
      .Bind(2, order.machineId)
      .Bind(3, order.volume)
      .Bind(4, order.amount)
      .Bind(5, order.useBonus ? 1 : 0)
      .Bind(6, order.bonusSpent)
      .Bind(7, order.pointsEarned)
      .Bind(8, request.cardBindingId)
      .Bind(9, order.payStatus)
      .Bind(10, order.waterStatus)
      .Bind(11, static_cast<int>(order.stage))
      .Bind(12, firstStepMs)
      .Bind(13, order.createdSeconds)
      .Run();
  // Read before the callback runs: the callback needs the id, and an insert made there would
  // change the last inserted id.
  order.id = sql.LastInsertId();
  // An exception thrown here skips Commit, so the order is not committed without what the callback
  // adds.
  if (within) within(sql, order);
  transaction.Commit();
  return outcome;
}

std::optional<OrderRow> OrderStore::Order(std::int64_t customerId, std::int64_t orderId) {
  auto lock = db_.Lock();
  // The customer is part of the condition, so someone else's order looks the same as one that does
  // not exist.
  auto query = db_.Sql().Prepare(std::string(kOrderColumns) + "WHERE id = ? AND customer_id = ?");
  query.Bind(1, orderId).Bind(2, customerId);
  if (!query.Step()) return std::nullopt;
  return ReadOrder(query);
}

std::vector<OrderRow> OrderStore::History(std::int64_t customerId) {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare(std::string(kOrderColumns) + "WHERE customer_id = ? ORDER BY id");
  query.Bind(1, customerId);
  std::vector<OrderRow> rows;
  while (query.Step()) rows.push_back(ReadOrder(query));
  return rows;
}

std::optional<std::int64_t> OrderStore::NextDueMs() {
  auto lock = db_.Lock();
  auto query =
      db_.Sql().Prepare("SELECT min(next_step_ms) FROM orders WHERE next_step_ms IS NOT NULL");
  // min() over no rows still returns one row holding NULL, so the null check is what detects that
  // nothing is in progress.
  if (!query.Step() || query.IsNull(0)) return std::nullopt;
  return query.Int(0);
}

// An order moves at most one stage per call however late it is, and its next step counts from
// nowMs, not from the missed due time. Returns how many orders were picked up, refused ones
// included.
int OrderStore::AdvanceDue(std::int64_t nowMs, int stepMs, std::optional<int> refuseVolume) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);

  struct Due {
    std::int64_t id, customerId;
    int stage, volume;
    double bonusSpent, pointsEarned;
    bool machineBroken;
  };
  std::vector<Due> due;
  {
    // The due rows are copied out and the query ends with this block, so the updates below do not
    // change a table that is still being read.
    auto query = sql.Prepare(
        "SELECT o.id, o.customer_id, o.stage, o.volume, o.bonus_spent, o.points_earned, "
        "m.broken FROM orders o JOIN machines m ON m.id = o.machine_id "
        "WHERE o.next_step_ms IS NOT NULL AND o.next_step_ms <= ? ORDER BY o.next_step_ms, o.id");
    query.Bind(1, nowMs);
    while (query.Step()) {
      due.push_back({query.Int(0), query.Int(1), static_cast<int>(query.Int(2)),
                     static_cast<int>(query.Int(3)), query.Real(4), query.Real(5),
                     query.Int(6) != 0});
    }
  }

  // A null pay status keeps the stored one; only a cancellation supplies a new text.
  auto update = sql.Prepare(
      "UPDATE orders SET stage = ?, water_status = ?, pay_status = COALESCE(?, pay_status), "
      "refused = ?, next_step_ms = ? WHERE id = ?");
  auto credit = sql.Prepare("UPDATE customers SET points = round(points + ?, 2) WHERE id = ?");
  for (const auto& order : due) {
    // Both statements are reused for each order and must be reset before they can be bound again.
    update.Reset();
    credit.Reset();
    if (order.stage == static_cast<int>(OrderStage::Accepted)) {
      // A machine refuses when it is marked broken or when the volume equals the configured one.
      const bool refused = order.machineBroken || (refuseVolume && *refuseVolume == order.volume);
      if (refused) {
        update.Bind(1, static_cast<int>(OrderStage::Cancelled))
            .Bind(2, status_text::kCancelled)
            .Bind(3, status_text::kRefunded)
            .Bind(4, 1)
            .BindNull(5)
            .Bind(6, order.id)
            .Run();
        // Returns the points spent on the order. The points it would have earned need no
        // correction, since they are credited only at Done.
        credit.Bind(1, order.bonusSpent).Bind(2, order.customerId).Run();
      } else {
        update.Bind(1, static_cast<int>(OrderStage::Sent))
            .Bind(2, status_text::kSent)
            .BindNull(3)
            .Bind(4, 0)
            .Bind(5, nowMs + stepMs)
            .Bind(6, order.id)
            .Run();
      }
    } else if (order.stage == static_cast<int>(OrderStage::Sent)) {
      // The null due time ends the order's progress, so its earned points are credited once.
      update.Bind(1, static_cast<int>(OrderStage::Done))
          .Bind(2, status_text::kDone)
          .BindNull(3)
          .Bind(4, 0)
          .BindNull(5)
          .Bind(6, order.id)
          .Run();
      credit.Bind(1, order.pointsEarned).Bind(2, order.customerId).Run();
    } else {
      // A finished order carries no due time; one that does is stale and is only settled.
      sql.Prepare("UPDATE orders SET next_step_ms = NULL WHERE id = ?").Bind(1, order.id).Run();
    }
  }
  transaction.Commit();
  return static_cast<int>(due.size());
}

}  // namespace rorizar::devserver
