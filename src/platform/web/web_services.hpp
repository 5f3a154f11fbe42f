#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_services.hpp"
#include "platform/background_work.hpp"
#include "platform/gallery.hpp"
#include "platform/localisation.hpp"
#include "platform/location.hpp"
#include "platform/log.hpp"
#include "platform/push.hpp"
#include "platform/wall_clock.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// The browser's calendar time and time zone.
class WebWallClock final : public WallClock {
 public:
  std::int64_t NowUnixMillis() const override;
  std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const override;
};

// "Russian" when the browser's first language is Russian, else "English".
class WebLocalisation final : public Localisation {
 public:
  explicit WebLocalisation(std::string forced = {}) : forced_(std::move(forced)) {}
  std::string CurrentLanguage() const override;
  // The language a list like navigator.languages names.
  static std::string FromLanguages(const std::vector<std::string>& languages);

 private:
  std::string forced_;
};

// Without threads, work too long for a frame runs on the page's thread between frames, one piece
// of work per completions step, its follow-up in the next one.
class FrameChunkWork final : public BackgroundWork {
 public:
  void Run(std::function<void()> work, OnceCallback<void()> then) override;
  void DeliverCompletions() override;

 private:
  struct Job {
    std::function<void()> work;
    OnceCallback<void()> then;
  };
  std::deque<Job> waiting_;
  std::vector<OnceCallback<void()>> done_;
};

// The page's links: http and https addresses open in a new tab, tel: in the phone's dialler,
// nothing else.
class WebAppServices final : public AppServices {
 public:
  explicit WebAppServices(Log& log) : log_(log) {}
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  bool OpenURL(const std::string& url) override;
  void SetFullScreen(bool) override {}
  void SetTargetFrameRate(int fps) override { frameRate_ = fps; }
  int TargetFrameRate() const { return frameRate_; }
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  void SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  std::string ReadOnlyFolder() const override { return "/layout"; }
  std::string WritableFolder() const override { return "/data"; }
  std::optional<std::string> ReadFile(const std::string& path) const override;
  bool WriteFile(const std::string& path, const std::string& bytes) override;
  bool CaptureScreenshot(const std::string& path) override;
  std::uint64_t ReturnsToFront() const override { return returnsToFront_; }
  // The page became visible again after being hidden.
  void CountReturnToFront() { ++returnsToFront_; }

  // What OpenURL hands to the browser, and how; nothing for an address it refuses.
  enum class Opening { Refused, NewTab, Dialler };
  static Opening HowToOpen(const std::string& url);

 private:
  Log& log_;
  bool quit_ = false;
  std::uint64_t returnsToFront_ = 0;
  int frameRate_ = 30;
  int width_ = 0;
  int height_ = 0;
};

// No push service reaches the page.
class WebPush final : public Push {
 public:
  void CheckAndFixDependencies(OnceCallback<void(PushDependencyStatus)> answer) override {
    if (answer) answers_.push_back(std::move(answer));
  }
  void OnTokenReceived(std::function<void(const std::string&)>) override {}
  void OnMessageReceived(std::function<void(const PushMessage&)>) override {}
  void Subscribe(const std::string&) override {}
  void DeliverCompletions() override;

 private:
  std::vector<OnceCallback<void(PushDependencyStatus)>> answers_;
};

}  // namespace rorizar

namespace rorizar {

// navigator.geolocation: the browser asks the customer; a refusal or an error fails the service,
// which takes the client to its city list.
class WebLocation final : public Location, public Permissions {
 public:
  void Start(float desiredAccuracyMetres, float updateDistanceMetres) override;
  LocationStatus Status() const override { return status_; }
  LocationFix LastFix() const override { return fix_; }
  // The browser asks for the permission itself when the service starts.
  bool HasPermission(const char*) const override { return !refused_; }
  void RequestPermission(const char*) override {}

  // The page's answers.
  void Fixed(float latitude, float longitude);
  void Refused();

 private:
  LocationStatus status_ = LocationStatus::Stopped;
  LocationFix fix_;
  bool refused_ = false;
  bool started_ = false;
};

// Photos from the page's file input (on a phone: the camera or the photo library), JPEG or PNG.
// The chosen file is copied into the module's own file system and its path handed over in a
// completions step; the caller reads and decodes it with the usual limits. One pick at a time: a
// new pick ends an earlier one as cancelled.
class WebGallery final : public Gallery {
 public:
  using Picked = std::function<void(std::optional<std::string>)>;
  ~WebGallery() override;
  GalleryPermission PickImage(const std::string& title, const std::string& contentType, int maxSize,
                              Picked picked) override;
  void DeliverCompletions() override;
  // The page's answer to pick `id`: the path of the copied file, or nothing.
  void Answered(int id, std::optional<std::string> path);

 private:
  int nextId_ = 1;
  int open_ = 0;
  Picked picked_;
  std::vector<std::pair<Picked, std::optional<std::string>>> answered_;
};

WebGallery* CurrentWebGallery();

}  // namespace rorizar
