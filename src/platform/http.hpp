#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture.hpp"
#include "platform/runtime/once_callback.hpp"

namespace rorizar {

struct MultipartPart {
  std::string name;
  std::string data;
  std::string fileName;     // empty for a plain text part
  std::string contentType;  // empty for a plain text part
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // absent: no body at all
  std::optional<std::vector<MultipartPart>> multipart;
  bool decodePicture = false;  // the reply body is decoded into `HttpResponse::picture`
  // A decoded picture whose longer side is beyond this many pixels is shrunk to it; 0: full size.
  int pictureMaxSide = 0;
  // The most the picture's decoding may hold at once; 0: the decoder's own default.
  std::size_t pictureMaxBytes = 0;
  // The most the whole attempt may take, from connecting to the last byte; past it the attempt
  // fails as a dead connection does. 0: no limit beyond the service's own stall rules.
  double timeLimitSeconds = 0;
};

enum class HttpResult {
  Success,
  ConnectionError,      // no connection, refused, timed out, reset
  ProtocolError,        // the service answered with a status of 400 or above
  DataProcessingError,  // the reply could not be taken (too large, picture that does not decode)
};

struct HttpResponse {
  HttpResult result = HttpResult::ConnectionError;
  long status = 0;
  std::string error;  // the HTTP client's error text; empty on success
  std::string body;
  std::shared_ptr<const Picture> picture;
  bool Succeeded() const { return result == HttpResult::Success; }
};

using HttpCompletion = OnceCallback<void(HttpResponse)>;

// What a request's handle and the service that runs it share.
struct HttpCall {
  bool cancelled = false;
  // Set by the service: gives up the transfer and drops the completion. Called at most once,
  // and only while the service lives.
  OnceCallback<void()> abandon;
};

// The caller's hold on one request. Cancelling means the completion is never called, not now and
// not in a completions step already under way, and the transfer stops as soon as the service can
// stop it. Cancelling twice, after the completion ran, or after the service is gone does
// nothing. Letting the handle go does not cancel: a request nobody holds simply runs to its end.
class HttpRequestHandle {
 public:
  HttpRequestHandle() = default;
  explicit HttpRequestHandle(std::shared_ptr<HttpCall> call) : call_(std::move(call)) {}

  void Cancel() {
    if (!call_ || call_->cancelled) return;
    call_->cancelled = true;
    std::move(call_->abandon)();
  }
  bool Cancelled() const { return call_ && call_->cancelled; }

 private:
  std::shared_ptr<HttpCall> call_;
};

// Asynchronous HTTP. Completions are never called from inside Send: they are delivered on the UI
// thread in the completions step of a later frame, each at most once.
class Http {
 public:
  virtual ~Http() = default;
  virtual HttpRequestHandle Send(HttpRequest request, HttpCompletion onComplete) = 0;
  // The completions step of a frame.
  virtual void DeliverCompletions() = 0;
  virtual bool Busy() const = 0;
  // Blocks for at most `maxSeconds` until a transfer in flight makes progress; returns at once when
  // nothing is in flight or a completion is ready. Runs that advance virtual time call it between
  // frames so they do not race ahead of a real reply. Services whose replies are produced
  // in-process have nothing to wait for.
  virtual void WaitForActivity(double maxSeconds) { (void)maxSeconds; }
};

}  // namespace rorizar
