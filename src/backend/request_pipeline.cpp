#include "backend/request_pipeline.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "backend/logged_text.hpp"
#include "backend/request_outcome.hpp"
#include "platform/runtime/completion.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/secret_mask.hpp"

namespace rorizar {
namespace {

void EnsureAlive(const std::shared_ptr<const bool>& alive) {
  if (!*alive) throw std::runtime_error("a request was abandoned: the backend client is gone");
}

bool IsTokenHeader(std::string_view name) {
  constexpr std::string_view kToken = "token";
  if (name.size() != kToken.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kToken[i]) return false;
  }
  return true;
}

// The session an attempt was sent for, as its token header names it.
std::optional<std::string> SentToken(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (IsTokenHeader(name)) return value;
  }
  return std::nullopt;
}

}  // namespace

Task<HttpResponse> RequestPipeline::Send(RequestCall data, Loading loading) {
  // `this` is only touched while the flag says the pipeline lives; the flag itself is shared,
  // so checking it after a suspension is always safe.
  const std::shared_ptr<const bool> alive = lifetime_.Flag();
  for (;;) {
    HttpRequest request = data();
    request.timeLimitSeconds = std::max(host_.AttemptTimeLimitSeconds(), 0.0);
    const AttemptTarget target{request.decodePicture, host_.IsServiceAddress(request.url)};
    const std::string url = request.url;
    const std::optional<std::string> sentToken = SentToken(request);
    if (loading == Loading::Show) host_.ShowLoading(true);
    Completion<HttpResponse> done;
    http_.Send(std::move(request), done.MakeResolver());
    HttpResponse response = co_await done;
    EnsureAlive(alive);

    // Shared and not counted: whichever attempt ends first hides the overlay for everyone.
    host_.ShowLoading(false);
    const AttemptOutcome outcome = ClassifyAttemptTo(target, response);
    if (outcome == AttemptOutcome::Success) co_return response;

    if (IsRedirect(response)) {
      log_.Warning(MaskSecrets("HTTP " + std::to_string(response.status) + " from " +
                               LoggedBody(url) +
                               ": a redirect is not followed, and its reply is not taken"));
    }
    log_.Warning(MaskSecrets(response.error));
    // A picture that came but could not be taken is binary noise in the log.
    const bool pictureBytes = target.picture && response.status >= 200 && response.status < 300;
    if (!pictureBytes) log_.Warning(LoggedBody(response.body));
    if (outcome == AttemptOutcome::WrongCode || outcome == AttemptOutcome::Failed) {
      co_return response;
    }
    if (outcome == AttemptOutcome::SessionExpired) {
      host_.ExpireSession(sentToken);
      throw SessionExpired(response.status);
    }
    if (outcome == AttemptOutcome::Refused) {
      const std::string reason = RefusalReason(response.body);
      host_.ShowRefusal(reason);
      throw RequestRefused(response.status, MaskSecrets(reason));
    }

    // The flag goes up before the view is shown, so the view's own activation already sees it.
    host_.SetNoInternet(true);
    host_.ShowNoInternet(true);
    for (;;) {
      co_await NextFrame();
      EnsureAlive(alive);
      // Re-applied every frame: whatever else hid the view, it stays up while the flag is set.
      const bool down = host_.NoInternet();
      host_.ShowNoInternet(down);
      if (!down) break;
    }
  }
}

}  // namespace rorizar
