#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/localisation.hpp"

namespace rorizar {

// Every text the code itself shows to a customer; the layout's own texts stay in the layout.
// A text may hold "{}" places that `Text` fills in order.
enum class TextId {
  SessionExpired,
  RequestRefused,
  CodeRetryWait,
  SmsResendWait,
  WrongCode,
  UnusableSignInReply,
  NoMachinesNearby,
  NoPosition,
  OwnPosition,
  MachinesCount,     // the form after 0, 5 to 20, 25 …
  MachinesCountOne,  // after 1, 21, 31 … but not 11
  MachinesCountFew,  // after 2 to 4, 22 to 24 … but not 12 to 14
  MachinesInGroup,
  MachineNumber,
  Tariff,
  OrderNotAccepted,
  OrderWait,
  OrderSuccess,
  OrderCancelled,
  OrderTimedOut,
  OrderAsking,
  ChooseCity,
  EmailRefused,
  Male,
  Female,
  RoublesUnit,
  PointsUnit,
  LitresUnit,
  MetresUnit,
  FeedbackEmpty,
  PhotoUnusable,
  AddressNotOpened,
};

// One past the last id: the table and its check walk every id up to here.
inline constexpr std::size_t kTextIdCount = static_cast<std::size_t>(TextId::AddressNotOpened) + 1;

// The text of `id` in `language`, exactly as the table holds it.
std::string_view TextOf(TextId id, Language language);

// The text of `id` with its "{}" places filled from `values` in order; a place without a value
// stays empty, a value without a place is dropped.
std::string Text(TextId id, Language language, std::initializer_list<std::string_view> values = {});

// The same in the device's current language.
inline std::string Text(TextId id, const Localisation& localisation,
                        std::initializer_list<std::string_view> values = {}) {
  return Text(id, localisation.language(), values);
}

}  // namespace rorizar
