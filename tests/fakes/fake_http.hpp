#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.hpp"
#include "platform/pictures.hpp"

namespace rorizar::fakes {

// HTTP answered from a script. Every request sent is recorded with its headers and body. A
// request's answer is chosen when it is sent: the next response queued for its exact URL, else
// the handler, else a connection failure naming the URL. Completions run only in
// DeliverCompletions, never inside Send, and a response can be held back so that a test keeps
// the request in flight until it releases it. A cancelled request leaves the fake at once (it is
// no longer held or ready) and its completion is never called; it stays recorded as sent.
class FakeHttp final : public Http {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  enum class Delivery { Ready, Held };

  // Picture requests (`decodePicture`) have their reply body decoded with `pictures` when given,
  // as the real client does; a body that does not decode becomes a DataProcessingError.
  explicit FakeHttp(Pictures* pictures = nullptr) : pictures_(pictures) {}

  // Script.
  void Respond(const std::string& url, HttpResponse response, Delivery delivery = Delivery::Ready);
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Holds every answer, scripted or not, until released (a service that went quiet).
  void HoldAll(bool hold) { holdAll_ = hold; }

  static HttpResponse Ok(std::string body);
  // An error status from the service (ProtocolError).
  static HttpResponse Status(long status, std::string body = {});
  static HttpResponse Unreachable(std::string error = "Couldn't connect to server");

  // Requests in flight whose answers are held; Release moves them to the next completions step.
  std::size_t HeldCount() const { return held_.size(); }
  std::vector<std::size_t> HeldSequences() const;
  // Releases the held request with this sequence number (see SentRequest); false if none.
  bool Release(std::size_t sequence);
  // Releases the first held request to `url`; false if none.
  bool ReleaseFirst(const std::string& url);
  void ReleaseAll();
  // Replaces the answer of a held request before it is released.
  bool Answer(std::size_t sequence, HttpResponse response);

  // Recording.
  struct SentRequest {
    std::size_t sequence;  // 0 for the first request sent
    HttpRequest request;
  };
  const std::vector<SentRequest>& Sent() const { return sent_; }
  std::vector<HttpRequest> SentTo(std::string_view url) const;
  const HttpRequest& Last() const { return sent_.back().request; }
  std::size_t SentCount() const { return sent_.size(); }
  void ClearSent() { sent_.clear(); }
  // The value of the first header of that name, compared without case as HTTP does.
  static std::optional<std::string> Header(const HttpRequest& request, std::string_view name);
  // The header of exactly this spelling: "Token" and "token" are different promises.
  static std::optional<std::string> HeaderExact(const HttpRequest& request, std::string_view name);
  std::size_t DeliveredCount() const { return delivered_; }

  // Http.
  HttpRequestHandle Send(HttpRequest request, HttpCompletion onComplete) override;
  void DeliverCompletions() override;
  bool Busy() const override { return !ready_.empty() || !held_.empty(); }

 private:
  struct InFlight {
    std::size_t sequence;
    std::string url;
    bool decodePicture;
    HttpResponse response;
    HttpCompletion onComplete;
    std::shared_ptr<HttpCall> call;
  };
  struct Scripted {
    HttpResponse response;
    Delivery delivery;
  };
  HttpResponse Finish(bool decodePicture, HttpResponse response) const;
  void Abandon(std::size_t sequence);

  Pictures* pictures_;
  Handler handler_;
  bool holdAll_ = false;
  std::map<std::string, std::deque<Scripted>, std::less<>> scripted_;
  std::vector<SentRequest> sent_;
  std::deque<InFlight> held_;
  std::deque<InFlight> ready_;
  std::size_t nextSequence_ = 0;
  std::size_t delivered_ = 0;
  // Lets a handle that outlives the fake cancel harmlessly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~FakeHttp() override { *alive_ = false; }
  FakeHttp(const FakeHttp&) = delete;
  FakeHttp& operator=(const FakeHttp&) = delete;
};

}  // namespace rorizar::fakes
