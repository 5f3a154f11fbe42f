/*
 * Holds the customer texts in Russian and English in one compile-time table and builds the
 * finished strings from it. A text's id is its index in the table, which a check at compile time
 * enforces, so a lookup needs no search. Filling the places starts from that same lookup and
 * copies the pattern piece by piece into a new string.
 */
#include "platform/customer_texts.hpp"

#include <array>

namespace rorizar {
namespace {

// The views point at string literals, which live as long as the program, so a row owns nothing and
// can be built at compile time.
struct Entry {
  TextId id;
  std::string_view russian;
  std::string_view english;
};

// The Russian code and SMS waits end in a Latin c, as they always have.
constexpr std::array<Entry, kTextIdCount> kTexts{{
    {TextId::SessionExpired,
     "Произошла ошибка авторизации. Пожалуйста войдите в приложение повторно.",
     "Your session has expired. Please sign in again."},
    {TextId::RequestRefused, "Сервис отклонил запрос.", "The service refused the request."},
    {TextId::CodeRetryWait, "Повторный ввод кода возможен \nчерез {} c.",
     "You can enter the code again\nin {} s."},
    {TextId::SmsResendWait, "Повторная отправка СМС возможна \nчерез {} c.",
     "You can request a new SMS\nin {} s."},
    {TextId::WrongCode, "Неверный код", "Wrong code"},
    {TextId::UnusableSignInReply,
     "Не удалось войти: сервис прислал неверный ответ. Попробуйте ещё раз позже.",
     "Could not sign in: the service sent an unusable reply. Please try again later."},
    {TextId::NoMachinesNearby,
     "Не найдено водоматов поблизости. Выведены все водоматы в городе {}.",
     "No machines were found nearby. Showing every machine in {}."},
    {TextId::NoPosition, "Ваше местоположение пока не определено.",
     "Your location is not known yet."},
    {TextId::OwnPosition, "Ваше местоположение", "Your location"},
    {TextId::MachinesCount, "{} водоматов", "{} machines"},
    {TextId::MachinesCountOne, "{} водомат", "{} machine"},
    {TextId::MachinesCountFew, "{} водомата", "{} machines"},
    {TextId::MachinesInGroup, "Водоматов в группе:{}\n", "Machines in the group:{}\n"},
    {TextId::MachineNumber, "Водомат №{}", "Machine №{}"},
    {TextId::Tariff, "Тариф 1 л. = {}", "Tariff 1 l. = {}"},
    {TextId::OrderNotAccepted, "Заказ не принят.", "The order was not accepted."},
    {TextId::OrderWait,
     "Пожалуйста подождите, водомат обработает заказ в течение\n{} с.\nСтатус: {}",
     "Please wait, the machine will process the order within\n{} s.\nStatus: {}"},
    {TextId::OrderSuccess,
     "Баланс водомата пополнен на {}.\nУстановите емкость для воды и нажмите кнопку СТАРТ на "
     "водомате.",
     "The machine's balance is topped up by {}.\nPut a container under the spout and press "
     "START on the machine."},
    {TextId::OrderCancelled, "Не удалось выполнить заказ.", "The order could not be completed."},
    {TextId::OrderTimedOut, "Произошла ошибка! Пожалуйста, обратитесь в службу поддержки",
     "An error occurred! Please contact the support service."},
    {TextId::OrderAsking, "Узнаём, чем закончился заказ №{}…", "Finding out how order №{} ended…"},
    {TextId::ChooseCity, "Выберите город в настройках профиля.",
     "Choose your city in the profile settings."},
    {TextId::EmailRefused, "Адрес почты не сохранён: в нём должны быть «@» и точка, без пробелов.",
     "The e-mail address was not saved: it needs an \"@\" and a dot, and no spaces."},
    {TextId::Male, "Мужской", "Male"},
    {TextId::Female, "Женский", "Female"},
    {TextId::RoublesUnit, " р.", " RUB"},
    {TextId::PointsUnit, " б.", " pts"},
    {TextId::LitresUnit, " л.", " L"},
    {TextId::MetresUnit, " м", " m"},
    {TextId::FeedbackEmpty, "Напишите сообщение.", "Write a message first."},
    {TextId::PhotoUnusable, "Не удалось открыть это фото. Выберите другое.",
     "This photo could not be opened. Choose another one."},
    {TextId::AddressNotOpened, "Не удалось открыть ссылку на этом устройстве.",
     "The link could not be opened on this device."},
}};

// Looking a text up by its position is only right while every entry sits at its id's place.
constexpr bool InIdOrder() {
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    // A forgotten row is caught too: the array's unfilled tail is zero-initialised, so its last id
    // reads as 0 and differs from its index.
    if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
  }
  return true;
}
static_assert(InIdOrder(), "the text table lists its ids in declaration order");

}  // namespace

std::string_view TextOf(TextId id, Language language) {
  const auto at = static_cast<std::size_t>(id);
  // An id cast from a number outside the enum, or declared after the one kTextIdCount is computed
  // from, gives an empty text instead of a read past the table.
  if (at >= kTexts.size()) return {};
  const Entry& entry = kTexts[at];
  // Russian is the fallback for every language value other than English.
  return language == Language::English ? entry.english : entry.russian;
}

std::string Text(TextId id, Language language, std::initializer_list<std::string_view> values) {
  const std::string_view pattern = TextOf(id, language);
  std::string out;
  out.reserve(pattern.size());
  const auto* value = values.begin();
  std::size_t from = 0;
  // The search runs over the pattern and not over `out`, so a value that itself contains "{}" is
  // copied as it is and never filled. With "{} machines" and the value "5", the place is at 0, "5"
  // is appended, `from` becomes 2 and the tail " machines" completes "5 machines".
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos;
       at = pattern.find("{}", from)) {
    out.append(pattern, from, at - from);
    // The check keeps the pointer from being read past the list when there are fewer values than
    // places.
    if (value != values.end()) out.append(*value++);
    from = at + 2;
  }
  // A pattern that ends in a place, such as OrderWait, leaves `from` equal to its size; append
  // accepts that position and adds nothing.
  out.append(pattern, from);
  return out;
}

}  // namespace rorizar
