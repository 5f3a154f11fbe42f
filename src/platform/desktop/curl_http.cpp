#include "platform/desktop/curl_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace rorizar {
namespace {

void InitialiseCurlOnce() {
  // curl_global_init is not thread-safe and must run before any handle exists; the process keeps
  // it for its whole life, since another service may start transfers after this one is gone.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

bool HasControlBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != ':' && c != ';';
  });
}

bool SameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

// A header that could split into a second header line (a token read from a reply, say) is
// refused outright rather than sent.
std::string RequestProblem(const HttpRequest& request) {
  if (request.method != "GET" && request.method != "POST") {
    return "unsupported HTTP method \"" + request.method + "\"";
  }
  if (request.method == "GET" && (request.body || request.multipart)) {
    return "a GET request cannot carry a body";
  }
  if (request.body && request.multipart) return "a request has either a body or a multipart form";
  if (request.url.empty() || HasControlBreak(request.url)) return "invalid request address";
  for (const auto& [name, value] : request.headers) {
    if (!IsHeaderName(name)) return "invalid header name \"" + name + "\"";
    if (HasControlBreak(value)) return "invalid value of header " + name;
  }
  if (request.multipart) {
    for (const auto& part : *request.multipart) {
      if (part.name.empty() || HasControlBreak(part.name) || HasControlBreak(part.fileName) ||
          HasControlBreak(part.contentType)) {
        return "invalid multipart part \"" + part.name + "\"";
      }
    }
  }
  return {};
}

// On failure the list keeps what it held, so it is still freed whole.
bool AppendHeader(curl_slist*& headers, const std::string& line) {
  curl_slist* grown = curl_slist_append(headers, line.c_str());
  if (grown == nullptr) return false;
  headers = grown;
  return true;
}

HttpResponse Failure(HttpResult result, std::string error) {
  HttpResponse response;
  response.result = result;
  response.error = std::move(error);
  return response;
}

}  // namespace

struct CurlHttp::Transfer {
  ~Transfer() {
    if (easy != nullptr) {
      if (multi != nullptr) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    // The mime tree and the header list must outlive the easy handle that refers to them.
    curl_mime_free(mime);
    curl_slist_free_all(headers);
  }

  CURLM* multi = nullptr;  // set once the handle is added
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string requestBody;  // curl reads the body from here while sending
  std::string body;
  std::size_t limit = 0;
  bool overLimit = false;
  bool decodePicture = false;
  PictureFit pictureFit;
  char errorText[CURL_ERROR_SIZE] = {};
  HttpCompletion onComplete;
  std::shared_ptr<HttpCall> call;
};

// Room kept after a reply's last byte, which a JSON parser may read past the end of its text: a
// reply read in place needs no copy to get it.
constexpr std::size_t kReplyPadding = 64;

// Counting here, rather than trusting Content-Length, also catches chunked replies.
std::size_t CurlHttp::CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer.limit - transfer.body.size()) {
    transfer.overLimit = true;
    return 0;  // makes curl end the transfer with CURLE_WRITE_ERROR
  }
  try {
    // A reply that announces its length is collected into one buffer of that size (and the
    // padding a JSON parser reads past the end), instead of one that doubles, and is copied over,
    // as it fills: a network's worth of machines is tens of megabytes. The limit still counts
    // what actually arrives.
    if (transfer.body.empty()) {
      curl_off_t announced = -1;
      if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
              CURLE_OK &&
          announced > 0 && static_cast<std::uint64_t>(announced) <= transfer.limit) {
        transfer.body.reserve(static_cast<std::size_t>(announced) + kReplyPadding);
      }
    }
    transfer.body.append(data, bytes);
  } catch (const std::bad_alloc&) {
    transfer.overLimit = true;
    return 0;
  }
  return bytes;
}

CurlHttp::CurlHttp(Pictures& pictures, CurlHttpOptions options)
    : pictures_(pictures), options_(options) {
  InitialiseCurlOnce();
  multi_ = curl_multi_init();
  if (multi_ == nullptr) throw std::runtime_error("libcurl could not create a transfer set");
}

