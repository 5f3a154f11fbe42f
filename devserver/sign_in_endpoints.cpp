#include <cstdio>
#include <optional>
#include <string>

#include "endpoints.hpp"
#include "secrets.hpp"
#include "server_log.hpp"
#include "wire.hpp"

namespace rorizar::devserver {

namespace {

// The answer to every refused sign-in, whatever the reason: the client recognises it by this
// text, and telling an unknown phone from a wrong code would let anyone probe who is a customer.
constexpr const char* kWrongPhoneOrCode = "wrong phone or code";
// Refusals the client shows as they are: what happened and when to try again. They answer as any
// other refusal does (400 with an `error` text), since a 429 would have the client send the same
// request again after a reconnect, only to be refused again for the rest of the hour.
constexpr const char* kTooManyCodes =
    "Слишком много СМС-кодов на этот номер. Новый код можно получить через час.";
constexpr const char* kTooManyGuesses =
    "Слишком много неверных кодов для этого номера. Попробуйте снова через час.";

CodeLimits LimitsOf(const ServerOptions& options) {
  CodeLimits limits;
  limits.codesPerHour = options.codesPerHour;
  limits.guessesPerHour = options.codeGuessesPerHour;
  limits.wrongPerCode = options.maxCodeAttempts;
  return limits;
}

std::string CodeText(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", code);
  return text;
}

void Register(Router& router, Call& call) {
  auto& service = router.Services();
  const auto user = ReadBody<User>(call.request.body, {"phone"});
  const auto phone = PhoneDigits(user.phone.value_or(""));
  // The client sends whatever was typed, an empty field included, and takes any refusal without
  // this text for a lost connection: it would keep the customer on its no-network view, asking
  // again for as long as the customer taps Reconnect. With it, the client goes on to the code
  // entry, where the login gets the same answer and the customer sees a wrong code.
  if (!phone) {
    throw HttpError(400, std::string(kWrongPhoneOrCode) + ": a phone holds 5 to 15 digits");
  }
  const auto customer = service.accounts.FindOrCreateCustomer(*phone);
  const int code = service.options.fixedCode.value_or(RandomCode());
  const auto now = NowMs();
  if (!service.accounts.IssueCode(customer, code, now,
                                  now + service.options.codeTtlSeconds * 1000LL,
                                  LimitsOf(service.options))) {
    LogLine("register: no more codes this hour for customer " + std::to_string(customer));
    throw HttpError(400, kTooManyCodes);
  }
  // This line is the SMS: a developer reads the code here.
  LogLine("SMS to +" + *phone + ": your Rorizar code is " + CodeText(code));
  ReplyJson(call.response, 200, "{\"message\":\"code sent\"}");
}

void Login(Router& router, Call& call) {
  auto& service = router.Services();
  const auto user = ReadBody<User>(call.request.body, {"phone", "code"});
  const auto phone = PhoneDigits(user.phone.value_or(""));
  CodeCheck check;
  if (phone)
    check = service.accounts.ConsumeCode(*phone, user.code, NowMs(), LimitsOf(service.options));
  if (check.verdict == CodeCheck::Verdict::TooManyGuesses) throw HttpError(400, kTooManyGuesses);
  if (check.verdict != CodeCheck::Verdict::Accepted) throw HttpError(400, kWrongPhoneOrCode);
  const std::optional<std::int64_t> customer = check.customerId;

  const auto token = RandomSecret(32);
  service.accounts.CreateSession(SecretDigest(token), *customer);
  const auto row = service.accounts.Customer(*customer);
  if (!row) throw HttpError(500, "customer vanished during sign-in");
  call.replyHoldsSecret = true;
  ReplyJson(call.response, 200, UserInfoJson(*row, service.catalogue.Contacts(), &token));
  LogLine("customer " + std::to_string(*customer) + " signed in");
}

void Logout(Router& router, Call& call) {
  router.Services().accounts.RevokeSession(SecretDigest(call.request.get_header_value("Token")));
  ReplyJson(call.response, 200, "{}");
  LogLine("customer " + std::to_string(call.customerId) + " signed out");
}

}  // namespace

std::optional<std::string> PhoneDigits(const std::string& typed) {
  std::string digits;
  for (const char c : typed) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')') {
      return std::nullopt;
    }
  }
  if (digits.size() < 5 || digits.size() > 15) return std::nullopt;
  return digits;
}

void AddSignInEndpoints(Router& router) {
  router.Post("/api/v1/register", Access::Anyone, Body::Json,
              [&router](Call& call) { Register(router, call); });
  router.Post("/api/v1/login", Access::Anyone, Body::Json,
              [&router](Call& call) { Login(router, call); });
  router.Get("/api/v1/logout", Access::Customer, [&router](Call& call) { Logout(router, call); });
}

}  // namespace rorizar::devserver
