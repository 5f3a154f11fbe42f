#include "backend/request_outcome.hpp"

#include <simdjson.h>

namespace rorizar {

AttemptOutcome ClassifyAttempt(const HttpResponse& response) {
  if (response.Succeeded()) return AttemptOutcome::Success;
  // Only an answer of the service itself can mean a wrong code or an expired session; a cut or
  // undecodable reply is a failure to take the reply, whatever its status line said.
  if (response.result == HttpResult::ProtocolError && response.status >= 400) {
    if (response.body.find(kWrongCodeText) != std::string::npos) return AttemptOutcome::WrongCode;
    if (response.status == 403) return AttemptOutcome::SessionExpired;
    // A time-out and a bare rate limit pass with time; every other 4xx answers the request itself
    // (not enough points, a machine out of order), so a resend would only be refused again. So
    // does a rate limit that says why: too many SMS codes or wrong codes for a number is
    // refused for the next hour, and the customer reads when to try again.
    if (response.status == 429) {
      return RefusalReason(response.body).empty() ? AttemptOutcome::Retry : AttemptOutcome::Refused;
    }
    if (response.status < 500 && response.status != 408) return AttemptOutcome::Refused;
  }
  return AttemptOutcome::Retry;
}

std::string RefusalReason(std::string_view body) {
  simdjson::dom::parser parser;
  simdjson::dom::element reply;
  if (parser.parse(body.data(), body.size()).get(reply) != simdjson::SUCCESS) return {};
  simdjson::dom::object object;
  if (reply.get(object) != simdjson::SUCCESS) return {};
  for (const char* key : {"error", "message"}) {
    std::string_view text;
    if (object[key].get(text) == simdjson::SUCCESS && !text.empty()) return std::string(text);
  }
  return {};
}

bool IsRedirect(const HttpResponse& response) {
  return response.status >= 300 && response.status < 400;
}

AttemptOutcome ClassifyAttemptTo(const AttemptTarget& target, const HttpResponse& response) {
  const bool taken = response.Succeeded() && !IsRedirect(response);
  if (target.picture || !target.serviceAddress) {
    return taken ? AttemptOutcome::Success : AttemptOutcome::Failed;
  }
  if (!taken && response.Succeeded()) return AttemptOutcome::Retry;
  return ClassifyAttempt(response);
}

}  // namespace rorizar
