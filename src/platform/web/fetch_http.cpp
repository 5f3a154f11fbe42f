/*
 * Runs requests through the page's fetch and queues their outcomes until DeliverCompletions hands
 * them to the callers. Send registers a request under an id, and the page then reports progress
 * through Moved, asks for room through BodySpace and finishes through Answered. Answered moves the
 * entry from inFlight_ to finished_, so a later report for the same id finds nothing and is
 * ignored. The exported C functions reach the service through one global pointer.
 */
#include "platform/web/fetch_http.hpp"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

extern "C" {
// js/library_fetch.js
void rorizar_fetch_begin(int id, const char* method, const char* url, double timeLimitSeconds,
                         double limit);
void rorizar_fetch_header(int id, const char* name, const char* value);
void rorizar_fetch_body(int id, const char* data, int length);
void rorizar_fetch_part(int id, const char* name, const char* data, int length,
                        const char* fileName, const char* contentType);
void rorizar_fetch_send(int id);
void rorizar_fetch_abort(int id);

// Room for the body of request `id`, which the page fills before it answers; null when the
// request is gone or the room cannot be had.
EMSCRIPTEN_KEEPALIVE char* rorizar_fetch_body_space(int id, int length) {
  rorizar::FetchHttp* http = rorizar::CurrentFetchHttp();
  return http != nullptr ? http->BodySpace(id, length > 0 ? static_cast<std::size_t>(length) : 0)
                         : nullptr;
}

// The page's answer: a body, when there is one, is in the room asked for above.
EMSCRIPTEN_KEEPALIVE void rorizar_fetch_answered(int id, int kind, int status, char* body,
                                                 int length, char* error) {
  // The text is copied before the page's buffer is released here; free accepts null when there was
  // no error.
  std::string errorText(error != nullptr ? error : "");
  std::free(error);
  if (rorizar::FetchHttp* http = rorizar::CurrentFetchHttp()) {
    // The body must be taken before Answered, which removes the entry that owns it. The pointer
    // only tells that there is one; the bytes are found by id.
    std::string text =
        body != nullptr ? http->TakeBody(id, length > 0 ? length : 0) : std::string();
    http->Answered(id, kind, status, std::move(text), std::move(errorText));
  }
}

EMSCRIPTEN_KEEPALIVE void rorizar_fetch_moved(int id, double bytes) {
  if (rorizar::FetchHttp* http = rorizar::CurrentFetchHttp()) {
    // Converted from milliseconds to seconds, the same clock Send starts the pace with.
    http->Moved(id, static_cast<std::size_t>(bytes), emscripten_get_now() / 1000.0);
  }
}
}

