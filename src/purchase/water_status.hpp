#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text_case.hpp"

namespace rorizar {

// An order's dispensing status is free text from the service; the payment screen reads it by
// looking for words in it, whatever their case.
namespace water_status {

// Accepted, queued or being processed: the order is followed.
inline constexpr std::string_view kAccepted = "принята";
inline constexpr std::string_view kQueued = "очереди";
inline constexpr std::string_view kProcessing = "обработке";
// Sent to the machine, or done by it: success.
inline constexpr std::string_view kSent = "отправлена";
inline constexpr std::string_view kDone = "выполнил";
// Cancelled: failure.
inline constexpr std::string_view kCancelled = "отменен";

}  // namespace water_status

// Whether `lowered` (already in lower case) contains any of `words`.
bool ContainsAny(std::string_view lowered, std::initializer_list<std::string_view> words);

}  // namespace rorizar
