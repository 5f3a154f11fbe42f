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

}  // namespace rorizar
