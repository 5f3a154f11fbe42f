#!/usr/bin/env bash
# The web client's figures: the compressed size of its build, then (in Chromium, through the
# browser harness) the first frame with the CPU slowed four times and decoding 100,000 machines
# in WASM against JSON.parse + a walk. Needs ./dev build web, the devserver of a build and the
# release benchmarks' machine files:
#
#   cmake --build --preset release --target bench_json_records rorizar-devserver
#   bench/browser/web_figures.sh [build/release]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
app=$root/build/web/app
[ -f "$app/index.html" ] || { echo "web_figures: no web build in $app (./dev build web)" >&2; exit 2; }

total=0
for f in "$app"/*.html "$app"/*.js "$app"/*.css "$app"/*.wasm "$app"/*.data; do
  size=$(gzip -9 -c "$f" | wc -c)
  total=$((total + size))
  printf 'figure: %-14s %8d bytes, %8d gzip -9\n' "$(basename "$f")" "$(wc -c <"$f")" "$size"
done
fonts=0
for f in "$app"/fonts/*; do fonts=$((fonts + $(gzip -9 -c "$f" | wc -c))); done
echo "figure: download without fonts $total bytes gzip -9; the two fonts add $fonts"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
if [ -x "$build/bench/bench_json_records" ]; then
  "$build/bench/bench_json_records" --write_vodomats="$data" >/dev/null
  export RORIZAR_VODOMATS=$data/vodomats_100000.json
fi
node "$root/tests/browser/run_browser_test.mjs" --devserver "$build/devserver/rorizar-devserver" \
  --web "$app" --journey "$root/bench/browser/web_figures.mjs" --shots "$data/shots"
# The longest frame while 100,000 machines arrive and are decoded: through Playwright (whose
# DevTools network agent decodes and keeps the 22 MB reply's text on the page's thread), then over
# a bare DevTools pipe without it, as a customer's browser runs.
FIGURE_BIG_LIST=1 node "$root/tests/browser/run_browser_test.mjs" \
  --devserver "$build/devserver/rorizar-devserver" --server-arg --machines --server-arg 100000 \
  --web "$app" --journey "$root/bench/browser/web_figures.mjs" --shots "$data/shots-big"
node "$root/bench/browser/refresh_frames.mjs" "$build/devserver/rorizar-devserver" "$app" \
  "${FIGURE_RUNS:-5}"
