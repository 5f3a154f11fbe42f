#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/desktop_web_view.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/ui/input_router.hpp"

struct SDL_Window;
union SDL_Event;

namespace rorizar {

// The phone-shaped desktop window: 390 × 844 layout units scaled to fit the display, showing
// the renderer's surface, and the source of pointer, keyboard and text events. It draws through
// the window's own surface, which needs no graphics acceleration (it runs under Xvfb).
class SdlWindow {
 public:
  // Opens the window; `scale` 0 fits the display. Nothing (with `error` set) when no display
  // can be opened.
  static std::unique_ptr<SdlWindow> Open(const std::string& title, float scale, std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Device pixels per layout unit the renderer should draw at; changes when the window is
  // resized.
  float Scale() const { return scale_; }

  // Hands every pending event to the router; returns false once the window was asked to close.
  bool PumpEvents(InputRouter& router);
  // Shows the renderer's surface; draws only when the surface changed or the window needs it.
  void Present(const SceneRenderer& renderer, bool changed);
  // Where the phone screen is on the display now, in display pixels.
  DisplayArea ScreenOnDisplay() const;
  // The window system's id of the window (an X11 window), 0 where there is none.
  unsigned long NativeWindow() const;
  // Saves what the window shows of the phone screen, read back from the window, as PNG.
  // `over` draws what lies over the window's picture (a web page) before it is written.
  bool Capture(const std::string& path, std::string& error,
               const std::function<void(cairo_t*)>& over = {});
  // How many times the window came back after being minimised, hidden or left for another one.
  std::uint64_t ReturnsToFront() const { return returnsToFront_; }

 private:
  SdlWindow() = default;
  void Layout();
  Vec2 ToLayout(int x, int y) const;
  void Handle(const SDL_Event& event, InputRouter& router);

  SDL_Window* window_ = nullptr;
  float scale_ = 1;
  int offsetX_ = 0;  // where the phone screen sits in the window surface, in pixels
  int offsetY_ = 0;
  int pixelW_ = 0;
  int pixelH_ = 0;
  float pointerRatio_ = 1;  // surface pixels per window coordinate (1 except on HiDPI screens)
  bool needsFull_ = true;
  bool quitRequested_ = false;
  bool away_ = false;  // minimised, hidden or out of focus since the last return
  std::uint64_t returnsToFront_ = 0;
};

}  // namespace rorizar
