#include <simdjson.h>

#include <string>

#include "endpoints.hpp"
#include "pictures.hpp"
#include "server_log.hpp"
#include "wire.hpp"

namespace rorizar::devserver {

namespace {

constexpr std::size_t kLongestProfileText = 200;
constexpr std::size_t kLongestFeedbackText = 64 * 1024;

// Refusals the client shows the customer, so they are written for the customer.
constexpr const char* kTooMuchFeedback =
    "Вы отправили много сообщений за последний час. Попробуйте позже.";
constexpr const char* kFeedbackStoreFull =
    "Сейчас мы не можем принять сообщение. Попробуйте позже или позвоните нам.";

std::string FeedbackReply(std::int64_t id) {
  return "{\"id\":" + std::to_string(id) + "}";
}

CustomerRow CurrentCustomer(Service& service, std::int64_t id) {
  auto customer = service.accounts.Customer(id);
  // A session outlives nothing it belongs to; a missing customer is a broken database.
  if (!customer) throw HttpError(500, "customer record missing");
  return *customer;
}

void ReplyCustomer(Service& service, Call& call) {
  // Taken before the reading, so that a change committed while it goes on leaves the reply kept
  // under a version that is already past.
  const auto version = service.db.DataVersion();
  const bool kept = service.customerReplies.Use(
      call.customerId, version,
      [&](std::string_view json) { ReplyJson(call.response, 200, json); });
  if (kept) return;
  auto json = UserInfoJson(CurrentCustomer(service, call.customerId), service.catalogue.Contacts(),
                           nullptr);
  ReplyJson(call.response, 200, json);
  service.customerReplies.Keep(call.customerId, version, std::move(json));
}

std::string Checked(const std::optional<std::string>& text, const char* field) {
  const auto value = text.value_or("");
  if (value.size() > kLongestProfileText) {
    throw HttpError(
        400, std::string(field) + " longer than " + std::to_string(kLongestProfileText) + " bytes");
  }
  return value;
}

void UpdateUser(Service& service, Call& call) {
  const auto current = CurrentCustomer(service, call.customerId);
  // Read over the stored record: a client that sends only some fields changes only those.
  User user = UserRecord(current, service.catalogue.Contacts());
  ReadBodyOver(call.request.body, user);

  // The phone is the customer's sign-in identity: the same number, however written, is fine;
  // another one is refused rather than quietly ignored.
  if (user.phone && !user.phone->empty() && PhoneDigits(*user.phone) != current.phone) {
    throw HttpError(400, "phone cannot be changed");
  }
  ProfileChange change;
  if (!user.region) throw HttpError(400, "region must not be null");
  change.regionTid = user.region->tid;
  change.birthday = Checked(user.birthday, "birthday");
  change.gender = Checked(user.gender, "gender");
  change.fullname = Checked(user.fullname, "fullname");
  change.email = Checked(user.email, "email");
  change.firstTime = user.firstTime;
  change.smsMailing = user.smsMailing;
  change.emailMailing = user.emailMailing;
  const auto contacts = service.catalogue.Contacts();
  std::string reply;
  // The reply is the record as this change left it, read and recorded in the change's own
  // transaction.
  const auto within = [&](Connection& sql) {
    const auto row = AccountStore::CustomerIn(sql, call.customerId);
    if (!row) throw HttpError(500, "customer record missing");
    reply = UserInfoJson(*row, contacts, nullptr);
    if (call.recordReplyWithin) call.recordReplyWithin(sql, 200, reply);
  };
  if (!service.accounts.UpdateProfile(call.customerId, change, within)) {
    throw HttpError(400, "unknown region " + std::to_string(change.regionTid));
  }
  ReplyJson(call.response, 200, reply);
}

void PostFeedback(Service& service, Call& call) {
  const auto& request = call.request;
  if (!request.has_file("text")) throw HttpError(400, "missing part text");
  const auto text = request.get_file_value("text").content;
  if (text.size() > kLongestFeedbackText) throw HttpError(413, "text larger than 64 KiB");
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    throw HttpError(400, "text is not UTF-8");
  }
  // Only an empty message is refused: the client sends any message that is not empty, spaces
  // alone included, and would take a refusal for a lost connection and keep asking.
  if (text.empty()) throw HttpError(400, "text is empty");

  std::optional<Blob> picture;
  if (request.has_file("feedbackImage")) {
    const auto& bytes = request.get_file_value("feedbackImage").content;
    if (bytes.size() > kMaxPicture) throw HttpError(413, "picture larger than 10 MiB");
    const auto check = CheckJpeg(bytes);
    if (!check.ok) throw HttpError(400, "feedbackImage: " + check.problem);
    picture = Blob(bytes.begin(), bytes.end());
  }
  FeedbackLimits limits;
  limits.perCustomerPerHour = service.options.feedbackPerHour;
  limits.totalBytes = static_cast<std::int64_t>(service.options.feedbackMegabytes) * 1024 * 1024;
  const auto outcome = service.feedback.Save(
      call.customerId, text, picture, limits, NowMs(), [&call](Connection& sql, std::int64_t id) {
        if (call.recordReplyWithin) call.recordReplyWithin(sql, 200, FeedbackReply(id));
      });
  switch (outcome.refusal) {
    case FeedbackRefusal::None:
      break;
    case FeedbackRefusal::TooOften:
      call.response.set_header("Retry-After", "3600");
      throw HttpError(429, kTooMuchFeedback);
    case FeedbackRefusal::StoreFull:
      LogLine("feedback: the store is full (--feedback-megabytes)");
      throw HttpError(413, kFeedbackStoreFull);
  }
  const auto id = outcome.id;
  LogLine("feedback " + std::to_string(id) + " from customer " + std::to_string(call.customerId) +
          (picture ? " with a picture" : ""));
  ReplyJson(call.response, 200, FeedbackReply(id));
}

}  // namespace

void AddAccountEndpoints(Router& router) {
  auto& service = router.Services();
  router.Get("/api/v1/user", Access::Customer,
             [&service](Call& call) { ReplyCustomer(service, call); });
  router.Post("/api/v1/user/update", Access::Customer, Body::Json,
              [&service](Call& call) { UpdateUser(service, call); });
  router.Post("/api/v1/feedback", Access::Customer, Body::Multipart,
              [&service](Call& call) { PostFeedback(service, call); });
}

}  // namespace rorizar::devserver
