/*
 * Translates a status for an English session in two passes: the exact text against one table, then
 * a lower-cased copy against a table of word fragments.
 */
#include "shell/order_status_text.hpp"

#include "platform/text_case.hpp"

namespace rorizar {
namespace {

struct Known {
  std::string_view russian;
  std::string_view english;
};

// Whole statuses the service sends.
constexpr Known kWhole[] = {
    {"Заявка принята", "Order accepted"},
    {"Заявка отправлена на водомат", "Order sent to the machine"},
    {"Водомат выполнил заказ", "The machine has completed the order"},
    {"Заказ отменен: водомат не смог выдать воду",
     "Order cancelled: the machine could not pour the water"},
    {"Оплачен картой", "Paid by card"},
    {"Оплачен баллами", "Paid with points"},
    {"Оплачен картой и баллами", "Paid by card and points"},
    {"Оплата возвращена", "Payment refunded"},
};

// The status words an order goes through, lower case, the most telling first.
constexpr Known kWords[] = {
    {"отменен", "Cancelled"},
    {"выполнил", "Completed"},
    {"отправлена", "Sent to the machine"},
    {"обработке", "Being processed"},
    {"очереди", "Queued"},
    {"принята", "Accepted"},
    {"возвращ", "Refunded"},
    {"оплачен", "Paid"},
};

}  // namespace

std::string ShownOrderStatus(std::string_view status, Language language) {
  if (language != Language::English) return std::string(status);
  for (const Known& known : kWhole) {
    // Exact match, case included: "ОПЛАЧЕН КАРТОЙ" misses here and comes out of the word pass as
    // plain "Paid".
    if (status == known.russian) return std::string(known.english);
  }
  const std::string lowered = LowerCaseText(status);
  for (const Known& known : kWords) {
    // The first fragment in table order wins, wherever it stands in the text: "Заказ отменен,
    // оплата возвращена" gives "Cancelled", not "Refunded". Moving a row can therefore change the
    // result.
    if (lowered.find(known.russian) != std::string::npos) return std::string(known.english);
  }
  return std::string(status);
}

}  // namespace rorizar
