#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/web/test_hooks.hpp"
#include "app/web/web_client_app.hpp"
#include "platform/ui/visual_tree.hpp"
#include "platform/web/page_calls.hpp"

// The page's way into the client: js/page.js calls these with canvas pixels (y downward); the
// client works in layout units with y upward.

namespace {

std::unique_ptr<rorizar::WebClientApp> g_app;

rorizar::Vec2 LayoutPoint(float x, float y) {
  const float scale = g_app->Scale() > 0 ? g_app->Scale() : 1;
  return rorizar::Vec2{x / scale, rorizar::kLayoutHeight - y / scale};
}

std::string TakeText(char* text) {
  std::string out(text != nullptr ? text : "");
  std::free(text);
  return out;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void rorizar_frame(int canvasWidth, int canvasHeight) {
  if (g_app) g_app->Frame(canvasWidth, canvasHeight);
}

// 0 down, 1 move, 2 up.
EMSCRIPTEN_KEEPALIVE void rorizar_pointer(int kind, float x, float y) {
  if (!g_app) return;
  const rorizar::Vec2 point = LayoutPoint(x, y);
  if (kind == 0) g_app->input().PointerDown(point);
  if (kind == 1) g_app->input().PointerMove(point);
  if (kind == 2) {
    g_app->input().PointerUp(point);
    g_app->GestureEnded();
  }
}

EMSCRIPTEN_KEEPALIVE void rorizar_wheel(float x, float y, float steps) {
  if (g_app) g_app->input().Wheel(LayoutPoint(x, y), steps);
}

// Two fingers spread or closed: a map zooms, a list stays where it is.
EMSCRIPTEN_KEEPALIVE void rorizar_pinch(float x, float y, float steps) {
  if (g_app) g_app->input().Pinch(LayoutPoint(x, y), steps);
}

// The browser's Back (or the phone's back gesture) is the device's back key.
EMSCRIPTEN_KEEPALIVE void rorizar_back() {
  if (g_app) g_app->input().PressKey(rorizar::Key::Back);
}

EMSCRIPTEN_KEEPALIVE void rorizar_text(char* text) {
  std::string typed = TakeText(text);
  if (g_app) g_app->input().Text(typed);
}

// 0 Backspace, 1 Delete, 2 Left, 3 Right, 4 Home, 5 End, 6 Enter.
EMSCRIPTEN_KEEPALIVE void rorizar_edit(int key) {
  if (!g_app || key < 0 || key > 6) return;
  g_app->input().Edit(static_cast<rorizar::EditKey>(key));
}

// The focused field's <input>: its new value (taken over), and Enter.
EMSCRIPTEN_KEEPALIVE void rorizar_text_field_changed(char* value) {
  std::string text = TakeText(value);
  if (g_app) g_app->textField().Changed(text);
}

EMSCRIPTEN_KEEPALIVE void rorizar_text_field_submitted() {
  if (g_app) g_app->textField().Submitted();
}

// A screen reader activated the mirror's element of node `key` (taken over).
EMSCRIPTEN_KEEPALIVE void rorizar_a11y_activate(char* key) {
  std::string node = TakeText(key);
  if (!g_app) return;
  g_app->mirror().Activate(node);
  g_app->GestureEnded();
}

// The page has its own copy of the store's bytes handed over as `id`.
EMSCRIPTEN_KEEPALIVE void rorizar_store_taken(int id) {
  if (g_app) g_app->StoreBytesTaken(id);
}

// The page is shown again after it was hidden (another tab, another app, the screen locked).
EMSCRIPTEN_KEEPALIVE void rorizar_returned_to_front() {
  if (g_app) g_app->ReturnedToFront();
}

EMSCRIPTEN_KEEPALIVE void rorizar_location_fix(double latitude, double longitude) {
  if (g_app) g_app->location().Fixed(static_cast<float>(latitude), static_cast<float>(longitude));
}

EMSCRIPTEN_KEEPALIVE void rorizar_location_refused() {
  if (g_app) g_app->location().Refused();
}

// The log's recent lines, one a line, for support (the page frees the text).
EMSCRIPTEN_KEEPALIVE char* rorizar_log_ring() {
  std::string text;
  if (g_app) {
    for (const std::string& line : g_app->log().Ring()) {
      text += line;
      text += '\n';
    }
  }
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Starts the client; the page drives its frames from then on.
// `store` (taken over) holds the preference record the page opened.
EMSCRIPTEN_KEEPALIVE int rorizar_start(char* settings, char* language, char* store,
                                       int storeLength) {
  std::string storeBytes(store != nullptr ? store : "",
                         store != nullptr && storeLength > 0 ? storeLength : 0);
  std::free(store);
  g_app =
      std::make_unique<rorizar::WebClientApp>(TakeText(settings), TakeText(language), storeBytes);
  if (!g_app->Start()) {
    g_app.reset();
    return 0;
  }
  rorizar::InstallTestHooks(*g_app);
  return 1;
}
}

int main() {
  rorizar_page_event("onClientReady");
  return 0;
}
