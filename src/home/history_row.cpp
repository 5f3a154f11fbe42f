/*
 * Turns one order into the six texts of a history row. ScrollCellIndex looks the order up and
 * passes it to Show, or blanks the row through Clear when there is none. All label writes go
 * through SetText, which skips a label that is gone.
 */
#include "home/history_row.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/records.hpp"
#include "platform/customer_texts.hpp"
#include "platform/date_time.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "shell/order_status_text.hpp"

namespace rorizar {
namespace {

void SetText(const Weak<Label>& label, std::string text) {
  if (Label* l = label.Get()) l->text = std::move(text);
}

std::string PriceText(const Order& order, Language language) {
  const std::string money =
      FloatText(order.amount) + std::string(TextOf(TextId::RoublesUnit, language));
  // Both conditions must hold: amount 150 with 20 points used gives the two parts joined by " + ",
  // while a count of 0 or an unset useBonus gives the money alone.
  if (order.useBonus && order.bonusCount != 0) {
    return money + " + " + FloatText(order.bonusCount) +
           std::string(TextOf(TextId::PointsUnit, language));
  }
  return money;
}

}  // namespace

void HystoryRow::ScrollCellIndex(int index) {
  const Order* order = CellEntry<Order>(index);
  if (order == nullptr) {
    // A reused row must not keep showing the order it showed before.
    Clear();
    platform().log.Warning("HystoryRow: no order at index " + std::to_string(index));
    return;
  }
  Show(*order, platform().wallClock);
}

void HystoryRow::Show(const Order& order, const WallClock& clock) {
  try {
    // Converted before either label is written; an invalid_argument from here or from the
    // formatting blanks both.
    const DateTime created = order.GetTimeCreated(clock);
    SetText(time, FormatDateTime(created, "HH:mm"));
    SetText(date, FormatDateTime(created, "dd/MM/yyyy"));
  } catch (const std::invalid_argument& e) {
    // No date rather than a made-up one; the rest of the order is still worth showing.
    SetText(time, "");
    SetText(date, "");
    platform().log.Warning(std::string("HystoryRow: ") + e.what());
  }
  // Read on every fill, so a row filled after a language change uses the new one.
  const Language language = platform().localisation.language();
  SetText(userIncome, FloatText(order.volume) + std::string(TextOf(TextId::LitresUnit, language)));
  SetText(price, PriceText(order, language));
  SetText(orderStatusText, ShownOrderStatus(order.waterStatus.value_or(""), language));
  SetText(paymentStatusText, ShownOrderStatus(order.payStatus.value_or(""), language));
}

void HystoryRow::Clear() {
  // Must name every label Show writes, or a reused row would keep part of its former order.
  for (const Weak<Label>* label :
       {&time, &date, &userIncome, &price, &orderStatusText, &paymentStatusText}) {
    SetText(*label, "");
  }
}

}  // namespace rorizar
