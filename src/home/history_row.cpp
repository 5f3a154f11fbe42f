/*
 * Turns one order of the manager's history into the texts of a row. An index is first checked
 * against the order list; a valid one fills every label, any other blanks them all. The unit
 * suffixes follow the current language, while the statuses are shown untranslated.
 */
#include "home/history_row.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/records.hpp"
#include "platform/date_time.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

void SetText(const Weak<Label>& label, std::string text) {
  if (Label* l = label.Get()) l->text = std::move(text);
}

// Each suffix carries its own leading space, since it is joined directly to the number.
struct Units {
  const char* money;
  const char* points;
  const char* litres;
};

constexpr Units kRussianUnits{" р.", " б.", " л."};
constexpr Units kEnglishUnits{" RUB", " pts", " L"};

std::string PriceText(const Order& order, const Units& units) {
  // Both conditions must hold: amount 50 with bonusCount 20 shows money plus points, while
  // bonusCount 0 shows the money alone, without a zero points part.
  if (order.useBonus && order.bonusCount != 0) {
    return FloatText(order.amount) + units.money + " + " + FloatText(order.bonusCount) +
           units.points;
  }
  return FloatText(order.amount) + units.money;
}

}  // namespace

void HystoryRow::ScrollCellIndex(int index) {
  const AppManager* manager = ScreenContext(*this).FindManager();
  const std::vector<Order>* orders = manager != nullptr ? &manager->orders.orders : nullptr;
  if (orders == nullptr || index < 0 || static_cast<std::size_t>(index) >= orders->size()) {
    // A reused row must not keep showing the order it showed before.
    Clear();
    platform().log.Warning("HystoryRow: no order at index " + std::to_string(index));
    return;
  }
  Show((*orders)[static_cast<std::size_t>(index)], platform().wallClock);
}

void HystoryRow::Show(const Order& order, const WallClock& clock) {
  // A failure at either label blanks both, so a reused row cannot pair a new time with an old
  // date.
  try {
    const DateTime created = order.GetTimeCreated(clock);
    SetText(time, FormatDateTime(created, "HH:mm"));
    SetText(date, FormatDateTime(created, "dd/MM/yyyy"));
  } catch (const std::invalid_argument& e) {
    // No date rather than a made-up one; the rest of the order is still worth showing.
    SetText(time, "");
    SetText(date, "");
    platform().log.Warning(std::string("HystoryRow: ") + e.what());
  }
  // Chosen at each fill; a row already on show keeps its units until it is filled again.
  const Units& units = platform().localisation.IsEnglish() ? kEnglishUnits : kRussianUnits;
  SetText(userIncome, FloatText(order.volume) + units.litres);
  SetText(price, PriceText(order, units));
  SetText(orderStatusText, order.waterStatus.value_or(""));
  SetText(paymentStatusText, order.payStatus.value_or(""));
}

// Has to list every label Show writes, or a reused row would keep that part of its former order.
void HystoryRow::Clear() {
  for (const Weak<Label>* label :
       {&time, &date, &userIncome, &price, &orderStatusText, &paymentStatusText}) {
    SetText(*label, "");
  }
}

}  // namespace rorizar
