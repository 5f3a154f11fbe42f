#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/http.hpp"
#include "platform/pictures.hpp"
#include "platform/web/transfer_pace.hpp"

namespace rorizar {

struct FetchHttpOptions {
  // The desktop's low-speed rule: a transfer that moves fewer than `lowSpeedBytesPerSecond` for
  // `stallTimeoutSeconds` in a row fails as a dead connection does. The whole transfer is bounded
  // only by the request's own time limit, when it carries one.
  double lowSpeedBytesPerSecond = 1024;
  double stallTimeoutSeconds = 30;
  std::size_t maxBodyBytes = std::size_t{64} << 20;
  std::size_t maxPictureBytes = std::size_t{16} << 20;
};

// HTTP on the browser's fetch: redirects are not followed, a reply is cut off past its limit, and
// every request can be aborted. Replies arrive between frames and are handed on in the next
// completions step.
class FetchHttp final : public Http {
 public:
  FetchHttp(Pictures& pictures, FetchHttpOptions options = {});
  ~FetchHttp() override;
  FetchHttp(const FetchHttp&) = delete;
  FetchHttp& operator=(const FetchHttp&) = delete;

  HttpRequestHandle Send(HttpRequest request, HttpCompletion onComplete) override;
  void DeliverCompletions() override;
  bool Busy() const override { return !inFlight_.empty() || !finished_.empty(); }

  // The page's answer for request `id`: `kind` 0 a reply, 1 no connection, 2 a reply longer than
  // its limit, 3 a redirect (not followed).
  void Answered(int id, int kind, int status, std::string body, std::string error);
  // A buffer of `length` bytes for the body of request `id`, which the page fills and then
  // answers with; TakeBody hands it over. Null (and an empty body) for a request that is gone,
  // a length past its limit or memory that cannot be had.
  char* BodySpace(int id, std::size_t length);
  std::string TakeBody(int id, std::size_t length);
  // Bytes a JSON parser may read past the end of a body.
  static constexpr std::size_t kReplyPadding = 64;

  // The page's report that `bytes` more of request `id` arrived (0 when it only checks in); a
  // transfer below the low-speed rule is aborted and fails as a dead connection.
  void Moved(int id, std::size_t bytes, double nowSeconds);

  // The outcome of a reply as the desktop's client reports it.
  static HttpResponse Conclude(int kind, int status, std::string body, std::string error,
                               std::size_t limit);

 private:
  struct InFlight {
    HttpCompletion onComplete;
    std::shared_ptr<HttpCall> call;
    bool decodePicture = false;
    int pictureMaxSide = 0;
    std::size_t limit = 0;
    TransferPace pace;
    std::string body;
  };
  struct Finished {
    HttpResponse response;
    HttpCompletion onComplete;
    std::shared_ptr<HttpCall> call;
  };
  Pictures& pictures_;
  FetchHttpOptions options_;
  int nextId_ = 1;
  std::unordered_map<int, InFlight> inFlight_;
  std::vector<Finished> finished_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The one service the page's answers reach.
FetchHttp* CurrentFetchHttp();

}  // namespace rorizar
