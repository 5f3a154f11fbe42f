#include "http_routes.hpp"

#include <sodium.h>

#include <chrono>
#include <thread>

#include "json_body.hpp"
#include "secrets.hpp"
#include "server_log.hpp"
#include "text_escaping.hpp"

namespace rorizar::devserver {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kCardFormPrefix = "/cards/form/";

class Fingerprint {
 public:
  Fingerprint() { crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES); }
  // Each field is preceded by its length, so that no two different requests hash alike by
  // moving bytes from one field into the next.
  void Add(std::string_view field) {
    const auto size = static_cast<std::uint64_t>(field.size());
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(size >> (8 * i));
    crypto_generichash_update(&state_, length, sizeof length);
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(field.data()),
                              field.size());
  }
  Blob Finish() {
    Blob digest(crypto_generichash_BYTES);
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
  }

 private:
  crypto_generichash_state state_;
};

// Over the request as read, not its bytes: the same purchase sent again with other spacing or key
// order is the same request, and a body that reads differently is another one.
Blob FingerprintOf(const httplib::Request& request, Body body) {
  Fingerprint fingerprint;
  fingerprint.Add(request.method);
  fingerprint.Add(request.path);
  const auto canonical =
      body == Body::Json || body == Body::None ? CanonicalJson(request.body) : std::nullopt;
  fingerprint.Add(canonical ? "json" : "bytes");
  fingerprint.Add(canonical ? *canonical : request.body);
  for (const auto& [name, part] : request.files) {
    fingerprint.Add(name);
    fingerprint.Add(part.filename);
    fingerprint.Add(part.content_type);
    fingerprint.Add(part.content);
  }
  return fingerprint.Finish();
}

bool IsValidKey(const std::string& key) {
  if (key.empty() || key.size() > 255) return false;
  for (const char c : key) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

// Runs a handler and turns whatever it throws into a reply. True when the service itself failed
// (a reply not worth repeating for an Idempotency-Key).
bool RunGuarded(httplib::Response& response, const std::function<void()>& body) {
  try {
    body();
    return false;
  } catch (const HttpError& error) {
    ReplyError(response, error.Status(), error.what());
    return error.Status() >= 500;
  } catch (const std::exception& error) {
    LogLine(std::string("internal error: ") + error.what());
    ReplyError(response, 500, "internal error");
    return true;
  }
}

// Form addresses are secrets of their own: anyone holding one can bind a card to its customer.
std::string_view LoggedPath(const std::string& path) {
  static const std::string kHidden = std::string(kCardFormPrefix) + "…";
  if (path.rfind(kCardFormPrefix, 0) == 0) return kHidden;
  return path;
}

const char* ReasonOf(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 403:
      return "forbidden";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 413:
      return "request body too large";
    case 414:
      return "address too long";
    case 416:
      return "range not satisfiable";
    case 429:
      return "too many requests";
    case 500:
      return "internal error";
    case 503:
      return "try again shortly";
    default:
      return "request failed";
  }
}

}  // namespace

void ReplyJson(httplib::Response& response, int status, std::string_view json) {
  response.status = status;
  response.set_content(json.data(), json.size(), kJsonType);
}

void ReplyJsonShared(httplib::Response& response, int status,
                     std::shared_ptr<const std::string> json) {
  response.status = status;
  const auto size = json->size();
  response.set_content_provider(
      size, kJsonType,
      [json = std::move(json)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(json->data() + offset, length);
      });
}

void ReplyError(httplib::Response& response, int status, const std::string& message) {
  ReplyJson(response, status, "{\"error\":" + JsonQuote(message) + "}");
}

void Router::Get(const std::string& pattern, Access access, Handler handler) {
  server_.Get(pattern, [this, access, handler = std::move(handler)](const httplib::Request& req,
                                                                    httplib::Response& res) {
    Call call{req, res};
    RunGuarded(res, [&] { Dispatch(call, access, handler); });
  });
}

void Router::Post(const std::string& pattern, Access access, Body body, Handler handler) {
  server_.Post(pattern, [this, access, body, handler = std::move(handler)](
                            const httplib::Request& req, httplib::Response& res) {
    Call call{req, res};
    RunGuarded(res, [&] { DispatchPost(call, access, body, handler); });
  });
}

void Router::Dispatch(Call& call, Access access, const Handler& handler) {
  if (access == Access::Admin) {
    const auto given = call.request.get_header_value("Admin-Token");
    const auto& expected = service_.options.adminToken;
    // Compared in constant time: how long a refusal takes says nothing of the token.
    if (expected.empty() || given.size() != expected.size() ||
        sodium_memcmp(given.data(), expected.data(), expected.size()) != 0) {
      throw HttpError(403, "the Admin-Token header does not hold the admin token");
    }
  }
  if (access == Access::Customer) {
    // Header names are case-insensitive: this finds "Token" on POSTs and "token" on GETs.
    const auto token = call.request.get_header_value("Token");
    if (token.empty()) throw HttpError(403, "missing token");
    const auto customer = service_.accounts.CustomerOfSession(SecretDigest(token));
    if (!customer) throw HttpError(403, "invalid or expired token");
    call.customerId = *customer;
  }
  handler(call);
}

