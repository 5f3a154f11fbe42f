#!/usr/bin/env bash
# Keeps the portable client free of desktop and browser code: a screen, the backend client, the
# toolkit or the portable part of the app that includes a desktop header would build on a desktop
# and nowhere else. Desktop code lives in src/platform/desktop and src/app/main only, browser code
# in src/platform/web and src/app/web.
#
#   tools/check_boundary.sh [ROOT]     ROOT defaults to the repository this script is in
#
# Prints every offending include as FILE:LINE: TEXT and exits 1; exits 0 when there is none.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

portable=(src/shell src/signin src/machines src/purchase src/account src/home src/backend
          src/platform src/app)
# Inside the portable folders, these belong to the desktop build.
desktop_dirs=(src/platform/desktop src/app/main src/platform/web src/app/web)
# Our own desktop folders, and the headers of the window, drawing, text, HTTP, codec, web view and
# file chooser libraries.
forbidden='#[[:space:]]*include[[:space:]]*(["<](platform/desktop/|app/main/|platform/web/|app/web/)|<(emscripten|SDL[0-9]*/|SDL[_.a-zA-Z0-9]*\.h>|cairo|pango|curl/|turbojpeg\.h|jpeglib\.h|png\.h|pngconf\.h|webkit|webkit2/|JavaScriptCore/|jsc/|gtk/|gdk/|gdk-pixbuf/|libsoup))'

existing=()
for dir in "${portable[@]}"; do
  [[ -d "$dir" ]] && existing+=("$dir")
done
[[ ${#existing[@]} -eq 0 ]] && exit 0

prune=()
for dir in "${desktop_dirs[@]}"; do
  prune+=(-path "$dir" -prune -o)
done

found=0
while IFS= read -r -d '' file; do
  if hits=$(grep -nE "^[[:space:]]*${forbidden}" "$file"); then
    while IFS= read -r hit; do
      echo "$file:$hit"
    done <<<"$hits"
    found=1
  fi
done < <(find "${existing[@]}" "${prune[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0)

if [[ $found -ne 0 ]]; then
  echo "Portable code includes desktop headers (above): move the code to src/platform/desktop or" \
       "src/app/main, or reach it through a platform interface." >&2
  exit 1
fi
