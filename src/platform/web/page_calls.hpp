#pragma once

#include <cstdint>

// The page's side of the browser services (js/library_page.js).
extern "C" {
void rorizar_console(int level, const char* text);
double rorizar_now_millis();
double rorizar_page_millis();
int rorizar_utc_offset_seconds(double unixSeconds);
char* rorizar_languages();
void rorizar_open_tab(const char* url);
void rorizar_open_dialler(const char* url);
void rorizar_geolocation_start();
// Calls Module[name]() when the page set one.
void rorizar_page_event(const char* name);
}
