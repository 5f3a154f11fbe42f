#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/backend_settings.hpp"
#include "backend/picture_cache.hpp"
#include "backend/records.hpp"
#include "backend/reply_callbacks.hpp"
#include "backend/request_pipeline.hpp"
#include "backend/session_host.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

struct Platform;

// Whether a JSON POST carries the session's "Token" header.
enum class TokenHeader { Omit, Send };

// The answer to a sent sign-in code: a wrong code, or the new session.
struct SignInReply {
  bool wrongCode = false;
  UserInfo session;
};

// The client's single gateway to the service: one operation per endpoint, the request pipeline
// with its loading overlay and no-network view, and the picture cache. Replies reach the screens
// as records; no screen reads reply text. Owned by the app for the whole run (screens reach it
// through their ScreenContext); the layout hands it its settings and its two views through the
// binding on the loading overlay (WebHandlerBinding).
class WebHandler final : public BackendSettings, private PipelineHost {
 public:
  explicit WebHandler(Platform& platform);
  ~WebHandler();
  WebHandler(const WebHandler&) = delete;
  WebHandler& operator=(const WebHandler&) = delete;

  Weak<View> loadingScreen;
  Weak<View> noInternet;
  PictureCache cachedImages;

  // The layout's settings and views; the loading overlay starts hidden.
  void Configure(const BackendSettings& settings, Weak<View> loading, Weak<View> offline);
  // The controller that owns the session (the application manager), kept by a weak handle;
  // without one, a failed request still waits for a Reconnect on a flag of the client's own.
  void ServeSession(SessionHost& host, Weak<Component> alive);

  // Sends the request `data` builds, once per attempt, until an attempt ends the operation
  // (success, a wrong-code reply, a rejected session); hands back that attempt's reply.
  Task<HttpResponse> IRequestSend(RequestCall data, Loading showLoading);

  // One operation per endpoint, each awaited for its decoded reply. Query texts and path
  // suffixes are appended as given: callers percent-encode every value they put in them
  // (PercentEncode). An operation ends:
  // - with its reply decoded, once, here; a reply that does not decode fails it with JsonError;
  // - with RequestRefused when the service refused it, after the customer was shown why;
  // - with SessionExpired when the service refused the session, after the sign-out and its
  //   message. Both end the awaiting sequence quietly: nothing after the await may write over
  //   what the customer was just told.
  // "Read over `known`" operations apply the reply to the record given, as the service sends only
  // what changed.
  Task<void> Register();
  Task<SignInReply> Login();
  Task<UserInfo> GetUserData(UserInfo known);
  Task<UserInfo> UpdateUser(User customer, UserInfo known);
  Task<Regions> GetRegions(Regions known);
  Task<Orders> GetHistory();
  Task<Stocks> GetStocks();
  // A network's worth of machines is decoded off the UI thread.
  Task<Vodomats> GetAllVodomats();
  // The same reply undecoded, for the machine catalogue, which decodes it off the UI thread once
  // and recognises a list it holds already without decoding it.
  Task<std::string> GetAllVodomatsText();
  Task<Vodomats> GetNearVodomats(std::string query);
  Task<float> GetWaterPrice(std::string query);
  Task<BuyResp> Buy(Water water);
  Task<BuyResp> GetOrder(std::int32_t orderId, BuyResp known);
  Task<CardResp> BindCard();
  Task<UserInfo> UnbindCard(UnbindCadrd card, UserInfo known);
  // The reply says nothing the client uses.
  Task<void> Logout();
  Task<void> PostFeedback(std::string text, std::optional<std::string> image);

  // Pictures by absolute address, through the cache. A cached picture is handed over before
  // the call returns; otherwise it is downloaded (with the loading overlay), appended to the
  // cache and handed over when it arrives. Loads in flight are not shared.
  void LoadImageWrapper(PictureCallback afterFinish, std::string imgUrl);
  Task<void> LoadImageAsync(std::string url, PictureCallback DoIfSuccess);

 private:
  // The request kinds every endpoint is made of; each ends with the reply's body.
  Task<std::string> PostJsonAsync(std::string url, std::optional<std::string> dataString,
                                  TokenHeader addTokenHeader);
  Task<std::string> GetRequestAsync(std::string url, std::optional<std::string> getParameters);
  Task<std::string> PostMultipartAsync(std::string url, std::string textString,
                                       std::optional<std::string> image);

  // The customer record as the sign-in requests send it, written at the moment of the call.
  std::string UserJson() const;
  std::string TokenValue() const;
  std::size_t PictureMemoryLimit() const;
  RequestPipeline& Pipeline();
  SessionHost* Host() const;
  Platform& platform() const { return platform_; }

  // PipelineHost.
  void ShowLoading(bool shown) override;
  void ShowNoInternet(bool shown) override;
  bool NoInternet() const override;
  void SetNoInternet(bool set) override;
  void ExpireSession(const std::optional<std::string>& sentToken) override;
  void ShowRefusal(const std::string& reason) override;
  bool IsServiceAddress(std::string_view url) const override;
  double AttemptTimeLimitSeconds() const override;

  Platform& platform_;
  std::unique_ptr<RequestPipeline> pipeline_;
  SessionHost* host_ = nullptr;
  Weak<Component> hostAlive_;
  // Stands in for the manager's flag in a scene without a manager, so a failed request still
  // waits for a Reconnect instead of resending every frame.
  bool noInternetWithoutManager_ = false;
  Lifetime life_;
};

}  // namespace rorizar