void Router::DispatchPost(Call& call, Access access, Body body, const Handler& handler) {
  const auto& request = call.request;
  switch (body) {
    case Body::Json:
    case Body::None:
      if (request.body.size() > kMaxJsonBody) throw HttpError(413, "JSON body larger than 1 MiB");
      break;
    case Body::Form:
      if (request.body.size() > kMaxFormBody) throw HttpError(413, "form larger than 64 KiB");
      break;
    case Body::Multipart:
      if (!request.is_multipart_form_data()) throw HttpError(400, "multipart form expected");
      break;
  }

  const auto key = request.get_header_value("Idempotency-Key");
  if (key.empty()) {
    Dispatch(call, access, handler);
    return;
  }
  if (!IsValidKey(key)) throw HttpError(400, "Idempotency-Key must be 1 to 255 visible characters");

  // The session is checked first: the key belongs to the customer who sent it.
  Dispatch(call, access, [](Call&) {});
  const auto fingerprint = FingerprintOf(request, body);
  StoredReply first;
  switch (service_.idempotency.Begin(call.customerId, key, fingerprint, first)) {
    case IdempotencyStore::Claim::Replay:
      call.response.status = first.status;
      call.response.set_content(first.body, first.contentType.c_str());
      call.response.set_header("Idempotent-Replayed", "true");
      return;
    case IdempotencyStore::Claim::OtherRequest:
      throw HttpError(422, "Idempotency-Key already used with another request");
    case IdempotencyStore::Claim::InProgress:
      // Not a refusal: the first attempt is still at work, and a repeat sent a little later gets
      // its reply. A 4xx here would tell the client the purchase failed while it goes through.
      throw HttpError(503, "a request with this Idempotency-Key is still running");
    case IdempotencyStore::Claim::Fresh:
      break;
  }

  call.requestKey = key;
  call.recordReplyWithin = [&call, &key, &fingerprint](Connection& sql, int status,
                                                       const std::string& json) {
    IdempotencyStore::RecordWithin(sql, call.customerId, key, fingerprint,
                                   {status, kJsonType, json});
    call.replyRecorded = true;
  };
  const bool failed = RunGuarded(call.response, [&] { handler(call); });
  try {
    if (call.replyRecorded && !failed) {
      service_.idempotency.Settle(call.customerId, key);
      return;
    }
    if (failed) {
      service_.idempotency.Abandon(call.customerId, key);
      return;
    }
    StoredReply reply{call.response.status < 0 ? 200 : call.response.status,
                      call.response.get_header_value("Content-Type"), call.response.body};
    service_.idempotency.Finish(call.customerId, key, fingerprint, reply,
                                call.replyHoldsSecret ? IdempotencyStore::Keeping::InMemoryOnly
                                                      : IdempotencyStore::Keeping::OnDisk);
  } catch (...) {
    // The request itself succeeded; losing its replay record must not turn it into a failure.
    service_.idempotency.Abandon(call.customerId, key);
    LogLine("idempotency: the reply could not be remembered");
  }
}

void InstallServerHooks(httplib::Server& server, Service& service) {
  server.set_payload_max_length(kMaxRequest);

  server.set_pre_routing_handler([&service](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD" && !req.has_header("Content-Length") &&
        !req.has_header("Transfer-Encoding")) {
      // A request with neither header has an empty body (HTTP/1.1 message framing), but the
      // library would wait for the peer to close the connection and answer 400 — a POST
      // without a body, as the card binding sends, would hang for the read timeout. The
      // request object is the library's own non-const one, handed over as const.
      const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
    }
    // The admin switches stay reachable, or a test could never bring the service back.
    if (req.path.rfind("/admin/", 0) == 0) return httplib::Server::HandlerResponse::Unhandled;
    const auto decision = service.faults.Decide();
    if (decision.latencyMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(decision.latencyMs));
    }
    switch (decision.verdict) {
      case Faults::Verdict::Serve:
        return httplib::Server::HandlerResponse::Unhandled;
      case Faults::Verdict::Drop:
        if (DropConnection(req.remote_addr, req.remote_port, req.local_port)) {
          LogLine("fault: dropped " + req.method + " " + std::string(LoggedPath(req.path)));
          res.status = 500;
          return httplib::Server::HandlerResponse::Handled;
        }
        LogLine("fault: the connection to drop was not found; failing instead");
        [[fallthrough]];
      case Faults::Verdict::Fail:
        ReplyError(res, 500, "injected failure");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        ReplyError(res, res.status, ReasonOf(res.status));
        return httplib::Server::HandlerResponse::Handled;
      }));

  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
          LogLine(std::string("internal error: ") + e.what());
        } catch (...) {
          LogLine("internal error");
        }
        ReplyError(res, 500, "internal error");
      });

  // Method, path and status only: headers carry tokens and bodies carry codes and card data.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // Put together in place: this runs for every request, and the line is copied once queued.
    thread_local std::string line;
    line.assign(req.method).append(" ").append(LoggedPath(req.path)).append(" ");
    line.append(std::to_string(res.status));
    LogLineSoon(line);
  });
}

}  // namespace rorizar::devserver
