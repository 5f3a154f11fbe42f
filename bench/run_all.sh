#!/usr/bin/env bash
# Every benchmark of bench/ in one run, for the README's table: each Google Benchmark suite with
# repetitions (min / median / max of the repetitions' times), the decoding comparison with Node
# in interleaved pairs, the big refresh frame by frame, and the devserver under load. Builds
# nothing; point it at a release build with the benchmarks:
#
#   cmake --preset release && cmake --build --preset release -j4
#   bench/run_all.sh [build/release]
#
# The grouping benchmark has its own peer and is run with it, not here.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
reps=${REPETITIONS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for suite in frame_loop request_pipeline picture_cache text_helpers render; do
  binary=$build/bench/bench_$suite
  [ -x "$binary" ] || { echo "run_all: $binary is not built" >&2; exit 2; }
  "$binary" --benchmark_repetitions="$reps" --benchmark_min_time="${MIN_TIME:-0.2}" \
    --benchmark_format=json >"$out/$suite.json" 2>/dev/null
  node - "$out/$suite.json" "$suite" <<'SCRIPT'
const fs = require('fs');
const [file, suite] = process.argv.slice(2);
// A counter that divides by zero is written as NaN, which JSON does not have.
const runs = JSON.parse(fs.readFileSync(file, 'utf8').replace(/\bNaN\b/g, 'null')).benchmarks
  .filter((b) => (b.run_type || 'iteration') === 'iteration');
const byName = new Map();
for (const b of runs) {
  const name = b.run_name || b.name;
  if (!byName.has(name)) byName.set(name, {unit: b.time_unit, times: []});
  byName.get(name).times.push(b.real_time);
}
for (const [name, {unit, times}] of byName) {
  times.sort((a, b) => a - b);
  const median = times.length % 2 ? times[times.length >> 1]
                                  : (times[times.length / 2 - 1] + times[times.length / 2]) / 2;
  const f = (t) => (t < 10 ? t.toPrecision(3) : t.toFixed(1));
  console.log(`${suite.padEnd(17)} ${name.padEnd(44)} ${f(times[0])} / ${f(median)} / ` +
              `${f(times[times.length - 1])} ${unit} (${times.length} runs)`);
}
SCRIPT
done

echo
"$root/bench/compare_json_node.sh" "$build" "${PAIRS:-5}"
echo
"$build/bench/bench_big_refresh" --runs="${REFRESH_RUNS:-5}"
echo
"$root/bench/load_devserver.sh" "$build" 10000 3
"$root/bench/load_devserver.sh" "$build" 100000 1
echo
"$root/bench/load_against_static.sh" "$build" 10000 5 3
