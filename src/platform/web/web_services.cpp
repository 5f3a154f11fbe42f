/*
 * Implements the client's services on top of calls into the page: clock, language, opening
 * addresses, files, location, push and picture picking. Work that ends in a callback is queued and
 * handed out by the service's DeliverCompletions, so a callback does not run inside the call that
 * asked for it. Location instead keeps a status and the last fix, which the page's reports update.
 */
#include "platform/web/web_services.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/web/page_calls.hpp"

extern "C" {
// js/library_gallery.js
void rorizar_gallery_pick(int id);
void rorizar_gallery_close();

// Takes ownership of `path` and frees it in every case. Null means that nothing was picked, which
// stays distinct from an empty path.
EMSCRIPTEN_KEEPALIVE void rorizar_gallery_answered(int id, char* path) {
  std::optional<std::string> picked;
  if (path != nullptr) picked = std::string(path);
  std::free(path);
  if (rorizar::WebGallery* gallery = rorizar::CurrentWebGallery()) {
    gallery->Answered(id, std::move(picked));
  }
}
}

namespace rorizar {

std::int64_t WebWallClock::NowUnixMillis() const {
  return static_cast<std::int64_t>(rorizar_now_millis());
}

std::int32_t WebWallClock::UtcOffsetSeconds(std::int64_t unixSeconds) const {
  return rorizar_utc_offset_seconds(static_cast<double>(unixSeconds));
}

std::string WebLocalisation::FromLanguages(const std::vector<std::string>& languages) {
  if (languages.empty()) return "English";
  const std::string& first = languages.front();
  // Only the first preference counts, and the code must end or be followed by a separator: "ru",
  // "RU-ru" and "ru_RU" match, "rue" does not.
  const bool russian = first.size() >= 2 && (first[0] == 'r' || first[0] == 'R') &&
                       (first[1] == 'u' || first[1] == 'U') &&
                       (first.size() == 2 || first[2] == '-' || first[2] == '_');
  return russian ? "Russian" : "English";
}

std::string WebLocalisation::CurrentLanguage() const {
  if (forced_ == "Russian" || forced_ == "English") return forced_;
  // A pointer is a 32-bit integer in this module.
  char* list = rorizar_languages();
  std::vector<std::string> languages;
  // The stream holds its own copy of the newline-separated list, so the page's buffer can be freed
  // before the lines are read.
  std::istringstream lines(list);
  std::free(list);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) languages.push_back(line);
  }
  return FromLanguages(languages);
}

void FrameChunkWork::Run(std::function<void()> work, OnceCallback<void()> then) {
  waiting_.push_back(Job{std::move(work), std::move(then)});
}

// Runs at most one job per call. With A and B waiting, the first call runs A, the second A's
// follow-up and then B, and the third B's follow-up.
void FrameChunkWork::DeliverCompletions() {
  // Follow-ups of the work done in the last frame run first, in the order it was asked for.
  std::vector<OnceCallback<void()>> ready = std::exchange(done_, {});
  for (auto& then : ready) {
    if (then) std::move(then)();
  }
  if (waiting_.empty()) return;
  Job job = std::move(waiting_.front());
  // Taken off the queue before it runs, so the job itself may call Run.
  waiting_.pop_front();
  if (job.work) job.work();
  job.work = nullptr;
  done_.push_back(std::move(job.then));
}

WebAppServices::Opening WebAppServices::HowToOpen(const std::string& url) {
  auto lower = [](std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  };
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos) return Opening::Refused;
  for (const char c : url) {
    // Refuses spaces and control characters anywhere in the address, not just in the scheme.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return Opening::Refused;
  }
  const std::string scheme = lower(url.substr(0, colon));
  if ((scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 &&
      url.size() > colon + 3) {
    return Opening::NewTab;
  }
  if (scheme == "tel" && url.size() > colon + 1) return Opening::Dialler;
  return Opening::Refused;
}

// True means the address was handed to the page, not that anything was seen to open.
bool WebAppServices::OpenURL(const std::string& url) {
  switch (HowToOpen(url)) {
    case Opening::Refused:
      log_.Warning("An address that is not http, https or tel is not opened");
      return false;
    case Opening::NewTab:
      rorizar_open_tab(url.c_str());
      return true;
    case Opening::Dialler:
      rorizar_open_dialler(url.c_str());
      return true;
  }
  return false;
}

std::optional<std::string> WebAppServices::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  // Only a file that cannot be opened gives nullopt; an empty one gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WebAppServices::WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

bool WebAppServices::CaptureScreenshot(const std::string&) {
  log_.Warning("Screenshots are taken by the browser, not the client");
  return false;
}

void WebPush::DeliverCompletions() {
  std::vector<OnceCallback<void(PushDependencyStatus)>> ready = std::exchange(answers_, {});
  // Each waiting caller is told that push is unavailable.
  for (auto& answer : ready) std::move(answer)(PushDependencyStatus::UnavailableMissing);
}

void WebLocation::Start(float, float) {
  // The page is asked once; later calls change nothing, even after a refusal. Both arguments are
  // ignored.
  if (started_) return;
  started_ = true;
  status_ = LocationStatus::Initializing;
  rorizar_geolocation_start();
}

void WebLocation::Fixed(float latitude, float longitude) {
  // A refusal is final: a fix that arrives after it is dropped.
  if (refused_) return;
  fix_ = LocationFix{latitude, longitude};
  status_ = LocationStatus::Running;
}

void WebLocation::Refused() {
  refused_ = true;
  status_ = LocationStatus::Failed;
}

namespace {
WebGallery* g_gallery = nullptr;
}  // namespace

WebGallery* CurrentWebGallery() {
  return g_gallery;
}

WebGallery::~WebGallery() {
  // An open picker is closed, and callbacks not yet delivered are dropped without being called.
  if (open_ != 0) rorizar_gallery_close();
  if (g_gallery == this) g_gallery = nullptr;
}

GalleryPermission WebGallery::PickImage(const std::string&, const std::string&, int,
                                        Picked picked) {
  g_gallery = this;
  if (open_ != 0) {
    rorizar_gallery_close();
    // A new pick replaces the open one, whose callback still gets its answer, an empty one, at the
    // next delivery.
    answered_.emplace_back(std::move(picked_), std::nullopt);
  }
  open_ = nextId_++;
  picked_ = std::move(picked);
  // Called last, so that the id and callback are already in place if the page answers at once.
  rorizar_gallery_pick(open_);
  return GalleryPermission::Granted;
}

void WebGallery::Answered(int id, std::optional<std::string> path) {
  // `open_` is 0 when no pick is open. A late answer for a replaced pick carries an old id and is
  // ignored, so that pick's callback is not answered twice.
  if (id != open_) return;
  open_ = 0;
  answered_.emplace_back(std::move(picked_), std::move(path));
  picked_ = nullptr;
}

void WebGallery::DeliverCompletions() {
  // A callback may pick again; what it starts is delivered in a later frame.
  auto batch = std::exchange(answered_, {});
  for (auto& [picked, path] : batch) {
    if (picked) picked(std::move(path));
  }
}

}  // namespace rorizar
