// One operation per service endpoint: each picks its path, its request kind, its body or query
// and its token rule, and decodes the reply into the record the screens take.

#include <memory>
#include <stdexcept>
#include <utility>

#include "backend/json.hpp"
#include "backend/request_outcome.hpp"
#include "backend/web_handler.hpp"
#include "platform/background_work.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/secret_mask.hpp"

namespace rorizar {
namespace {

template <class T>
T ReadOver(const std::string& body, T known) {
  FromJsonOverwrite(body, known);
  return known;
}

}  // namespace

// Every operation names its request task before awaiting it: g++ 12 destroys a temporary
// written inside a co_await expression twice.

Task<void> WebHandler::Register() {
  // The reply is of no interest: the request only asks the service to send the code by SMS.
  Task<std::string> sending = PostJsonAsync(registerEndpoint, UserJson(), TokenHeader::Omit);
  co_await sending;
}

Task<SignInReply> WebHandler::Login() {
  Task<std::string> sending = PostJsonAsync(loginEndpoint, UserJson(), TokenHeader::Omit);
  const std::string body = co_await sending;
  SignInReply reply;
  // Read into a new record, not over the old session: nothing of it is kept.
  if (body.find(kWrongCodeText) != std::string::npos) {
    reply.wrongCode = true;
  } else {
    reply.session = FromJson<UserInfo>(body);
  }
  co_return reply;
}

Task<UserInfo> WebHandler::GetUserData(UserInfo known) {
  Task<std::string> sending = GetRequestAsync(userEndpoint, std::nullopt);
  const std::string body = co_await sending;
  co_return ReadOver(body, std::move(known));
}

Task<UserInfo> WebHandler::UpdateUser(User customer, UserInfo known) {
  Task<std::string> sending =
      PostJsonAsync(updateUserEndpoint, ToJson(customer), TokenHeader::Send);
  const std::string body = co_await sending;
  co_return ReadOver(body, std::move(known));
}

Task<Regions> WebHandler::GetRegions(Regions known) {
  Task<std::string> sending = GetRequestAsync(regionEndpoint, std::nullopt);
  const std::string body = co_await sending;
  co_return ReadOver(body, std::move(known));
}

Task<Orders> WebHandler::GetHistory() {
  Task<std::string> sending = GetRequestAsync(historyEndpoint, std::nullopt);
  const std::string body = co_await sending;
  co_return FromJson<Orders>(body);
}

Task<Stocks> WebHandler::GetStocks() {
  Task<std::string> sending = GetRequestAsync(stocksEndpoint, std::nullopt);
  const std::string body = co_await sending;
  co_return FromJson<Stocks>(body);
}

Task<std::string> WebHandler::GetAllVodomatsText() {
  return GetRequestAsync(allVodomatsEndpoint, std::nullopt);
}

Task<Vodomats> WebHandler::GetAllVodomats() {
  BackgroundWork& background = platform().background;
  Task<std::string> sending = GetAllVodomatsText();
  // Shared with the work: the reply text and the list it becomes are freed off the UI thread.
  auto held = std::make_shared<std::pair<std::string, Vodomats>>();
  held->first = co_await sending;
  std::function<void()> decode = [held] {
    held->second = FromJsonInPlace<Vodomats>(held->first);
    // Given back here: assigning an empty string would keep the buffer.
    std::string().swap(held->first);
  };
  Task<void> decoding = InBackground(background, std::move(decode));
  co_await decoding;
  co_return std::move(held->second);
}

Task<Vodomats> WebHandler::GetNearVodomats(std::string query) {
  Task<std::string> sending = GetRequestAsync(vodomatsEndpoint, std::move(query));
  const std::string body = co_await sending;
  co_return FromJson<Vodomats>(body);
}

Task<float> WebHandler::GetWaterPrice(std::string query) {
  Task<std::string> sending = GetRequestAsync(waterPriceEndpoint, std::move(query));
  const std::string body = co_await sending;
  const std::optional<float> price = ParseFloat(body);
  if (!price)
    throw std::runtime_error("The water price reply is not a number: " + MaskSecrets(body));
  co_return *price;
}

Task<BuyResp> WebHandler::Buy(Water water) {
  Task<std::string> sending = PostJsonAsync(buyWaterEndpoint, ToJson(water), TokenHeader::Send);
  const std::string body = co_await sending;
  platform().log.Info(MaskSecrets(body));
  co_return FromJson<BuyResp>(body);
}

Task<BuyResp> WebHandler::GetOrder(std::int32_t orderId, BuyResp known) {
  Task<std::string> sending = GetRequestAsync(orderDataEndpoint, "/" + std::to_string(orderId));
  const std::string body = co_await sending;
  co_return ReadOver(body, std::move(known));
}

Task<CardResp> WebHandler::BindCard() {
  Task<std::string> sending = PostJsonAsync(addCardEndpoint, std::nullopt, TokenHeader::Send);
  const std::string body = co_await sending;
  co_return FromJson<CardResp>(body);
}

Task<UserInfo> WebHandler::UnbindCard(UnbindCadrd card, UserInfo known) {
  Task<std::string> sending = PostJsonAsync(removeCardEndpoint, ToJson(card), TokenHeader::Send);
  const std::string body = co_await sending;
  co_return ReadOver(body, std::move(known));
}

Task<void> WebHandler::Logout() {
  Task<std::string> sending = GetRequestAsync(logoutEndpoint, std::nullopt);
  co_await sending;
}

Task<void> WebHandler::PostFeedback(std::string text, std::optional<std::string> image) {
  Task<std::string> sending =
      PostMultipartAsync(feedbackEndpoint, std::move(text), std::move(image));
  co_await sending;
}

}  // namespace rorizar