CurlHttp::~CurlHttp() {
  *alive_ = false;
  // Transfers leave the multi handle before it goes; their completions are dropped uncalled.
  inFlight_.clear();
  finished_.clear();
  curl_multi_cleanup(multi_);
}

std::shared_ptr<HttpCall> CurlHttp::NewCall() {
  auto call = std::make_shared<HttpCall>();
  call->abandon = [this, alive = std::weak_ptr<bool>(alive_), raw = call.get()] {
    if (auto live = alive.lock(); live && *live) Abandon(raw);
  };
  return call;
}

void CurlHttp::Abandon(const HttpCall* call) {
  for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
    if (it->second->call.get() == call) {
      // Destroying the transfer takes its handle out of the transfer set: the connection stops.
      inFlight_.erase(it);
      break;
    }
  }
  std::erase_if(finished_, [call](const Finished& f) { return f.call.get() == call; });
}

HttpRequestHandle CurlHttp::Send(HttpRequest request, HttpCompletion onComplete) {
  std::shared_ptr<HttpCall> call = NewCall();
  HttpRequestHandle handle(call);
  // Even a request refused here completes in a later DeliverCompletions, never inside Send.
  auto refuse = [&](std::string error) {
    finished_.push_back(
        {Failure(HttpResult::ConnectionError, std::move(error)), std::move(onComplete), call});
    return handle;
  };
  if (std::string problem = RequestProblem(request); !problem.empty()) {
    return refuse(std::move(problem));
  }

  auto transfer = std::make_unique<Transfer>();
  Transfer& t = *transfer;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) return refuse("libcurl could not create a transfer");
  t.decodePicture = request.decodePicture;
  t.pictureFit.maxSide = request.pictureMaxSide;
  if (request.pictureMaxBytes > 0) t.pictureFit.maxBytes = request.pictureMaxBytes;
  t.limit = request.decodePicture ? options_.maxPictureBytes : options_.maxBodyBytes;

  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  CURL* e = t.easy;
  set(curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
  set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText));
  set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CollectBody));
  set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
  // Signals would reach the whole process; the resolver runs on curl's own thread instead.
  set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(e, CURLOPT_VERBOSE, 0L));  // verbose output would print the token header
  set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  // A redirect is handed back as it is: following it would carry the token header to whichever
  // host the redirect names.
  set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  const double connectMs = std::clamp(options_.connectTimeoutSeconds * 1000.0, 1.0, 1e9);
  set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::lround(connectMs))));
  // One rule covers both a dead connection and a trickle: a reply slower than this over the whole
  // window holds a request (and the screen waiting on it) as surely as one that never moves.
  set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, options_.lowSpeedBytesPerSecond)));
  set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, options_.stallTimeoutSeconds)));
  // A reply that keeps just above the stall rate could still hold the attempt for hours.
  if (request.timeLimitSeconds > 0) {
    const double totalMs = std::clamp(request.timeLimitSeconds * 1000.0, 1.0, 1e9);
    set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::lround(totalMs))));
  }

  bool callerSetExpect = false;
  for (const auto& [name, value] : request.headers) {
    // curl drops a header written "Name:" and sends "Name;" as the header with no value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    ok = ok && AppendHeader(t.headers, line);
    callerSetExpect = callerSetExpect || SameHeaderName(name, "Expect");
  }
  if (!callerSetExpect) {
    // Without this curl holds large and multipart bodies back until the server says continue.
    ok = ok && AppendHeader(t.headers, "Expect:");
  }
  set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));

  if (request.method == "GET") {
    set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  } else if (request.multipart) {
    t.mime = curl_mime_init(e);
    if (t.mime == nullptr) ok = false;
    for (const auto& part : *request.multipart) {
      if (!ok) break;
      curl_mimepart* p = curl_mime_addpart(t.mime);
      if (p == nullptr) {
        ok = false;
        break;
      }
      set(curl_mime_name(p, part.name.c_str()));
      set(curl_mime_data(p, part.data.data(), part.data.size()));
      if (!part.fileName.empty()) set(curl_mime_filename(p, part.fileName.c_str()));
      if (!part.contentType.empty()) set(curl_mime_type(p, part.contentType.c_str()));
    }
    if (ok) set(curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime));
  } else {
    // Without a body this is still a POST, announced with Content-Length 0; curl would otherwise
    // read the body from standard input.
    if (request.body) t.requestBody = std::move(*request.body);
    set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t.requestBody.size())));
    set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.data()));
  }

  if (!ok) return refuse("libcurl refused the request settings");
  if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
    return refuse("libcurl could not start the transfer");
  }
  t.multi = multi_;
  t.onComplete = std::move(onComplete);
  t.call = call;
  inFlight_.emplace(e, std::move(transfer));
  return handle;
}

