#!/usr/bin/env bash
# Peak resident memory of the real client signed in against the development backend with a big
# machine list: the client signs in headless (fast time), home refreshes the list, the addresses
# screen lists the customer's city and, in the second journey, the map is opened on it. The
# figure is the kernel's high-water mark of the client's resident set (VmHWM, as the process
# ends, which GNU time reports as its maximum resident set size), min / median / max over runs.
#
#   bench/client_memory.sh [build/release] [machines] [runs]
#
# REAL_TIME=1 runs the journeys on the clock instead of fast time: the customer's pauses are then
# real, and work that outlasts a step (the store being written) no longer overlaps the next one
# as it does when fast time packs the steps together.
# SERVER=path runs another build's devserver and LAYOUT=folder another layout (to compare an
# earlier client with its own layout against one server).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
machines=${2:-100000}
runs=${3:-5}
client=$build/src/rorizar
server=${SERVER:-$build/devserver/rorizar-devserver}
for program in "$client" "$server"; do
  [ -x "$program" ] || { echo "client_memory: $program is not built" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "client_memory: GNU time (package time) is missing" >&2; exit 2; }
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --port 0 --db "$work/devserver.sqlite" --reset --fixed-code 1234 \
  --machines "$machines" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 600); do
  port=$(grep -m1 -oE '127\.0\.0\.1:[0-9]+' "$work/server.out" 2>/dev/null | cut -d: -f2 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "client_memory: the devserver did not start" >&2; exit 2; }

cat >"$work/addresses.script" <<'SCRIPT'
until @LoginScreen.inputField visible
type @LoginScreen.inputField PHONE
tap @LoginScreen.GetSMS
until @CodeWindowAnimation.codeInput visible
type @CodeWindowAnimation.codeInput 1234
until AgreementScreen visible within 20
tap @AgreementScreen.agreeToggle
tap @AgreementScreen.ContinueButton
until HomeScreen visible within 20
wait 5
tap @BottomBar.Address
until AddressesScreen visible within 20
wait 5
SCRIPT
cp "$work/addresses.script" "$work/map.script"
cat >>"$work/map.script" <<'SCRIPT'
tap @AddressesScreen.ActivateMap
until AddressesScreen/Map/MapView visible
wait 5
SCRIPT

pace=--fast
[ "${REAL_TIME:-0}" = 1 ] && pace=

summary() {
  sort -n | awk '{v[NR] = $1 / 1024} END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f / %.1f / %.1f MiB (min / median / max of %d runs)\n", v[1], m, v[NR], NR }'
}

for journey in addresses map; do
  : >"$work/$journey.kb"
  for i in $(seq "$runs"); do
    data=$work/data-$journey-$i
    # A phone of its own for every run: the server limits the codes sent to one number.
    phone=7900$(printf '%07d' $((RANDOM * 32768 + RANDOM)) | cut -c1-7)
    sed "s/PHONE/$phone/" "$work/$journey.script" >"$work/run.script"
    /usr/bin/time -f "%M" -o "$work/rss" "$client" --headless $pace --lang ru \
      --location none --layout "${LAYOUT:-$root/layout}" --data-dir "$data" \
      --set "servAddress=http://127.0.0.1:$port" --script "$work/run.script" \
      >"$work/client.out" 2>"$work/client.err" ||
      { echo "client_memory: the $journey journey failed:" >&2; tail -5 "$work/client.err" >&2; exit 1; }
    tail -1 "$work/rss" >>"$work/$journey.kb"
  done
done
echo "peak RSS, $machines machines, home refresh + addresses: $(summary <"$work/addresses.kb")"
echo "peak RSS, $machines machines, + the map opened:         $(summary <"$work/map.kb")"
