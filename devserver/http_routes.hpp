#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "service.hpp"

namespace rorizar::devserver {

inline constexpr std::size_t kMaxJsonBody = 1024 * 1024;
inline constexpr std::size_t kMaxPicture = 10 * 1024 * 1024;
inline constexpr std::size_t kMaxFormBody = 64 * 1024;
// The largest request the server reads at all: a feedback photo with its text and the multipart
// framing around them.
inline constexpr std::size_t kMaxRequest = kMaxPicture + kMaxJsonBody + 64 * 1024;

// A refusal with its status and a short message for the client; thrown by a handler or the
// helpers it calls and answered as {"error": message}.
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

struct Call {
  const httplib::Request& request;
  httplib::Response& response;
  // The signed-in customer, for routes that require one.
  std::int64_t customerId = 0;
  // The reply carries a session token and must not be written to disk by the replay store.
  bool replyHoldsSecret = false;
  // Set for a request under an Idempotency-Key: a handler whose change is a transaction of its
  // own calls it inside that transaction with the reply it is about to give, so that the change
  // and its replay record are committed together.
  std::function<void(Connection& sql, int status, const std::string& json)> recordReplyWithin = {};
  bool replyRecorded = false;
  // The request's Idempotency-Key, empty without one.
  std::string requestKey = {};
};

using Handler = std::function<void(Call&)>;

// Admin: the operator's switches, for requests whose Admin-Token header holds the server's token.
enum class Access { Anyone, Customer, Admin };
enum class Body { None, Json, Multipart, Form };

void ReplyJson(httplib::Response& response, int status, std::string_view json);
// For a large text that many replies share: it is sent from where it is, not copied into each
// reply, and kept alive until the reply has gone.
void ReplyJsonShared(httplib::Response& response, int status,
                     std::shared_ptr<const std::string> json);
void ReplyError(httplib::Response& response, int status, const std::string& message);

// Registers routes with what every one of them needs: the session check (403 for an unknown
// token), body limits, Idempotency-Key replay on POSTs, and a reply for every failure, so that
// no handler error reaches the client as a dropped connection or a crash.
class Router {
 public:
  Router(httplib::Server& server, Service& service) : server_(server), service_(service) {}

  void Get(const std::string& pattern, Access access, Handler handler);
  void Post(const std::string& pattern, Access access, Body body, Handler handler);

  Service& Services() { return service_; }

 private:
  void Dispatch(Call& call, Access access, const Handler& handler);
  void DispatchPost(Call& call, Access access, Body body, const Handler& handler);

  httplib::Server& server_;
  Service& service_;
};

// Fault injection, the request log and replies for the library's own refusals.
void InstallServerHooks(httplib::Server& server, Service& service);

}  // namespace rorizar::devserver