namespace rorizar {

namespace {
FetchHttp* g_current = nullptr;
}  // namespace

FetchHttp* CurrentFetchHttp() {
  return g_current;
}

FetchHttp::FetchHttp(Pictures& pictures, FetchHttpOptions options)
    : pictures_(pictures), options_(options) {
  // The newest service receives the page's calls. The destructor clears the pointer only if it
  // still refers to itself, so destroying an older service doesn't cut off a newer one.
  g_current = this;
}

FetchHttp::~FetchHttp() {
  *alive_ = false;
  for (auto& [id, flight] : inFlight_) rorizar_fetch_abort(id);
  if (g_current == this) g_current = nullptr;
}

HttpRequestHandle FetchHttp::Send(HttpRequest request, HttpCompletion onComplete) {
  const int id = nextId_++;
  auto call = std::make_shared<HttpCall>();
  const std::size_t limit =
      request.decodePicture ? options_.maxPictureBytes : options_.maxBodyBytes;
  // A handle can outlive the service, so abandon tests this weak pointer before touching the
  // captured this.
  std::weak_ptr<bool> alive = alive_;
  call->abandon = [this, id, alive] {
    if (alive.expired()) return;
    // Erasing first means a late answer finds no entry and no completion is queued. The abort goes
    // out only if the request was still in flight.
    if (inFlight_.erase(id) > 0) rorizar_fetch_abort(id);
  };
  rorizar_fetch_begin(id, request.method.c_str(), request.url.c_str(),
                      request.timeLimitSeconds > 0 ? request.timeLimitSeconds : 0,
                      static_cast<double>(limit));
  for (const auto& [name, value] : request.headers) {
    rorizar_fetch_header(id, name.c_str(), value.c_str());
  }
  // Multipart parts take precedence; a plain body is sent only when there are none.
  if (request.multipart) {
    for (const MultipartPart& part : *request.multipart) {
      rorizar_fetch_part(id, part.name.c_str(), part.data.data(),
                         static_cast<int>(part.data.size()), part.fileName.c_str(),
                         part.contentType.c_str());
    }
  } else if (request.body) {
    rorizar_fetch_body(id, request.body->data(), static_cast<int>(request.body->size()));
  }
  // Registered before the send below, so that the page's reports find an entry.
  inFlight_.emplace(
      id, InFlight{std::move(onComplete),
                   call,
                   request.decodePicture,
                   request.pictureMaxSide,
                   limit,
                   TransferPace(emscripten_get_now() / 1000.0, options_.lowSpeedBytesPerSecond,
                                options_.stallTimeoutSeconds),
                   {}});
  rorizar_fetch_send(id);
  return HttpRequestHandle(call);
}

// The returned pointer is into the entry's own string, so it holds only until TakeBody moves the
// body out or the entry is erased.
char* FetchHttp::BodySpace(int id, std::size_t length) {
  auto it = inFlight_.find(id);
  if (it == inFlight_.end() || length > it->second.limit) return nullptr;
  std::string& body = it->second.body;
  try {
    // With the padding a JSON parser reads past the end: a list parsed in place then needs no
    // bigger copy of itself.
    std::string().swap(body);
    // Reserving before resizing gives a 1000-byte reply room for at least 1064 bytes while its
    // size stays 1000. The old body was released first, so both needn't fit in memory at once.
    body.reserve(length + kReplyPadding);
    body.resize(length);
  } catch (const std::bad_alloc&) {
    std::string().swap(body);
    return nullptr;
  }
  return body.data();
}

std::string FetchHttp::TakeBody(int id, std::size_t length) {
  auto it = inFlight_.find(id);
  // The length must match what BodySpace set aside, otherwise the result is an empty body.
  if (it == inFlight_.end() || it->second.body.size() != length) return {};
  return std::move(it->second.body);
}

void FetchHttp::Moved(int id, std::size_t bytes, double nowSeconds) {
  auto it = inFlight_.find(id);
  if (it == inFlight_.end()) return;
  TransferPace& pace = it->second.pace;
  pace.Moved(bytes, nowSeconds);
  if (!pace.Stalled()) return;
  rorizar_fetch_abort(id);
  // Kind 1 makes Conclude report a connection error. With the default options the text reads
  // "transfer slower than 1024 bytes a second for 30 s". Answered erases the entry that pace
  // refers to, so pace must not be used after this.
  Answered(id, 1, 0, "",
           "transfer slower than " + std::to_string(std::lround(options_.lowSpeedBytesPerSecond)) +
               " bytes a second for " + std::to_string(std::lround(options_.stallTimeoutSeconds)) +
               " s");
}

HttpResponse FetchHttp::Conclude(int kind, int status, std::string body, std::string error,
                                 std::size_t limit) {
  HttpResponse response;
  response.status = status;
  switch (kind) {
    case 0:
      response.body = std::move(body);
      // An HTTP error keeps its body for the caller: status 404 gives ProtocolError, "HTTP 404"
      // and whatever the server sent.
      if (status >= 400) {
        response.result = HttpResult::ProtocolError;
        response.error = "HTTP " + std::to_string(status);
      } else {
        response.result = HttpResult::Success;
      }
      break;
    case 2:
      response.result = HttpResult::DataProcessingError;
      response.error = "reply longer than " + std::to_string(limit) + " bytes";
      break;
    case 3:
      // The browser hides a redirect's status and address from the page; like the desktop, the
      // client does not follow it and takes it as a reply without a body.
      response.result = HttpResult::Success;
      response.status = 300;
      break;
    default:
      response.result = HttpResult::ConnectionError;
      response.status = 0;
      response.error = error.empty() ? "no connection" : std::move(error);
      break;
  }
  return response;
}

void FetchHttp::Answered(int id, int kind, int status, std::string body, std::string error) {
  auto it = inFlight_.find(id);
  if (it == inFlight_.end()) return;
  // Moved out before the erase, because the completion, the call and the picture settings are
  // still needed below.
  InFlight flight = std::move(it->second);
  inFlight_.erase(it);
  HttpResponse response = Conclude(kind, status, std::move(body), std::move(error), flight.limit);
  // Pictures are decoded here, ahead of delivery. One that fails to decode turns a successful
  // reply into a DataProcessingError.
  if (response.result == HttpResult::Success && flight.decodePicture) {
    std::string problem;
    if (auto picture = pictures_.DecodeFitting(response.body, flight.pictureMaxSide, problem)) {
      response.picture = std::move(picture);
    } else {
      response.result = HttpResult::DataProcessingError;
      response.error = "picture does not decode: " + problem;
    }
  }
  finished_.push_back(Finished{std::move(response), std::move(flight.onComplete), flight.call});
}

void FetchHttp::DeliverCompletions() {
  // The queue is emptied before any completion runs, so answers added meanwhile wait for the next
  // call and can't disturb this loop.
  std::vector<Finished> ready = std::exchange(finished_, {});
  std::weak_ptr<bool> alive = alive_;
  for (Finished& f : ready) {
    // A completion may destroy this service. The loop uses only locals, and this check stops it
    // before the next completion.
    if (alive.expired()) return;
    // Checked for each entry in turn, so a request cancelled by an earlier completion in the same
    // batch is skipped too.
    if (f.call->cancelled || !f.onComplete) continue;
    std::move(f.onComplete)(std::move(f.response));
  }
}

}  // namespace rorizar
