#include "backend/request_outcome.hpp"

namespace rorizar {

AttemptOutcome ClassifyAttempt(const HttpResponse& response) {
  if (response.Succeeded()) return AttemptOutcome::Success;
  // Only an answer of the service itself can mean a wrong code or an expired session; a cut or
  // undecodable reply is a failure to take the reply, whatever its status line said.
  if (response.result == HttpResult::ProtocolError && response.status >= 400) {
    if (response.body.find(kWrongCodeText) != std::string::npos) return AttemptOutcome::WrongCode;
    if (response.status == 403) return AttemptOutcome::SessionExpired;
  }
  return AttemptOutcome::Retry;
}

bool IsRedirect(const HttpResponse& response) {
  return response.status >= 300 && response.status < 400;
}

AttemptOutcome ClassifyAttemptTo(const AttemptTarget& target, const HttpResponse& response) {
  if (response.Succeeded() && IsRedirect(response)) return AttemptOutcome::Retry;
  if (target.picture && response.result == HttpResult::DataProcessingError) {
    return AttemptOutcome::Failed;
  }
  const AttemptOutcome outcome = ClassifyAttempt(response);
  if (outcome == AttemptOutcome::SessionExpired && !target.serviceAddress) {
    return AttemptOutcome::Failed;
  }
  return outcome;
}

}  // namespace rorizar
