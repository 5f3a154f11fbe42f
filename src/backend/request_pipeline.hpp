#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/http.hpp"
#include "platform/log.hpp"
#include "platform/runtime/sequence_ended.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

// The service answered a request with a refusal, and the customer has been shown why: the
// awaiting sequence ends here, quietly (it is a SequenceEnded), since anything it did next would
// act on an answer that never came or write over the message.
class RequestRefused : public SequenceEnded {
 public:
  RequestRefused(long status, const std::string& reason)
      : what_("the service refused the request (" + std::to_string(status) +
              (reason.empty() ? std::string(")") : "): " + reason)),
        status_(status) {}
  long Status() const { return status_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
  long status_;
};

// The service refused the session itself (403): the customer has been signed out and told so, or
// the session it was sent for had already ended. Either way the reply is not the one asked for.
class SessionExpired : public RequestRefused {
 public:
  explicit SessionExpired(long status) : RequestRefused(status, "the session was refused") {}
};

// Builds one attempt of a request: called again for every resend, so each attempt carries the
// headers and the body of its own moment.
using RequestCall = std::function<HttpRequest()>;

// Whether an attempt shows the loading overlay while it runs.
enum class Loading { None, Show };

// What the pipeline needs from the client around it: the two shared views, the shared
// no-network flag and the sign-out on a rejected session.
class PipelineHost {
 public:
  virtual void ShowLoading(bool shown) = 0;
  virtual void ShowNoInternet(bool shown) = 0;
  virtual bool NoInternet() const = 0;
  virtual void SetNoInternet(bool set) = 0;
  // The service refused the session (403) that `sentToken` names (none: a request sent without
  // one): sign the customer out, unless that session has ended already.
  virtual void ExpireSession(const std::optional<std::string>& sentToken) = 0;
  // The service refused the request itself; `reason` is its own text, empty when it gave none.
  virtual void ShowRefusal(const std::string& reason) = 0;
  // Whether `url` is at the service's own address, the only one whose 403 is about the session.
  virtual bool IsServiceAddress(std::string_view url) const = 0;
  // The most one attempt may take in all; 0 or less: no limit.
  virtual double AttemptTimeLimitSeconds() const = 0;

 protected:
  ~PipelineHost() = default;
};

// The one send operation every request goes through. It sends an attempt, and then:
// - success, or an error reply about a wrong sign-in code: hands the reply back;
// - 403 from the service's own address: signs the customer out through the host and fails with
//   SessionExpired, so that nothing awaiting it acts on the refused reply;
// - another 4xx from the service but 408 and 429: a refusal; the host shows why and the request
//   fails with RequestRefused, so whoever awaits it stops there and no callback sees the reply;
// - a picture that fails in any way (no connection, a refused or malformed address, any error
//   status, a reply that cannot be taken), or any failure of a request to another host: hands the
//   reply back as failed;
// - an attempt that outlasts the host's time limit: fails as a dead connection;
// - anything else (another error status, no connection, a reply that cannot be taken): shows the
//   no-network view, raises the shared flag and waits, frame by frame, until Reconnect clears
//   it, then sends a freshly built attempt. There is no limit on resends.
// Several requests may wait at once; they share the views and the flag, and one Reconnect
// releases them all.
class RequestPipeline {
 public:
  RequestPipeline(Http& http, Log& log, PipelineHost& host) : http_(http), log_(log), host_(host) {}
  RequestPipeline(const RequestPipeline&) = delete;
  RequestPipeline& operator=(const RequestPipeline&) = delete;

  // Ends with the reply of the last attempt. Fails when the pipeline is destroyed while the
  // request is in flight or waiting, rather than touching what is gone.
  Task<HttpResponse> Send(RequestCall data, Loading loading);

 private:
  Http& http_;
  Log& log_;
  PipelineHost& host_;
  Lifetime lifetime_;
};

}  // namespace rorizar
