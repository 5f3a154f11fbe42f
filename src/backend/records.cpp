/*
 * Gives the records their few behaviours: making an unbind request, ordering machines, and reading
 * or logging an order.
 */
#include "backend/records.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/number_text.hpp"

namespace rorizar {

UnbindCadrd Card::Unbind() const {
  return UnbindCadrd(*this);
}

// An absent bindingId stays absent in the request rather than turning into an empty string.
UnbindCadrd::UnbindCadrd(const Card& card) : cardBindingId(card.bindingId) {}

int Rorizar::CompareTo(const Rorizar* compareVodomat) const {
  if (compareVodomat == nullptr) return 1;
  // Compared, not subtracted, since the difference of two int32 values can overflow.
  if (externalNumber < compareVodomat->externalNumber) return -1;
  if (externalNumber > compareVodomat->externalNumber) return 1;
  return 0;
}

DateTime Order::GetTimeCreated(const WallClock& clock) const {
  const std::optional<double> seconds = created ? ParseDouble(*created) : std::nullopt;
  // Infinity and NaN are refused too, as no date corresponds to them.
  if (!seconds || !std::isfinite(*seconds)) {
    throw std::invalid_argument("order " + std::to_string(id) + ": created \"" +
                                created.value_or("") + "\" is not a number of seconds");
  }
  return LocalFromUnixSeconds(*seconds, clock);
}

void Order::PrintOrder(Log& log) const {
  std::string line = "//ORDER DATA DEBUG PRINT\namount: ";
  line += FloatText(amount);
  line += "\npointsCount: ";
  line += FloatText(pointsCount);
  line += "\ncreated: ";
  // Absent and empty print alike here.
  line += created.value_or("");
  line += "\nvolume: ";
  line += FloatText(volume);
  log.Info(line);
}

}  // namespace rorizar
