#!/usr/bin/env bash
# The development backend under load, on loopback: starts it with a fresh database of N machines
# (10,000 by default), then runs bench/node/load_devserver.js with 1 and 16 clients, each several
# times, and stops it. Builds nothing; point it at a build that has the devserver:
#
#   cmake --preset release && cmake --build --preset release -j4 --target rorizar-devserver
#   bench/load_devserver.sh [build/release] [machines] [rounds]
#
# Prints one JSON line per round (req/s, MB/s, p50 and p99 in ms) and the CPU time the backend
# used, so the cores it kept busy show.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
machines=${2:-10000}
rounds=${3:-3}
server=$build/devserver/rorizar-devserver
[ -x "$server" ] || { echo "load_devserver: $server is not built" >&2; exit 2; }
command -v node >/dev/null || { echo "load_devserver: node is not installed" >&2; exit 2; }

work=$(mktemp -d)
port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
"$server" --port "$port" --db "$work/load.db" --reset --fixed-code 1234 --machines "$machines" \
  >"$work/server.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  node -e "require('net').connect($port,'127.0.0.1').on('connect',()=>process.exit(0)).on('error',()=>process.exit(1))" && break
  sleep 0.1
done

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
for clients in 1 16; do
  for ((r = 0; r < rounds; ++r)); do
    before=$(ticks)
    line=$(node "$root/bench/node/load_devserver.js" --port="$port" --clients="$clients" \
      --requests="${REQUESTS:-$((clients * 25))}")
    after=$(ticks)
    seconds=$(node -e "console.log(JSON.parse(process.argv[1]).seconds)" "$line")
    echo "$line" | node -e "
      const r = JSON.parse(require('fs').readFileSync(0, 'utf8'));
      const cores = ($after - $before) / $hz / r.seconds;
      console.log(\`$machines machines, \${r.clients} clients: \${r.requestsPerSecond.toFixed(1)} req/s, \` +
        \`\${r.mbPerSecond.toFixed(0)} MB/s, p50 \${r.p50Ms.toFixed(1)} ms, p99 \${r.p99Ms.toFixed(1)} ms, \` +
        \`backend busy \${cores.toFixed(2)} cores\`);"
  done
done
