#!/usr/bin/env bash
# The development backend under wrk's load on loopback, beside a static server of the same bytes
# (bench/static_peer: the same HTTP library, the replies held in memory, nothing else done), at
# 1, 4 and 16 connections. Two replies: the customer record (small: the cost per request shows)
# and the all-machines list of N machines (10,000 by default; large: the bytes show). Rounds are
# interleaved, peer then devserver, and each ratio is taken within its pair. Builds nothing:
#
#   cmake --preset release && cmake --build --preset release -j4 --target rorizar-devserver static_peer
#   bench/load_against_static.sh [build/release] [machines] [rounds] [seconds]
#
# REPLIES="user" (or "vodomats") runs one reply only; CLIENTS="16" one client count only.
# SERVER_CPUS and LOAD_CPUS (taskset lists, e.g. 0-7 and 8-11) pin both servers to the same
# CPUs and wrk to others, so that on a shared machine the two servers meet the same neighbours.
#
# Prints one line per run and then min / median / max per reply and client count.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
machines=${2:-10000}
rounds=${3:-5}
seconds=${4:-3}
server=$build/devserver/rorizar-devserver
peer=$build/bench/static_peer
for program in "$server" "$peer"; do
  [ -x "$program" ] || { echo "load_against_static: $program is not built" >&2; exit 2; }
done
for tool in wrk curl; do
  command -v "$tool" >/dev/null || { echo "load_against_static: $tool is not installed" >&2; exit 2; }
done

server_pin=()
load_pin=()
[ -n "${SERVER_CPUS:-}" ] && server_pin=(taskset -c "$SERVER_CPUS")
[ -n "${LOAD_CPUS:-}" ] && load_pin=(taskset -c "$LOAD_CPUS")

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

# Starts a program that prints "listening on 127.0.0.1:PORT" first; sets $port.
start() {
  local out=$1
  shift
  "$@" >"$out" 2>"$out.log" &
  pids+=($!)
  port=""
  for _ in $(seq 600); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out" | head -n 1)
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "load_against_static: $* did not start" >&2
  exit 1
}

start "$work/server.out" "${server_pin[@]}" "$server" --port 0 --db "$work/load.db" --reset --fixed-code 1234 \
  --machines "$machines" --latency-ms 0
server_port=$port
base=http://127.0.0.1:$server_port
curl -sf -H 'Content-Type: application/json' -d '{"phone":"79000000001"}' "$base/api/v1/register" >/dev/null
token=$(curl -sf -H 'Content-Type: application/json' -d '{"phone":"79000000001","code":1234}' \
  "$base/api/v1/login" | sed -n 's/.*"access_token":"\([0-9a-f]*\)".*/\1/p')
[ -n "$token" ] || { echo "load_against_static: no session" >&2; exit 1; }
curl -sf -H "token: $token" "$base/api/v1/user" >"$work/user.json"
curl -sf -H "token: $token" "$base/api/v1/vodomats" >"$work/vodomats.json"

start "$work/peer.out" "${server_pin[@]}" "$peer" 0 "/api/v1/user=$work/user.json" \
  "/api/v1/vodomats=$work/vodomats.json"
peer_port=$port

# One wrk run: prints "REQ_PER_S P99_MS".
load() {
  local url=$1 clients=$2 threads=$(($2 < 4 ? $2 : 4))
  "${load_pin[@]}" wrk -t "$threads" -c "$clients" -d "${seconds}s" --latency -H "token: $token" "$url" |
    awk '/Requests\/sec/ {rps = $2}
         $1 == "99%" {v = $2; ms = v + 0;
                      if (v ~ /us$/) ms /= 1000; else if (v ~ /ms$/) ms += 0;
                      else if (v ~ /s$/) ms *= 1000; p99 = ms}
         END {printf "%.0f %.2f\n", rps, p99}'
}

results=$work/results.txt
for reply in ${REPLIES:-user vodomats}; do
  for clients in ${CLIENTS:-1 4 16}; do
    for ((r = 0; r < rounds; ++r)); do
      read -r peer_rps peer_p99 < <(load "http://127.0.0.1:$peer_port/api/v1/$reply" "$clients")
      read -r ours_rps ours_p99 < <(load "$base/api/v1/$reply" "$clients")
      ratio=$(awk -v a="$ours_rps" -v b="$peer_rps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
      echo "$reply $clients clients: peer $peer_rps req/s p99 $peer_p99 ms; devserver $ours_rps req/s p99 $ours_p99 ms; ratio $ratio"
      echo "$reply $clients $peer_rps $peer_p99 $ours_rps $ours_p99 $ratio" >>"$results"
    done
  done
done

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); CPUs: servers ${SERVER_CPUS:-any}, wrk ${LOAD_CPUS:-any}"
echo "min / median / max over $rounds interleaved rounds of ${seconds} s ($machines machines, $(stat -c %s "$work/vodomats.json") bytes in the list, $(stat -c %s "$work/user.json") in the record):"
for reply in ${REPLIES:-user vodomats}; do
  for clients in ${CLIENTS:-1 4 16}; do
    awk -v reply="$reply" -v clients="$clients" '
      function stats(col,   n, i, j, t, v) {
        n = 0
        for (i = 1; i <= rows; ++i) v[++n] = cell[i, col]
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) {t = v[i]; v[i] = v[j]; v[j] = t}
        return v[1] " / " v[int((n + 1) / 2)] " / " v[n]
      }
      $1 == reply && $2 == clients {++rows; for (c = 3; c <= 7; ++c) cell[rows, c] = $c + 0}
      END {
        printf "  %s, %d clients: devserver %s req/s (p99 %s ms); peer %s req/s (p99 %s ms); ratio %s\n",
          reply, clients, stats(5), stats(6), stats(3), stats(4), stats(7)
      }' "$results"
  done
done
