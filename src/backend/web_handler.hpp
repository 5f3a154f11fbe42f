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

// The client's single gateway to the service: the service address and endpoint paths, one
// operation per endpoint, the request pipeline with its loading overlay and no-network view,
// and the picture cache. Replies reach the screens as text; decoding them is the screens' work.
//
// Awaitable operations complete after their callback has run, so the line after the await sees
// the reply applied; fire-and-forget ones are spawned, and a failure of theirs goes to the log.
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

  // Endpoint operations. Query texts and path suffixes are appended as given: callers
  // percent-encode every value they put in them (PercentEncode).
  void RegisterWraper();
  void LoginWraper(ReplyCallback afterFinish);
  Task<void> GetUserDataWraper(ReplyCallback afterFinish);
  Task<void> UpdateUserWrapper(ReplyCallback afterFinish, std::string data);
  Task<void> GetRegionsWrapper(ReplyCallback afterFinish);
  Task<void> GetHistoryWraper(ReplyCallback afterFinish);
  Task<void> GetStocksWrapper(ReplyCallback afterFinish);
  Task<void> GetAllVodomatsWrapper(ReplyCallback afterFinish);
  Task<void> GetVodomatsAddressesWrapper(ReplyCallback afterFinish, std::string getParams);
  Task<void> GetWaterPriceWrapper(ReplyCallback afterFinish, std::string param);
  Task<void> BuyWaterWraper(Water water, ReplyCallback afterFinish);
  void GetOrderDataWrapper(ReplyCallback afterFinish, std::string orderId);
  Task<void> BindCardAsync(ReplyCallback afterFinish);
  Task<void> UnbindCardAsync(ReplyCallback afterFinish, std::string data);
  Task<void> LogoutWrapper(ReplyCallback afterFinish);
  void PostFeedbackWrapper(ReplyCallback afterFinish, std::string data,
                           std::optional<std::string> image);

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
  // The request kinds every endpoint is made of; each completes after `DoIfSuccess` has run.
  Task<void> PostJsonAsync(std::string url, std::optional<std::string> dataString,
                           ReplyCallback DoIfSuccess, TokenHeader addTokenHeader);
  Task<void> GetRequestAsync(std::string url, ReplyCallback DoIfSuccess,
                             std::optional<std::string> getParameters);
  Task<void> PostMultipartAsync(std::string url, std::string textString,
                                std::optional<std::string> image, ReplyCallback DoIfSuccess);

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
