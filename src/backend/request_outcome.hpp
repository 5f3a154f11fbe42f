#pragma once

#include <string>
#include <string_view>

#include "platform/http.hpp"

namespace rorizar {

// What the pipeline makes of one finished attempt.
enum class AttemptOutcome {
  Success,         // handed to the caller
  WrongCode,       // an error reply about a wrong sign-in code: handed to the caller, no resend
  SessionExpired,  // 403: the customer is signed out, and the request fails
  Refused,         // another 4xx but 408 and 429: the service said no; resending changes nothing
  Retry,           // anything else: wait for Reconnect, then send again
  Failed,          // handed to the caller as a failure: no resend, no sign-out
};

// The text by which the service says a sign-in code is wrong. It is looked for before the 403
// test, so a 403 that carries it is a wrong code and signs nobody out.
inline constexpr std::string_view kWrongCodeText = "wrong phone or code";

AttemptOutcome ClassifyAttempt(const HttpResponse& response);

// Why the service refused: the `error` or `message` text of a JSON object reply, or empty when
// the reply holds neither (not JSON, another shape, an empty text).
std::string RefusalReason(std::string_view body);

// What an attempt was, beyond its reply.
struct AttemptTarget {
  bool picture = false;         // a picture download, decoded on arrival
  bool serviceAddress = false;  // sent to the service's own address
};

// ClassifyAttempt with the rules that depend on what was asked and where:
// - a redirect (3xx) is not followed, and its body is not the data asked for: a failure to take
//   the reply, sent again after Reconnect like any other;
// - a picture that fails in any way fails as a picture: it carries no token, so its status says
//   nothing about the session (not even a 403 from the service's own address), and a picture
//   address that cannot be reached or read is the picture's fault, not the network's, and would
//   fail the same after a Reconnect;
// - only the service's own requests drive the no-network view and refusals: any failure of a
//   request to another host fails alone;
// - a 403 says something about the session only when the service itself sends it.
AttemptOutcome ClassifyAttemptTo(const AttemptTarget& target, const HttpResponse& response);

// 300..399.
bool IsRedirect(const HttpResponse& response);

}  // namespace rorizar
