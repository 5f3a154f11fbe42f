#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rorizar {

class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
  // Hands an address to the device (browser, phone dialler); never through a shell.
  // False when the address was not handed on (refused, or nothing here opens it).
  virtual bool OpenURL(const std::string& url) = 0;
  virtual void SetFullScreen(bool fullScreen) = 0;
  virtual void SetTargetFrameRate(int framesPerSecond) = 0;
  virtual int ScreenWidth() const = 0;   // pixels
  virtual int ScreenHeight() const = 0;  // pixels
  virtual std::string ReadOnlyFolder() const = 0;
  virtual std::string WritableFolder() const = 0;
  virtual std::optional<std::string> ReadFile(const std::string& path) const = 0;
  virtual bool WriteFile(const std::string& path, const std::string& bytes) = 0;
  virtual bool CaptureScreenshot(const std::string& path) = 0;
  virtual std::string ActiveSceneName() const { return "Main"; }
  // How many times the client has come back to the front (its window or page shown again after
  // being hidden or left); stays 0 where the platform does not say.
  virtual std::uint64_t ReturnsToFront() const { return 0; }
};

}  // namespace rorizar
