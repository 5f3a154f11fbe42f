#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/sdl_window.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/text_input.hpp"
#include "tests/unit/desktop/desktop_fixture.hpp"

namespace rorizar {
namespace {

using desktop_test::OneScreen;
using desktop_test::WithFiles;
using fakes::ClientHarness;

// The window on SDL's display-less video driver: the same events and window surface as on a
// desktop, so that the translation of mouse, keys and text into the tree is tested anywhere.
class Window : public ::testing::Test {
 protected:
  Window()
      : client(WithFiles(OneScreen(R"([
          {"name": "Button", "rect": [20, 700, 200, 80], "components": [{"type": "Image", "color": [41, 209, 36]}, {"type": "Button"}]},
          {"name": "Field", "rect": [20, 500, 350, 60], "components": [{"type": "TextInput"}]}])"))),
        router(*client.scene, client.runtime.input()) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    window = SdlWindow::Open("test", 1, error);
    if (!window) ADD_FAILURE() << error;
    client.Get<Button>("S/Button")->onClick.AddListener([this] { ++taps; });
  }

  // A mouse click at a layout point, as SDL reports it in window pixels (y downward).
  void Click(float x, float y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(x);
      e.button.y = static_cast<int>(844 - y);
      SDL_PushEvent(&e);
    }
  }
  void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  bool Pump() {
    const bool open = window->PumpEvents(router);
    client.Frames(1);
    return open;
  }

  // The router is built from the client's scene and input, so the client must be declared before
  // it.
  ClientHarness client;
  InputRouter router;
  std::unique_ptr<SdlWindow> window;
  int taps = 0;
};

TEST_F(Window, MouseKeysAndTextReachTheTree) {
  ASSERT_TRUE(window);
  EXPECT_FLOAT_EQ(window->Scale(), 1);
  Click(100, 740);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(taps, 1);
  Key(SDLK_r);
  Pump();
  EXPECT_TRUE(client.runtime.input().GetKeyDown(Key::Screenshot));
  Key(SDLK_ESCAPE);
  Pump();
  EXPECT_TRUE(client.runtime.input().GetKeyDown(Key::Back));

  auto* field = client.Get<TextInput>("S/Field");
  Click(100, 530);
  Pump();
  // The text grows to "Ёжr", backspace takes the "r" away, and the left key puts the caret before
  // "ж", so "и" lands in the middle and gives "Ёиж".
  Text("Ёж");
  Key(SDLK_r);  // with a field focused, letters are text, not the screenshot key
  Text("r");
  Key(SDLK_BACKSPACE);
  Key(SDLK_LEFT);
  Text("и");
  Pump();
  EXPECT_EQ(field->text(), "Ёиж");
  EXPECT_FALSE(client.runtime.input().GetKeyDown(Key::Screenshot));
  Key(SDLK_ESCAPE);  // the first back press only puts the keyboard away
  Pump();
  EXPECT_FALSE(client.runtime.input().GetKeyDown(Key::Back));
  EXPECT_EQ(router.Focused(), nullptr);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(Pump());
}

// Keys alone: Tab and Shift-Tab move the ring (also out of a field that has the keyboard),
// Enter and Space tap the ringed button, a ringed field takes the typing, a click hides the ring.
TEST_F(Window, TabEnterSpaceAndTypingWorkWithoutThePointer) {
  ASSERT_TRUE(window);
  auto* field = client.Get<TextInput>("S/Field");
  const View* button = client.Find("S/Button");
  Key(SDLK_TAB);
  Pump();
  EXPECT_EQ(router.KeyboardFocus(), button);
  Key(SDLK_RETURN);
  Pump();
  Key(SDLK_SPACE);
  Pump();
  EXPECT_EQ(taps, 2);
  Key(SDLK_TAB);
  Pump();
  EXPECT_EQ(router.KeyboardFocus(), &field->view());
  EXPECT_EQ(router.Focused(), field);
  Text("Да");
  Key(SDLK_SPACE);  // in a field, a space is typed, not a tap
  Text(" ");
  Pump();
  EXPECT_EQ(field->text(), "Да ");
  Key(SDLK_TAB);  // leaves the field for the next control round the screen
  Pump();
  EXPECT_EQ(router.KeyboardFocus(), button);
  EXPECT_EQ(router.Focused(), nullptr);
  Key(SDLK_TAB, KMOD_LSHIFT);
  Pump();
  EXPECT_EQ(router.KeyboardFocus(), &field->view());
  EXPECT_EQ(taps, 2);
  Click(100, 740);
  Pump();
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(router.KeyboardFocus(), nullptr);
}

TEST_F(Window, CaptureReadsBackWhatThePresentShowed) {
  ASSERT_TRUE(window);
  // The same scale as the window's makes the drawing and the captured picture equal in size, so
  // they can be compared pixel by pixel.
  SceneRenderer renderer(window->Scale());
  renderer.Render(*client.scene);
  window->Present(renderer, true);
  const std::string path = ::testing::TempDir() + "/rorizar-window.png";
  std::string error;
  ASSERT_TRUE(window->Capture(path, error)) << error;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a file it cannot read through the surface's status, not with a null pointer, so
  // this is checked before the pixels are used.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(png), renderer.PixelWidth());
  ASSERT_EQ(cairo_image_surface_get_height(png), renderer.PixelHeight());
  const auto* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  int differing = 0;
  for (int y = 0; y < renderer.PixelHeight(); y += 7) {
    for (int x = 0; x < renderer.PixelWidth(); x += 7) {
      // The stride counts bytes, so the row is found before the cast to 32-bit pixels. The mask
      // drops the top byte and compares colour alone.
      const std::uint32_t shown = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      differing += (shown & 0xFFFFFF) != (renderer.PixelAt(x, y) & 0xFFFFFF) ? 1 : 0;
    }
  }
  cairo_surface_destroy(png);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace rorizar