HttpResponse CurlHttp::Conclude(Transfer& t, int code) {
  HttpResponse response;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  response.body = std::move(t.body);
  const auto curlCode = static_cast<CURLcode>(code);

  if (curlCode == CURLE_OK) {
    if (status >= 400) {
      response.result = HttpResult::ProtocolError;
      response.error = "HTTP " + std::to_string(status);
    } else if (t.decodePicture) {
      std::string error;
      if (auto picture = pictures_.DecodeWithin(response.body, t.pictureFit, error)) {
        response.result = HttpResult::Success;
        response.picture = std::move(picture);
      } else {
        response.result = HttpResult::DataProcessingError;
        response.error = "picture does not decode: " + error;
      }
    } else {
      response.result = HttpResult::Success;
    }
    return response;
  }

  const std::string curlText = t.errorText[0] != '\0' ? t.errorText : curl_easy_strerror(curlCode);
  if (t.overLimit) {
    response.result = HttpResult::DataProcessingError;
    response.error = "reply longer than " + std::to_string(t.limit) + " bytes";
  } else if (curlCode == CURLE_PARTIAL_FILE || curlCode == CURLE_BAD_CONTENT_ENCODING) {
    // The service answered but the reply arrived incomplete or mangled.
    response.result = HttpResult::DataProcessingError;
    response.error = curlText;
  } else {
    response.result = HttpResult::ConnectionError;
    response.error = curlText;
  }
  return response;
}

void CurlHttp::Collect() {
  int running = 0;
  curl_multi_perform(multi_, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Removing the handle frees the message, so take what it says first.
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    auto found = inFlight_.find(easy);
    if (found == inFlight_.end()) continue;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    inFlight_.erase(found);
    HttpResponse response = Conclude(*transfer, code);
    finished_.push_back(
        {std::move(response), std::move(transfer->onComplete), std::move(transfer->call)});
  }
}

void CurlHttp::DeliverCompletions() {
  Collect();
  if (finished_.empty()) return;
  // Completions may send new requests or finish the run; they work on this snapshot, so what they
  // start completes in a later frame at the earliest.
  std::vector<Finished> ready = std::exchange(finished_, {});
  const std::shared_ptr<bool> alive = alive_;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    if (!*alive) return;
    // Cancelled by an earlier completion of this same step.
    if (ready[i].call->cancelled || !ready[i].onComplete) continue;
    try {
      std::move(ready[i].onComplete)(std::move(ready[i].response));
    } catch (...) {
      // The completions not yet called go first in the next frame, so one failing caller does
      // not leave the others waiting for a reply that already came.
      if (*alive) {
        finished_.insert(finished_.begin(), std::make_move_iterator(ready.begin() + i + 1),
                         std::make_move_iterator(ready.end()));
      }
      throw;
    }
  }
}

bool CurlHttp::Busy() const {
  return !inFlight_.empty() || !finished_.empty();
}

void CurlHttp::WaitForActivity(double maxSeconds) {
  Collect();
  if (!finished_.empty() || inFlight_.empty() || !(maxSeconds > 0)) return;
  const double ms = std::min(maxSeconds * 1000.0, static_cast<double>(INT_MAX));
  // curl shortens the wait to its own next timer (a connect or stall deadline), so this never
  // sleeps past something curl has to do.
  curl_multi_poll(multi_, nullptr, 0, static_cast<int>(ms), nullptr);
}

}  // namespace rorizar
