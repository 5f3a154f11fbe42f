/*
 * Opens an SDL window, turns its events into input router calls and copies the renderer's finished
 * pixels onto the window's own surface. The geometry worked out by Layout (scale, offsets, pixel
 * size and pointer ratio) is shared by the pointer mapping, presenting, the display position and
 * the capture. A resize event recomputes it, so a renderer has to be set to the new Scale() before
 * its picture fits the offsets again. Events only change state or reach the router; pixels move
 * only in Present, which draws when the caller reports a change or needsFull_ is set.
 */
#include "platform/desktop/sdl_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

// The window takes at most this share of the usable display.
constexpr float kDisplayShare = 0.9f;

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, float scale,
                                           std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // Written as a negation so that zero, negative and NaN scales all take the fitting path.
  if (!(scale > 0)) {
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // The tighter side wins. On a usable area of 1920 × 1080 the width would allow about 4.43 and
    // the height 1.15, so 1.15 is taken and rounded down to 1.0, giving a 390 × 844 window.
    scale =
        std::min(usable.w * kDisplayShare / kLayoutWidth, usable.h * kDisplayShare / kLayoutHeight);
    // Steps of a quarter keep text crisp and the size stable from run to run.
    scale = std::clamp(std::floor(scale * 4) / 4, 0.5f, 4.0f);
  }
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(std::lround(kLayoutWidth * scale)),
                                static_cast<int>(std::lround(kLayoutHeight * scale)),
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w->window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Half the layout size, so dragging the window smaller stops at a scale of about 0.5.
  SDL_SetWindowMinimumSize(w->window_, 195, 422);
  SDL_StartTextInput();
  // Fills in the geometry before the caller can ask for Scale() or convert a pointer position.
  w->Layout();
  return w;
}

SdlWindow::~SdlWindow() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_StopTextInput();
  // The whole library goes, with the helpers it started on its own (its D-Bus connection).
  SDL_Quit();
}

void SdlWindow::Layout() {
  // Fetched anew on each use, because SDL invalidates the window surface when the window is
  // resized.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // Keeps the previous geometry when there is no surface, and guards the division by the window's
  // width below.
  if (surface == nullptr || ww <= 0) return;
  pointerRatio_ = static_cast<float>(surface->w) / static_cast<float>(ww);
  // The phone screen keeps its shape: the largest one that fits, centred.
  scale_ = std::min(surface->w / kLayoutWidth, surface->h / kLayoutHeight);
  // A 1000 × 844 surface gives scale 1, a 390 × 844 picture and offsets 305 and 0, leaving bars at
  // the left and right.
  pixelW_ = static_cast<int>(std::lround(kLayoutWidth * scale_));
  pixelH_ = static_cast<int>(std::lround(kLayoutHeight * scale_));
  offsetX_ = (surface->w - pixelW_) / 2;
  offsetY_ = (surface->h - pixelH_) / 2;
  needsFull_ = true;
}

// Window coordinates become surface pixels, then layout units, with y flipped because layout y
// grows upwards. With ratio 2, scale 2 and no offset, y = 100 is pixel 200 and layout 744. The
// result isn't clamped: a point on the bars lies outside the layout.
Vec2 SdlWindow::ToLayout(int x, int y) const {
  const float px = static_cast<float>(x) * pointerRatio_ - static_cast<float>(offsetX_);
  const float py = static_cast<float>(y) * pointerRatio_ - static_cast<float>(offsetY_);
  return Vec2{px / scale_, kLayoutHeight - py / scale_};
}

// Empties the queue even after a close request. The request is never reset, so later calls return
// false as well.
bool SdlWindow::PumpEvents(InputRouter& router) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event, router);
  return !quitRequested_;
}

void SdlWindow::Handle(const SDL_Event& event, InputRouter& router) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      // One resize can send both events; the second run simply computes the same geometry again.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESIZED) {
        Layout();
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        needsFull_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        quitRequested_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                 event.window.event == SDL_WINDOWEVENT_HIDDEN ||
                 event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Losing focus and being minimised may both arrive for one departure, and they set the
        // same flag. It starts out false, so the first showing of the window isn't counted as a
        // return.
        away_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                 event.window.event == SDL_WINDOWEVENT_SHOWN ||
                 event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        // Several of these come for one return; only the first after leaving counts.
        if (away_) ++returnsToFront_;
        away_ = false;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        router.PointerDown(ToLayout(event.button.x, event.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      // Movement without the left button held is dropped, so the router sees drags but no
      // hovering.
      if (event.motion.state & SDL_BUTTON_LMASK) {
        router.PointerMove(ToLayout(event.motion.x, event.motion.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        router.PointerUp(ToLayout(event.button.x, event.button.y));
      }
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0;
      int y = 0;
      SDL_GetMouseState(&x, &y);
      // SDL counts rolling away from the user as positive, so y = 1 becomes -1 step; a flipped
      // device already reports the opposite sign and is passed on as it is.
      const float steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                              ? static_cast<float>(event.wheel.y)
                              : -static_cast<float>(event.wheel.y);
      router.Wheel(ToLayout(x, y), steps);
      break;
    }
    case SDL_TEXTINPUT:
      // Text input is on from the moment the window opens, so characters typed with no field
      // focused are dropped here.
      if (router.HasFocus()) router.Text(event.text.text);
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const bool repeat = event.key.repeat != 0;
      // While a field has focus, every key ends inside this block. Repeats pass through, so
      // holding Backspace keeps deleting.
      if (router.HasFocus()) {
        switch (key) {
          case SDLK_BACKSPACE:
            router.Edit(EditKey::Backspace);
            return;
          case SDLK_DELETE:
            router.Edit(EditKey::Delete);
            return;
          case SDLK_LEFT:
            router.Edit(EditKey::Left);
            return;
          case SDLK_RIGHT:
            router.Edit(EditKey::Right);
            return;
          case SDLK_HOME:
            router.Edit(EditKey::Home);
            return;
          case SDLK_END:
            router.Edit(EditKey::End);
            return;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            router.Edit(EditKey::Enter);
            router.PressKey(Key::Enter);
            return;
          case SDLK_ESCAPE:
            // As on a phone, the first back press only puts the keyboard away.
            if (!repeat) router.Blur();
            return;
          case SDLK_TAB:
            router.Navigate((event.key.keysym.mod & KMOD_SHIFT) != 0 ? NavigationKey::Previous
                                                                     : NavigationKey::Next);
            return;
          default:
            // Letters go to the field as text, never to the key shortcuts.
            return;
        }
      }
      // Moving the focus repeats while the key is held, as in any list.
      switch (key) {
        case SDLK_TAB:
          router.Navigate((event.key.keysym.mod & KMOD_SHIFT) != 0 ? NavigationKey::Previous
                                                                   : NavigationKey::Next);
          router.PressKey(Key::Tab);
          return;
        case SDLK_UP:
          router.Navigate(NavigationKey::Up);
          return;
        case SDLK_DOWN:
          router.Navigate(NavigationKey::Down);
          return;
        case SDLK_LEFT:
          router.Navigate(NavigationKey::Left);
          return;
        case SDLK_RIGHT:
          router.Navigate(NavigationKey::Right);
          return;
        default:
          break;
      }
      // Placed after the navigation keys so that those repeat, while a held Escape or Enter acts
      // once.
      if (repeat) return;
      if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        router.PressKey(Key::Back);
      } else if (key == SDLK_r) {
        router.PressKey(Key::Screenshot);
      } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) {
        router.Navigate(NavigationKey::Activate);
        // Space only activates the focused item; Enter is also reported as a key.
        if (key != SDLK_SPACE) router.PressKey(Key::Enter);
      }
      break;
    }
    default:
      break;
  }
}

