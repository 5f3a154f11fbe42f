#!/usr/bin/env bash
# Every benchmark of bench/ in one run, for the README's table: each Google Benchmark suite with
# repetitions (min / median / max of the repetitions' times), the map frame while panning (min /
# median / max of the frames' medians over the repetitions, and the slowest single frame), the
# decoding comparison with Node and the grouping comparison with its npm peer in interleaved
# pairs, the big refresh frame by frame, the cold start, and the devserver under load beside a
# static server of the same bytes. Every row with a peer shows the peer's figure from this run.
# Builds nothing; point it at the default release build, with the benchmarks:
#
#   cmake --preset release && cmake --build --preset release -j4
#   (cd bench/grouping && npm ci)
#   bench/run_all.sh [build/release]
#
# It starts by stating the run's conditions (commit, build, machine, load), since figures taken
# on a machine shared with other work spread wide and say so only through them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
reps=${REPETITIONS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cache=$build/CMakeCache.txt
setting() { sed -n "s/^$1:[A-Z]*=//p" "$cache" 2>/dev/null | head -n 1; }
echo "run_all: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "build: $build ($(setting CMAKE_BUILD_TYPE), $(setting CMAKE_CXX_COMPILER))"
echo "machine: $(nproc) CPUs, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1), load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "node $(node --version 2>/dev/null || echo 'missing')"
echo

for suite in frame_loop request_pipeline picture_cache text_helpers render payment_follow_up; do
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
# The map frame at the headless size and at the window's, for the grouped sets, and the slowest
# single frame of each repetition.
"$build/bench/bench_map_frame" --benchmark_filter='BM_MapPanFrame/[01]/' \
  --benchmark_repetitions="$reps" --benchmark_min_time="${MIN_TIME:-0.2}" \
  --benchmark_format=json >"$out/map_frame.json" 2>/dev/null
node - "$out/map_frame.json" <<'SCRIPT'
const fs = require('fs');
const runs = JSON.parse(fs.readFileSync(process.argv[2], 'utf8').replace(/\bNaN\b/g, 'null'))
  .benchmarks.filter((b) => (b.run_type || 'iteration') === 'iteration');
const byName = new Map();
for (const b of runs) {
  if (!byName.has(b.label)) byName.set(b.label, {medians: [], max: 0, cpu: 0});
  const entry = byName.get(b.label);
  entry.medians.push(b.frame_median_ms);
  entry.max = Math.max(entry.max, b.frame_max_ms);
  entry.cpu = Math.max(entry.cpu, b.frame_max_cpu_ms || 0);
}
// The slowest frame's wall time counts what other work on the machine took from it; the CPU
// time beside it is the most any frame itself did.
for (const [label, {medians, max, cpu}] of byName) {
  medians.sort((a, b) => a - b);
  const median = medians[medians.length >> 1];
  console.log(`map_frame         ${label.padEnd(44)} frame median ${medians[0].toFixed(2)} / ` +
              `${median.toFixed(2)} / ${medians[medians.length - 1].toFixed(2)} ms, ` +
              `slowest frame ${max.toFixed(2)} ms (its own work at most ${cpu.toFixed(2)} ms ` +
              `CPU) (${medians.length} runs)`);
}
SCRIPT

echo
"$root/bench/compare_json_node.sh" "$build" "${PAIRS:-5}"
echo
PAIRS=${GROUPING_PAIRS:-3} RUNS=${GROUPING_RUNS:-1} "$root/bench/grouping/compare_supercluster.sh" "$build"
echo
"$build/bench/bench_big_refresh" --runs="${REFRESH_RUNS:-5}"
echo
"$root/bench/cold_start.sh" "$build" "${COLD_RUNS:-15}"
echo
# Its clean-up leaves the status of the servers it stops; the figures are printed by then.
"$root/bench/load_against_static.sh" "$build" 10000 "${LOAD_ROUNDS:-5}" 3 ||
  echo "(load_against_static.sh ended with status $?)"
echo
"$root/bench/load_devserver.sh" "$build" 10000 3
"$root/bench/load_devserver.sh" "$build" 100000 1
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
