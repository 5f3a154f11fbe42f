/*
 * Carries a request from Send to its completion without a network. Send fixes the answer at once
 * and puts the request in the held or the ready queue; Release moves it from held to ready, and
 * DeliverCompletions takes the ready queue and calls the completions. The sequence number ties
 * together the sent record, the queued entry and the cancel action. A cancelled request is removed
 * from the queues by Abandon, or skipped by its cancelled flag when its batch is already being
 * delivered.
 */
#include "tests/fakes/fake_http.hpp"

#include <iterator>
#include <memory>
#include <utility>

namespace rorizar::fakes {
namespace {

// Folds only ASCII A to Z, so the result does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void FakeHttp::Respond(const std::string& url, HttpResponse response, Delivery delivery) {
  scripted_[url].push_back(Scripted{std::move(response), delivery});
}

HttpResponse FakeHttp::Ok(std::string body) {
  HttpResponse r;
  r.result = HttpResult::Success;
  r.status = 200;
  r.body = std::move(body);
  return r;
}

// The result is ProtocolError whatever the number, even 200; Status(404) gives the error text
// "HTTP/1.1 404".
HttpResponse FakeHttp::Status(long status, std::string body) {
  HttpResponse r;
  r.result = HttpResult::ProtocolError;
  r.status = status;
  r.error = "HTTP/1.1 " + std::to_string(status);
  r.body = std::move(body);
  return r;
}

HttpResponse FakeHttp::Unreachable(std::string error) {
  HttpResponse r;
  r.result = HttpResult::ConnectionError;
  r.status = 0;
  r.error = std::move(error);
  return r;
}

// A reply that failed or already carries a picture passes through unchanged. A decode failure
// replaces the result and error but keeps the status and body, so a reply made by Ok can end as
// DataProcessingError with status 200.
HttpResponse FakeHttp::Finish(bool decodePicture, HttpResponse response) const {
  if (!decodePicture || !response.Succeeded() || pictures_ == nullptr || response.picture)
    return response;
  std::string error;
  std::shared_ptr<Picture> picture = pictures_->Decode(response.body, error);
  if (!picture) {
    response.result = HttpResult::DataProcessingError;
    response.error = error.empty() ? "picture does not decode" : error;
    return response;
  }
  response.picture = std::move(picture);
  return response;
}

HttpRequestHandle FakeHttp::Send(HttpRequest request, HttpCompletion onComplete) {
  const std::size_t sequence = nextSequence_++;
  // Recorded as a copy before the answer is chosen, so a handler that looks at Sent() already
  // finds this request there.
  sent_.push_back(SentRequest{sequence, request});

  HttpResponse response;
  Delivery delivery = Delivery::Ready;
  auto it = scripted_.find(request.url);
  if (it != scripted_.end() && !it->second.empty()) {
    response = std::move(it->second.front().response);
    delivery = it->second.front().delivery;
    it->second.pop_front();
  } else if (handler_) {
    response = handler_(request);
  } else {
    response = Unreachable("nothing scripted for " + request.url);
  }
  response = Finish(request.decodePicture, std::move(response));

  auto call = std::make_shared<HttpCall>();
  // The handle may outlive the fake, so `this` is used only after the weak pointer shows that the
  // fake still exists.
  call->abandon = [this, alive = std::weak_ptr<bool>(alive_), sequence] {
    if (auto live = alive.lock(); live && *live) Abandon(sequence);
  };
  InFlight flight{
      sequence, request.url, request.decodePicture, std::move(response), std::move(onComplete),
      call};
  // The hold setting is read only here, so turning it off later leaves requests already held where
  // they are.
  if (delivery == Delivery::Held || holdAll_) {
    held_.push_back(std::move(flight));
  } else {
    ready_.push_back(std::move(flight));
  }
  return HttpRequestHandle(std::move(call));
}

// Looks in both queues because the request may have been released since it was sent; a number
// found in neither changes nothing.
void FakeHttp::Abandon(std::size_t sequence) {
  for (auto* queue : {&held_, &ready_}) {
    std::erase_if(*queue, [sequence](const InFlight& f) { return f.sequence == sequence; });
  }
}

bool FakeHttp::Release(std::size_t sequence) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].sequence == sequence) {
      // Joins the end of the ready queue, so completions run in release order: releasing 2 and
      // then 1 delivers 2 first.
      ready_.push_back(std::move(held_[i]));
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool FakeHttp::ReleaseFirst(const std::string& url) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].url == url) return Release(held_[i].sequence);
  }
  return false;
}

std::vector<std::size_t> FakeHttp::HeldSequences() const {
  std::vector<std::size_t> out;
  for (const auto& flight : held_) out.push_back(flight.sequence);
  return out;
}

void FakeHttp::ReleaseAll() {
  while (!held_.empty()) Release(held_.front().sequence);
}

// The new answer goes through Finish as in Send, so a picture reply is decoded here too, and the
// request stays held.
bool FakeHttp::Answer(std::size_t sequence, HttpResponse response) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].sequence == sequence) {
      held_[i].response = Finish(held_[i].decodePicture, std::move(response));
      return true;
    }
  }
  return false;
}

std::vector<HttpRequest> FakeHttp::SentTo(std::string_view url) const {
  std::vector<HttpRequest> out;
  for (const auto& s : sent_) {
    if (s.request.url == url) out.push_back(s.request);
  }
  return out;
}

std::optional<std::string> FakeHttp::Header(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (SameIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> FakeHttp::HeaderExact(const HttpRequest& request,
                                                 std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

void FakeHttp::DeliverCompletions() {
  // Only what was ready when the step began: a request sent from a completion callback is
  // answered in a later frame, as a real transfer would be.
  std::deque<InFlight> batch;
  batch.swap(ready_);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // Cancelled by an earlier completion of this same step.
    if (batch[i].call->cancelled) continue;
    // Counted before the call, so requests without a callback and completions that throw are
    // included.
    ++delivered_;
    if (!batch[i].onComplete) continue;
    try {
      std::move(batch[i].onComplete)(std::move(batch[i].response));
    } catch (...) {
      // As the real client: the completions not yet called go first in the next step.
      ready_.insert(ready_.begin(),
                    std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                    std::make_move_iterator(batch.end()));
      // With a batch of three where the second throws, only the third goes back; the second is not
      // called again.
      throw;
    }
  }
}

}  // namespace rorizar::fakes
