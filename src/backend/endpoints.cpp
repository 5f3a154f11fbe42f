// One operation per service endpoint: each picks its path, its request kind, its body or query
// and its token rule, and hands the reply text to the caller's callback.

#include <utility>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/runtime/runtime.hpp"

namespace rorizar {

void WebHandler::RegisterWraper() {
  // The reply is of no interest: the request only asks the service to send the code by SMS.
  Spawn(PostJsonAsync(registerEndpoint, UserJson(), nullptr, TokenHeader::Omit));
}

// Posts the user record without a token, as registration does. The request is spawned here and
// nothing is returned, so the callback is the caller's only way to get the reply.
void WebHandler::LoginWraper(ReplyCallback afterFinish) {
  Spawn(PostJsonAsync(loginEndpoint, UserJson(), std::move(afterFinish), TokenHeader::Omit));
}

// Returns the task instead of spawning it, so the caller decides how to run it and can wait for
// its end. The empty optional means the request has no query.
Task<void> WebHandler::GetUserDataWraper(ReplyCallback afterFinish) {
  return GetRequestAsync(userEndpoint, std::move(afterFinish), std::nullopt);
}

// The data goes out as the body unchanged, so the caller has to pass finished JSON.
Task<void> WebHandler::UpdateUserWrapper(ReplyCallback afterFinish, std::string data) {
  return PostJsonAsync(updateUserEndpoint, std::move(data), std::move(afterFinish),
                       TokenHeader::Send);
}

Task<void> WebHandler::GetRegionsWrapper(ReplyCallback afterFinish) {
  return GetRequestAsync(regionEndpoint, std::move(afterFinish), std::nullopt);
}

Task<void> WebHandler::GetHistoryWraper(ReplyCallback afterFinish) {
  return GetRequestAsync(historyEndpoint, std::move(afterFinish), std::nullopt);
}

Task<void> WebHandler::GetStocksWrapper(ReplyCallback afterFinish) {
  return GetRequestAsync(stocksEndpoint, std::move(afterFinish), std::nullopt);
}

Task<void> WebHandler::GetAllVodomatsWrapper(ReplyCallback afterFinish) {
  return GetRequestAsync(allVodomatsEndpoint, std::move(afterFinish), std::nullopt);
}

// The parameters are handed on as the query just as they come; nothing is added or encoded at this
// point.
Task<void> WebHandler::GetVodomatsAddressesWrapper(ReplyCallback afterFinish,
                                                   std::string getParams) {
  return GetRequestAsync(vodomatsEndpoint, std::move(afterFinish), std::move(getParams));
}

Task<void> WebHandler::GetWaterPriceWrapper(ReplyCallback afterFinish, std::string param) {
  return GetRequestAsync(waterPriceEndpoint, std::move(afterFinish), std::move(param));
}

// The record is turned into JSON before the task is made, so later changes to the caller's copy
// have no effect. A record that can't be written throws JsonError straight from this call, not
// through the callback.
Task<void> WebHandler::BuyWaterWraper(Water water, ReplyCallback afterFinish) {
  return PostJsonAsync(buyWaterEndpoint, ToJson(water), std::move(afterFinish), TokenHeader::Send);
}

// Spawned like the login, with the order id passed as the query.
void WebHandler::GetOrderDataWrapper(ReplyCallback afterFinish, std::string orderId) {
  Spawn(GetRequestAsync(orderDataEndpoint, std::move(afterFinish), std::move(orderId)));
}

// A POST with no body at all, which is different from an empty string; the token is still sent.
Task<void> WebHandler::BindCardAsync(ReplyCallback afterFinish) {
  return PostJsonAsync(addCardEndpoint, std::nullopt, std::move(afterFinish), TokenHeader::Send);
}

Task<void> WebHandler::UnbindCardAsync(ReplyCallback afterFinish, std::string data) {
  return PostJsonAsync(removeCardEndpoint, std::move(data), std::move(afterFinish),
                       TokenHeader::Send);
}

// Logging out is a GET here, unlike the other operations that change something on the service.
Task<void> WebHandler::LogoutWrapper(ReplyCallback afterFinish) {
  return GetRequestAsync(logoutEndpoint, std::move(afterFinish), std::nullopt);
}

// Sent as multipart so that an image can travel with the data. The image is optional and is passed
// on as absent when there is none.
void WebHandler::PostFeedbackWrapper(ReplyCallback afterFinish, std::string data,
                                     std::optional<std::string> image) {
  Spawn(PostMultipartAsync(feedbackEndpoint, std::move(data), std::move(image),
                           std::move(afterFinish)));
}

}  // namespace rorizar
