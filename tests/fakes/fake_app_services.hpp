#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_services.hpp"

namespace rorizar::fakes {

// Application services that record what the client asked of the device. The folders are real
// ones chosen by the test, and file reads and writes go to real files; screenshots are only
// recorded.
class FakeAppServices final : public AppServices {
 public:
  FakeAppServices(std::string readOnlyFolder, std::string writableFolder)
      : readOnly_(std::move(readOnlyFolder)), writable_(std::move(writableFolder)) {}

  void Quit() override { ++quitCount_; }
  bool QuitRequested() const override { return quitCount_ > 0; }
  bool OpenURL(const std::string& url) override {
    openedUrls_.push_back(url);
    return opens_;
  }
  // Whether OpenURL says the address was handed on, as a device with nothing to open it says not.
  void SetOpens(bool opens) { opens_ = opens; }
  void SetFullScreen(bool fullScreen) override { fullScreen_.push_back(fullScreen); }
  void SetTargetFrameRate(int framesPerSecond) override { frameRates_.push_back(framesPerSecond); }
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  std::string ReadOnlyFolder() const override { return readOnly_; }
  std::string WritableFolder() const override { return writable_; }
  std::optional<std::string> ReadFile(const std::string& path) const override;
  bool WriteFile(const std::string& path, const std::string& bytes) override;
  bool CaptureScreenshot(const std::string& path) override {
    screenshots_.push_back(path);
    return true;
  }
  std::string ActiveSceneName() const override { return sceneName_; }
  std::uint64_t ReturnsToFront() const override { return returnsToFront_; }
  // The client comes back to the front, as a phone reports it.
  void ReturnToFront() { ++returnsToFront_; }

  void SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // Changes only what later folder queries return; no file is moved.
  void SetFolders(std::string readOnlyFolder, std::string writableFolder) {
    readOnly_ = std::move(readOnlyFolder);
    writable_ = std::move(writableFolder);
  }
  void SetActiveSceneName(std::string name) { sceneName_ = std::move(name); }

  int QuitCount() const { return quitCount_; }
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
  // Every SetFullScreen and SetTargetFrameRate call, in order.
  const std::vector<bool>& FullScreenCalls() const { return fullScreen_; }
  const std::vector<int>& FrameRateCalls() const { return frameRates_; }
  // The latest requested state, or nothing when the client never asked, which keeps "never set"
  // apart from "set to false".
  std::optional<bool> FullScreen() const {
    return fullScreen_.empty() ? std::nullopt : std::optional<bool>(fullScreen_.back());
  }
  std::optional<int> TargetFrameRate() const {
    return frameRates_.empty() ? std::nullopt : std::optional<int>(frameRates_.back());
  }
  const std::vector<std::string>& Screenshots() const { return screenshots_; }
  const std::vector<std::string>& FilesRead() const { return filesRead_; }
  const std::vector<std::string>& FilesWritten() const { return filesWritten_; }

 private:
  std::string readOnly_;
  std::string writable_;
  int width_ = 720;
  int height_ = 1280;
  std::string sceneName_ = "Main";
  int quitCount_ = 0;
  std::uint64_t returnsToFront_ = 0;
  std::vector<std::string> openedUrls_;
  bool opens_ = true;
  std::vector<bool> fullScreen_;
  std::vector<int> frameRates_;
  std::vector<std::string> screenshots_;
  // Mutable because ReadFile is const and still has to record its path.
  mutable std::vector<std::string> filesRead_;
  std::vector<std::string> filesWritten_;
};

}  // namespace rorizar::fakes
