#pragma once

#include <string>
#include <string_view>

#include "platform/http.hpp"

namespace rorizar {

// What the pipeline makes of one finished attempt.
enum class AttemptOutcome {
  Success,         // handed to the caller
  WrongCode,       // an error reply about a wrong sign-in code: handed to the caller, no resend
  SessionExpired,  // 403: the customer is signed out, and the reply still goes to the caller
  Refused,         // another 4xx but 408 and 429: the service said no; resending changes nothing
  Retry,           // anything else: wait for Reconnect, then send again
};

// The text by which the service says a sign-in code is wrong. It is looked for before the 403
// test, so a 403 that carries it is a wrong code and signs nobody out.
inline constexpr std::string_view kWrongCodeText = "wrong phone or code";

AttemptOutcome ClassifyAttempt(const HttpResponse& response);

// Why the service refused: the `error` or `message` text of a JSON object reply, or empty when
// the reply holds neither (not JSON, another shape, an empty text).
std::string RefusalReason(std::string_view body);

}  // namespace rorizar
