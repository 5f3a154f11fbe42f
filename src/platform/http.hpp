#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture.hpp"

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

// Asynchronous HTTP. Completions are never called from inside Send: they are delivered on the UI
// thread in the completions step of a later frame.
class Http {
 public:
  virtual ~Http() = default;
  virtual void Send(HttpRequest request, std::function<void(HttpResponse)> onComplete) = 0;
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
