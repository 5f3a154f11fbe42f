#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/app_services.hpp"
#include "platform/log.hpp"

namespace rorizar {

struct DesktopFolders {
  std::string readOnly;  // the installed layout folder
  std::string writable;  // --data-dir or the XDG data folder
};

class DesktopAppServices : public AppServices {
 public:
  DesktopAppServices(DesktopFolders folders, Log& log, int width, int height)
      : folders_(std::move(folders)), log_(log), width_(width), height_(height) {}
  ~DesktopAppServices() override;
  DesktopAppServices(const DesktopAppServices&) = delete;
  DesktopAppServices& operator=(const DesktopAppServices&) = delete;

  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  // Hands the address to xdg-open, started without a shell so that no character of it is ever
  // interpreted; only web, phone and mail addresses are handed on.
  bool OpenURL(const std::string& url) override;
  void SetFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
  void SetTargetFrameRate(int fps) override { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  std::uint64_t ReturnsToFront() const override { return returnsToFront_; }
  void SetReturnsToFront(std::uint64_t returns) { returnsToFront_ = returns; }
  void SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  std::string ReadOnlyFolder() const override { return folders_.readOnly; }
  std::string WritableFolder() const override { return folders_.writable; }
  std::optional<std::string> ReadFile(const std::string& path) const override;
  bool WriteFile(const std::string& path, const std::string& bytes) override;
  // Saves the screen as PNG through the capturer the app installed (the window, or the renderer
  // of a headless run). A relative path lands in the capture folder; one that climbs out of it
  // ("..") is refused.
  bool CaptureScreenshot(const std::string& path) override;
  using Capturer = std::function<bool(const std::string& path, std::string& error)>;
  void SetCapturer(Capturer capturer, std::string folder) {
    capturer_ = std::move(capturer);
    captureFolder_ = std::move(folder);
  }

 private:
  void ReapOpeners();

  DesktopFolders folders_;
  Log& log_;
  int width_;
  int height_;
  bool quit_ = false;
  std::uint64_t returnsToFront_ = 0;
  bool fullScreen_ = false;
  int targetFrameRate_ = 30;
  Capturer capturer_;
  std::string captureFolder_;
  std::vector<pid_t> openers_;  // xdg-open processes not yet reaped
};

// The XDG data folder of the client ($XDG_DATA_HOME/rorizar or ~/.local/share/rorizar).
std::string DefaultDataFolder();

}  // namespace rorizar
