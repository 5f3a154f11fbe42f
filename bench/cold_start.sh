#!/usr/bin/env bash
# Cold start of the headless client: from the moment the program is started to its first frame,
# as the client's own log stamps it (milliseconds), over several runs; the client's own figure
# (from its start-up code to the first frame, which leaves out loading its libraries) beside it.
#
#   bench/cold_start.sh [build/release] [runs]
#
# LAYOUT=folder gives another layout (an earlier client with its own).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-15}
client=$build/src/rorizar
[ -x "$client" ] || { echo "cold_start: $client is not built" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

summary() {
  sort -n | awk '{v[NR] = $1} END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s / %s / %s ms (min / median / max of %d runs)\n", v[1], m, v[NR], NR }'
}

: >"$work/outside"
: >"$work/inside"
for i in $(seq "$runs"); do
  data=$work/data$i
  started=$(date +%s%3N)
  "$client" --headless --fast --layout "${LAYOUT:-$root/layout}" --data-dir "$data" --seconds 0.05 \
    >/dev/null 2>&1
  line=$(grep -m1 "First frame drawn" "$data/rorizar.log")
  stamp=$(date -d "$(cut -c1-23 <<<"$line")" +%s%3N)
  echo $((stamp - started)) >>"$work/outside"
  sed -E 's/.*drawn ([0-9]+) ms.*/\1/' <<<"$line" >>"$work/inside"
done
echo "cold start to the first frame, headless: $(summary <"$work/outside")"
echo "  of which after start-up code began:    $(summary <"$work/inside")"
