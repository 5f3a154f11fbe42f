#!/usr/bin/env bash
# Marker grouping (bench_grouping) against the point-clustering peer of web maps, on the very same
# points, in one run: for each set the two sides take turns PAIRS times, each turn grouping the
# points RUNS times and keeping its median, and every pair gives one ratio (ours / peer's).
# Builds nothing; point it at a release build that has the benchmarks:
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRORIZAR_BENCH=ON
#   cmake --build build/release --target bench_grouping
#   (cd bench/grouping && npm ci)
#   bench/grouping/compare_supercluster.sh [build/release]
#
# Prints per set the min / median / max of the pair ratios, and time(100,000) / time(10,000) and
# time(1,000,000) / time(100,000) of each side. The million-point sets take seconds a turn on
# both sides: PAIRS=3 RUNS=1 gives a first figure in a few minutes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/release}
bench=$build/bench/bench_grouping
pairs=${PAIRS:-7}
runs=${RUNS:-5}
if [ ! -x "$bench" ]; then
  echo "compare_supercluster: $bench is not built (see the comment at the top of this script)" >&2
  exit 2
fi
command -v node >/dev/null || { echo "compare_supercluster: node is not installed" >&2; exit 2; }
[ -d "$here/node_modules/supercluster" ] || { echo "compare_supercluster: run 'npm ci' in $here" >&2; exit 2; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$bench" --write_points="$data"

results=$data/results.jsonl
for set in cities dense uniform; do
  for size in 10000 100000 1000000; do
    file=$data/${set}_${size}.json
    for pair in $(seq "$pairs"); do
      ours=$("$bench" --time_points="$file" --runs="$runs")
      peer=$(node "$here/supercluster_peer.mjs" "$file" "$runs")
      echo "{\"set\":\"$set\",\"size\":$size,\"pair\":$pair,\"ours\":$ours,\"peer\":$peer}" >>"$results"
    done
  done
done

node - "$results" <<'SCRIPT'
const fs = require('fs');
const rows = fs.readFileSync(process.argv[2], 'utf8').trim().split('\n').map((l) => JSON.parse(l));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const pad = (t, w) => String(t).padStart(w);
const fixed = (x, d = 2) => x.toFixed(d);
console.log(`${pad('set', 7)} ${pad('points', 7)} ${pad('ours ms', 9)} ${pad('peer ms', 9)}` +
            ` ${pad('ratio min', 10)} ${pad('median', 7)} ${pad('max', 6)}`);
const medians = {};
for (const set of ['cities', 'dense', 'uniform']) {
  for (const size of [10000, 100000, 1000000]) {
    const pairs = rows.filter((r) => r.set === set && r.size === size);
    const ratios = pairs.map((r) => median(r.ours.ms) / median(r.peer.ms));
    const ours = median(pairs.map((r) => median(r.ours.ms)));
    const peer = median(pairs.map((r) => median(r.peer.ms)));
    medians[`${set}/${size}`] = { ours, peer };
    console.log(`${pad(set, 7)} ${pad(size, 7)} ${pad(fixed(ours, 1), 9)} ${pad(fixed(peer, 1), 9)}` +
                ` ${pad(fixed(Math.min(...ratios)), 10)} ${pad(fixed(median(ratios)), 7)} ${pad(fixed(Math.max(...ratios)), 6)}`);
  }
}
for (const set of ['cities', 'dense', 'uniform']) {
  const m10 = medians[`${set}/10000`], m100 = medians[`${set}/100000`], m1m = medians[`${set}/1000000`];
  console.log(`${set}: time(100k)/time(10k) ours ${fixed(m100.ours / m10.ours, 1)}, peer ${fixed(m100.peer / m10.peer, 1)};` +
              ` time(1M)/time(100k) ours ${fixed(m1m.ours / m100.ours, 1)}, peer ${fixed(m1m.peer / m100.peer, 1)}`);
}
console.log(`(${pairsCount(rows)} pairs per set, node ${process.version})`);
function pairsCount(rs) { return Math.max(...rs.map((r) => r.pair)); }
SCRIPT
