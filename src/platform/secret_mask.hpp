#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rorizar {

// The text with every secret a diagnostic line could carry replaced by "***": the value of each
// `access_token` JSON key (also inside JSON that is itself carried as a JSON string) and the
// value of each token header line ("Token: ...", any case, at the start of a line). Empty
// values are kept: they reveal nothing and tell a signed-out session apart.
std::string MaskSecrets(std::string_view text);

// How many digits a run must hold to be taken for a phone number: a national number without its
// country code has ten, the longest international one fifteen.
inline constexpr std::size_t kMinPhoneDigits = 10;
inline constexpr std::size_t kMaxPhoneDigits = 15;

// The text with every phone number's digits but the last two replaced by "*", its separators
// kept ("+7 (900) 123-45-67" becomes "+* (***) ***-**-67"), so a log names no customer. A phone
// number here is a run of 10 to 15 digits, optionally after "+", whose groups are split by at
// most two of " ", "-", "(" and ")" (groups of at most three digits, the last of four, so a date
// is none), and which neither continues nor is continued by a word or a decimal fraction (a
// coordinate's decimals stay as they are).
std::string MaskPhoneNumbers(std::string_view text);

}  // namespace rorizar
