#pragma once

#include <boost/describe.hpp>
#include <memory>
#include <optional>
#include <string>

#include "backend/picture_cache.hpp"
#include "backend/records.hpp"
#include "backend/reply_callbacks.hpp"
#include "backend/request_pipeline.hpp"
#include "backend/session_host.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// Whether a JSON POST carries the session's "Token" header.
enum class TokenHeader { Omit, Send };

// The answer to a sent sign-in code: a wrong code, or the new session.
struct SignInReply {
  bool wrongCode = false;
  UserInfo session;
};

// The client's single gateway to the service: the service address and endpoint paths, one
// operation per endpoint, the request pipeline with its loading overlay and no-network view,
// and the picture cache. Replies reach the screens as records; no screen reads reply text.
class WebHandler final : public Component, private PipelineHost {
  RORIZAR_COMPONENT(WebHandler)
 public:
  std::string servAddress;
  std::string registerEndpoint;
  std::string loginEndpoint;
  std::string historyEndpoint;
  std::string buyWaterEndpoint;
  std::string userEndpoint;
  std::string updateUserEndpoint;
  std::string stocksEndpoint;
  std::string orderDataEndpoint = "/api/v1/order";
  std::string vodomatsEndpoint;
  std::string feedbackEndpoint;
  std::string regionEndpoint;
  std::string logoutEndpoint;
  std::string waterPriceEndpoint;
  std::string addCardEndpoint = "/api/v1/user/cards/bind";
  std::string removeCardEndpoint = "/api/v1/user/cards/unbind";
  std::string allVodomatsEndpoint;
  Weak<View> loadingScreen;
  Weak<View> noInternet;
  // The most the decoded pictures of the cache may take; past it the least recently used go.
  std::int32_t pictureMemoryMB = 128;
  // The most one attempt of a request may take in all, however slowly its reply keeps coming;
  // past it the attempt fails as a dead connection does. 0: no limit.
  std::int32_t requestTimeLimitSeconds = 120;
  // The longer side of the largest place a promotion picture is drawn in, in layout units;
  // pictures are decoded no larger. 0: twice the screen's longer side.
  float pictureSide = 300;
  PictureCache cachedImages;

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

  BOOST_DESCRIBE_CLASS(WebHandler, (),
                       (servAddress, registerEndpoint, loginEndpoint, historyEndpoint,
                        buyWaterEndpoint, userEndpoint, updateUserEndpoint, stocksEndpoint,
                        orderDataEndpoint, vodomatsEndpoint, feedbackEndpoint, regionEndpoint,
                        logoutEndpoint, waterPriceEndpoint, addCardEndpoint, removeCardEndpoint,
                        allVodomatsEndpoint, loadingScreen, noInternet, pictureMemoryMB,
                        requestTimeLimitSeconds, pictureSide),
                       (), ())

 protected:
  void Awake() override;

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
  // The session's owner in this scene (the application manager), looked up once and kept.
  SessionHost* Host() const;

  // PipelineHost.
  void ShowLoading(bool shown) override;
  void ShowNoInternet(bool shown) override;
  bool NoInternet() const override;
  void SetNoInternet(bool set) override;
  void ExpireSession(const std::optional<std::string>& sentToken) override;
  void ShowRefusal(const std::string& reason) override;
  bool IsServiceAddress(std::string_view url) const override;
  double AttemptTimeLimitSeconds() const override;

  std::unique_ptr<RequestPipeline> pipeline_;
  mutable Weak<Component> host_;
  // Stands in for the manager's flag in a scene without a manager, so a failed request still
  // waits for a Reconnect instead of resending every frame.
  bool noInternetWithoutManager_ = false;
};

}  // namespace rorizar
