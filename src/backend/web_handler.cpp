#include "backend/web_handler.hpp"

#include <utility>

#include "backend/idempotency_key.hpp"
#include "backend/json.hpp"
#include "backend/logged_text.hpp"
#include "backend/request_builders.hpp"
#include "backend/session_host.hpp"
#include "platform/customer_texts.hpp"
#include "platform/platform.hpp"
#include "platform/secret_mask.hpp"

namespace rorizar {

WebHandler::WebHandler(Platform& platform) : platform_(platform) {}

WebHandler::~WebHandler() = default;

void WebHandler::Configure(const BackendSettings& settings, Weak<View> loading,
                           Weak<View> offline) {
  static_cast<BackendSettings&>(*this) = settings;
  loadingScreen = std::move(loading);
  noInternet = std::move(offline);
  ShowLoading(false);
}

void WebHandler::ServeSession(SessionHost& host, Weak<Component> alive) {
  host_ = &host;
  hostAlive_ = std::move(alive);
}

// Built on first use and then kept, since requests in flight run inside it. The cast to the
// private base is made here because make_unique has no access to that conversion.
RequestPipeline& WebHandler::Pipeline() {
  if (!pipeline_) {
    pipeline_ = std::make_unique<RequestPipeline>(platform().http, platform().log,
                                                  static_cast<PipelineHost&>(*this));
  }
  return *pipeline_;
}

Task<HttpResponse> WebHandler::IRequestSend(RequestCall data, Loading showLoading) {
  return Pipeline().Send(std::move(data), showLoading);
}

SessionHost* WebHandler::Host() const {
  return hostAlive_.Get() != nullptr ? host_ : nullptr;
}

std::string WebHandler::TokenValue() const {
  SessionHost* host = Host();
  return TokenHeaderValue(host != nullptr ? &host->Session() : nullptr);
}

// Without a host or a user record the result is the JSON of a default User, never an empty text.
std::string WebHandler::UserJson() const {
  SessionHost* host = Host();
  if (host != nullptr && host->Session().user) return ToJson(*host->Session().user);
  return ToJson(User{});
}

// The request builders below compose everything they need before the first suspension and touch
// only locals afterwards; the request calls they hand over capture `this`, but the pipeline
// calls them only while it (a member of this handler) lives. Nothing temporary is built inside
// a co_await expression: g++ 12 destroys such temporaries twice.

Task<std::string> WebHandler::PostJsonAsync(std::string url, std::optional<std::string> dataString,
                                            TokenHeader addTokenHeader) {
  std::string address = ComposeAddress(servAddress, url);
  // One key for the logical request, kept by every resend of it.
  std::string key = NewIdempotencyKey();
  RequestCall call = [this, address = std::move(address), body = std::move(dataString),
                      key = std::move(key), addTokenHeader] {
    std::optional<std::string> token;
    if (addTokenHeader == TokenHeader::Send) token = TokenValue();
    return BuildJsonPost(address, body, token, key);
  };
  Task<HttpResponse> sending = IRequestSend(std::move(call), Loading::Show);
  HttpResponse response = co_await sending;
  co_return std::move(response.body);
}

Task<std::string> WebHandler::GetRequestAsync(std::string url,
                                              std::optional<std::string> getParameters) {
  const std::string params = getParameters.value_or(std::string());
  std::string address = ComposeAddress(servAddress, url, params);
  Log& log = platform().log;
  RequestCall call = [this, address] { return BuildGet(address, TokenValue()); };
  Task<HttpResponse> sending = IRequestSend(std::move(call), Loading::None);
  HttpResponse response = co_await sending;
  log.Info(MaskPhoneNumbers(MaskSecrets("Endpoint: " + address + ", \nParams: " + params)) +
           ",\nResponse: " + LoggedBody(response.body));
  co_return std::move(response.body);
}

Task<std::string> WebHandler::PostMultipartAsync(std::string url, std::string textString,
                                                 std::optional<std::string> image) {
  std::string address = ComposeAddress(servAddress, url);
  std::string key = NewIdempotencyKey();
  RequestCall call = [this, address = std::move(address), text = std::move(textString),
                      image = std::move(image), key = std::move(key)] {
    return BuildMultipartPost(address, text, image, TokenValue(), key);
  };
  Task<HttpResponse> sending = IRequestSend(std::move(call), Loading::Show);
  HttpResponse response = co_await sending;
  co_return std::move(response.body);
}

// A view that is unset or already gone is skipped, so a scene without the overlay can still send
// requests.
void WebHandler::ShowLoading(bool shown) {
  if (View* view = loadingScreen.Get()) view->SetActive(shown);
}

void WebHandler::ShowNoInternet(bool shown) {
  if (View* view = noInternet.Get()) view->SetActive(shown);
}

// Must choose between the two flags just as SetNoInternet does, because the pipeline waits on this
// value after setting it. If a host appears during the wait, its flag decides from then on.
bool WebHandler::NoInternet() const {
  const SessionHost* host = Host();
  return host != nullptr ? host->NoInternetFlag() : noInternetWithoutManager_;
}

void WebHandler::SetNoInternet(bool set) {
  if (SessionHost* host = Host()) {
    host->SetNoInternetFlag(set);
  } else {
    noInternetWithoutManager_ = set;
  }
}

// Path and query play no part. If servAddress has no scheme the answer is false, and a 403 then
// ends as a failed request without a sign-out.
bool WebHandler::IsServiceAddress(std::string_view url) const {
  return SameOrigin(url, servAddress);
}

double WebHandler::AttemptTimeLimitSeconds() const {
  return requestTimeLimitSeconds;
}

void WebHandler::ExpireSession(const std::optional<std::string>& sentToken) {
  // A reply to a request of a session that has ended since (the customer signed out while it was
  // out, or signed in afresh) says nothing about the session there is now; signing out again
  // would greet a customer who just logged out with an authorisation error.
  if (sentToken && *sentToken != TokenValue()) {
    platform().log.Info("A refused session had already ended; nothing more to do");
    return;
  }
  ShowLoading(false);
  ShowNoInternet(false);
  SessionHost* host = Host();
  if (host != nullptr) {
    host->SignOutExpired(Text(TextId::SessionExpired, platform().localisation));
  }
  KeyValueStore& store = platform().store;
  store.DeleteAll();
  // The old token must not stay on disk until some later write happens to flush the store.
  store.Flush();
  if (host != nullptr) host->OpenPhoneEntry();
}

void WebHandler::ShowRefusal(const std::string& reason) {
  SessionHost* host = Host();
  if (host == nullptr) return;
  if (!reason.empty()) {
    host->ShowMessage(reason);
  } else {
    // A refusal whose reply gives no reason of its own.
    host->ShowMessage(Text(TextId::RequestRefused, platform().localisation));
  }
}

}  // namespace rorizar
