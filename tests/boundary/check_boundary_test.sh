#!/usr/bin/env bash
# The boundary check itself: a planted desktop include in portable code is found and named, the
# same include in desktop code is not, and a clean tree passes.
set -uo pipefail

check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # expect EXIT-CODE DESCRIPTION [LINE THAT MUST BE IN THE OUTPUT]
  local want="$1" what="$2" line="${3:-}"
  output=$("$check" "$tree" 2>&1)
  local got=$?
  if [[ $got -ne $want ]]; then
    echo "FAIL: $what: exit $got, expected $want"; echo "$output"; failures=$((failures + 1))
  elif [[ -n "$line" && "$output" != *"$line"* ]]; then
    echo "FAIL: $what: the output does not name '$line'"; echo "$output"; failures=$((failures + 1))
  fi
}

plant() {  # plant FILE TEXT
  mkdir -p "$tree/$(dirname "$1")"
  printf '%s\n' "$2" >"$tree/$1"
}

plant src/shell/app_manager.cpp '#include "shell/app_manager.hpp"'
plant src/platform/desktop/curl_http.cpp '#include <curl/curl.h>'
plant src/platform/desktop/scene_renderer.hpp '#include <cairo.h>'
plant src/app/main/main.cpp '#include "platform/desktop/sdl_window.hpp"'
plant src/home/note.hpp '// a comment that mentions #include <SDL.h> is no include'
expect 0 "desktop includes in desktop folders"

cases=(
  'src/signin/login_screen.cpp|#include "platform/desktop/curl_http.hpp"'
  'src/backend/web_handler.hpp|  #  include <curl/curl.h>'
  'src/home/home_screen.cpp|#include <SDL.h>'
  'src/machines/map.cpp|#include <cairo/cairo.h>'
  'src/platform/ui/view.cpp|#include <pango/pangocairo.h>'
  'src/platform/runtime/x.cpp|#include <turbojpeg.h>'
  'src/app/tree_dump.cpp|#include "platform/desktop/visual_tree.hpp"'
  'src/purchase/web_view_window.cpp|#include <webkit2/webkit2.h>'
  'src/account/feedback_screen.cpp|#include <gtk/gtk.h>'
  'src/shell/pop_up.cpp|#include "app/main/client_app.hpp"'
)
for c in "${cases[@]}"; do
  file="${c%%|*}"
  text="${c#*|}"
  plant "$file" "$text"
  expect 1 "$text in $file" "$file:1:$text"
  rm "$tree/$file"
done
expect 0 "the tree once the planted includes are gone"

if [[ $failures -ne 0 ]]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