void SdlWindow::Present(const SceneRenderer& renderer, bool changed) {
  if (!changed && !needsFull_) return;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  cairo_surface_t* source = renderer.Surface();
  // Cairo must finish pending drawing before its pixels are read directly.
  cairo_surface_flush(source);
  // Wraps cairo's memory without copying it, so freeing the wrapper leaves the pixels with the
  // renderer.
  SDL_Surface* wrapped = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(source), renderer.PixelWidth(), renderer.PixelHeight(), 32,
      cairo_image_surface_get_stride(source), SDL_PIXELFORMAT_ARGB8888);
  if (wrapped == nullptr) return;
  if (needsFull_) {
    const Color bg = Color::Rgba(24, 30, 44);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, bg.r, bg.g, bg.b));
  }
  // The format has an alpha channel, which SDL would blend by default; this copies the pixels
  // outright.
  SDL_SetSurfaceBlendMode(wrapped, SDL_BLENDMODE_NONE);
  SDL_Rect dst{offsetX_, offsetY_, renderer.PixelWidth(), renderer.PixelHeight()};
  SDL_BlitSurface(wrapped, nullptr, target, &dst);
  SDL_FreeSurface(wrapped);
  SDL_UpdateWindowSurface(window_);
  // Reached only after a completed pass, so an early return above leaves the full repaint pending.
  needsFull_ = false;
}

DisplayArea SdlWindow::ScreenOnDisplay() const {
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const float ratio = pointerRatio_ > 0 ? pointerRatio_ : 1;
  // Offsets and sizes are surface pixels and are divided back into display units: an offset of 100
  // at ratio 2 adds 50.
  return DisplayArea{x + static_cast<int>(std::lround(offsetX_ / ratio)),
                     y + static_cast<int>(std::lround(offsetY_ / ratio)),
                     static_cast<int>(std::lround(pixelW_ / ratio)),
                     static_cast<int>(std::lround(pixelH_ / ratio)), scale_ / ratio};
}

unsigned long SdlWindow::NativeWindow() const {
  SDL_SysWMinfo info;
  // SDL reads the version to know which structure layout the caller was built with, so it has to
  // be set before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return static_cast<unsigned long>(info.info.x11.window);
  }
  return 0;
}

bool SdlWindow::Capture(const std::string& path, std::string& error,
                        const std::function<void(cairo_t*)>& over) {
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (shown == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Fixes the pixel size at four bytes, which the row arithmetic below depends on.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Limits the copy to what the surface really holds past the offsets.
  const int w = std::min(pixelW_, argb->w - offsetX_);
  const int h = std::min(pixelH_, argb->h - offsetY_);
  cairo_surface_t* out =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
  cairo_surface_flush(out);
  unsigned char* dst = cairo_image_surface_get_data(out);
  const int dstStride = cairo_image_surface_get_stride(out);
  SDL_LockSurface(argb);
  for (int y = 0; y < h; ++y) {
    // Rows are copied one at a time because the two surfaces may pad them differently. An offset
    // of 305 pixels skips 1220 bytes.
    const auto* row = static_cast<const unsigned char*>(argb->pixels) +
                      static_cast<std::ptrdiff_t>(y + offsetY_) * argb->pitch + offsetX_ * 4;
    std::copy(row, row + static_cast<std::ptrdiff_t>(w) * 4,
              dst + static_cast<std::ptrdiff_t>(y) * dstStride);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  // Tells cairo the pixels were changed directly, before it draws over them or writes them out.
  cairo_surface_mark_dirty(out);
  if (over) {
    cairo_t* cr = cairo_create(out);
    over(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
  }
  const cairo_status_t status = cairo_surface_write_to_png(out, path.c_str());
  cairo_surface_destroy(out);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace rorizar
