#!/usr/bin/env bash
# Decoding a machine list: our reader (bench_json_records) against Node's JSON.parse and a walk
# over every field, on the very same files. The two run in turns (Node, ours, Node, ours, ...) so
# that whatever else loads the machine hits both alike, and each pair gives one ratio. Builds
# nothing; point it at a release build that has the benchmarks:
#
#   cmake --preset release && cmake --build --preset release -j4 --target bench_json_records
#   bench/compare_json_node.sh [build/release] [pairs]
#
# Prints, at 10,000 and 100,000 machines, MB/s (10^6 bytes per second) of each side and the
# per-pair ratios as min / median / max, and the writing speed of our side.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
pairs=${2:-${PAIRS:-7}}
bench=$build/bench/bench_json_records
if [ ! -x "$bench" ]; then
  echo "compare_json_node: $bench is not built (see the comment at the top of this script)" >&2
  exit 2
fi
command -v node >/dev/null || { echo "compare_json_node: node is not installed" >&2; exit 2; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

"$bench" --write_vodomats="$data" >/dev/null
for ((i = 0; i < pairs; ++i)); do
  node "$root/bench/node/parse_vodomats.js" --seconds="${NODE_SECONDS:-1}" \
    "$data/vodomats_10000.json" "$data/vodomats_100000.json" >"$data/node_$i.jsonl"
  "$bench" --vodomats_dir="$data" --benchmark_filter='^(Decode|Write)Vodomats/' \
    --benchmark_min_time="${BENCH_MIN_TIME:-1}" --benchmark_format=json >"$data/cpp_$i.json" 2>/dev/null
done

node - "$data" "$pairs" <<'SCRIPT'
const fs = require('fs');
const path = require('path');
const [dir, pairCount] = [process.argv[2], Number(process.argv[3])];

const cppRate = (run, name) => {
  const found = run.benchmarks.find((b) => b.run_name === name || b.name === name);
  if (!found) throw new Error(`no result for ${name}`);
  return found.bytes_per_second / 1e6;
};
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return {min: sorted[0], median, max: sorted[sorted.length - 1]};
};
const show = (s, digits, unit = '') =>
  `${s.min.toFixed(digits)}${unit} / ${s.median.toFixed(digits)}${unit} / ${s.max.toFixed(digits)}${unit}`;

let context;
console.log(`${pairCount} pairs, each Node then ours; min / median / max`);
for (const count of [10000, 100000]) {
  const ours = [], node = [], ratios = [], writes = [];
  let bytes = 0;
  for (let i = 0; i < pairCount; ++i) {
    const cpp = JSON.parse(fs.readFileSync(path.join(dir, `cpp_${i}.json`), 'utf8'));
    context = cpp.context;
    const peer = fs.readFileSync(path.join(dir, `node_${i}.jsonl`), 'utf8').trim().split('\n')
      .map((line) => JSON.parse(line)).find((n) => n.machines === count);
    bytes = peer.bytes;
    const decode = cppRate(cpp, `DecodeVodomats/${count}`);
    ours.push(decode);
    node.push(peer.mbPerSecond);
    ratios.push(decode / peer.mbPerSecond);
    writes.push(cppRate(cpp, `WriteVodomats/${count}`));
  }
  console.log(`${count} machines (${(bytes / 1e6).toFixed(1)} MB):`);
  console.log(`  ours decode  ${show(spread(ours), 0)} MB/s`);
  console.log(`  Node decode  ${show(spread(node), 0)} MB/s`);
  console.log(`  ours / Node  ${show(spread(ratios), 2, 'x')}   per pair: ` +
              ratios.map((r) => r.toFixed(2)).join(' '));
  console.log(`  ours write   ${show(spread(writes), 0)} MB/s`);
}
console.log(`(${context.host_name}, ${context.num_cpus} CPUs, node ${process.version})`);
SCRIPT
