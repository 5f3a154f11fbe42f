#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/http.hpp"
#include "platform/pictures.hpp"

namespace rorizar {

struct CurlHttpOptions {
  // A connection that cannot be made in this time fails the attempt as a connection error.
  double connectTimeoutSeconds = 30;
  // A transfer that moves fewer than `lowSpeedBytesPerSecond` for `stallTimeoutSeconds` in a row
  // fails the attempt as a connection error, as a dead connection does: a server trickling a few
  // bytes a second would otherwise hold a request for hours. The whole transfer is bounded only
  // by the request's own time limit, when it carries one.
  long lowSpeedBytesPerSecond = 1024;
  long stallTimeoutSeconds = 30;
  // Replies are held in memory whole; anything longer is cut off as a reply that cannot be taken.
  std::size_t maxBodyBytes = std::size_t{64} << 20;
  std::size_t maxPictureBytes = std::size_t{16} << 20;
};

// The HTTP service on libcurl's multi interface, driven from the UI thread: Send only queues a
// transfer, DeliverCompletions moves every transfer along without blocking and calls the
// completions of those that finished. Destroying the service, or cancelling a request's handle,
// aborts what is in flight without calling a completion.
class CurlHttp final : public Http {
 public:
  // `pictures` decodes the replies of picture requests and must outlive the service.
  explicit CurlHttp(Pictures& pictures, CurlHttpOptions options = {});
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  HttpRequestHandle Send(HttpRequest request, HttpCompletion onComplete) override;
  void DeliverCompletions() override;
  bool Busy() const override;
  void WaitForActivity(double maxSeconds) override;

 private:
  struct Transfer;
  struct Finished {
    HttpResponse response;
    HttpCompletion onComplete;
    std::shared_ptr<HttpCall> call;
  };

  static std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user);
  // Moves transfers along and turns those that ended into `finished_`, without calling anything.
  void Collect();
  HttpResponse Conclude(Transfer& transfer, int code);
  void Discard(Transfer& transfer);
  // A cancelled request: its transfer stops and its completion goes, wherever it is by now.
  void Abandon(const HttpCall* call);
  std::shared_ptr<HttpCall> NewCall();

  Pictures& pictures_;
  CurlHttpOptions options_;
  void* multi_ = nullptr;  // CURLM*, kept out of the header so users need no curl headers
  std::unordered_map<void*, std::unique_ptr<Transfer>> inFlight_;
  std::vector<Finished> finished_;
  // Cleared by the destructor, so a completion that destroys the service ends the delivery loop.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rorizar
