#!/usr/bin/env bash
# Decoding a machine list: our reader (bench_json_records) against Node's JSON.parse and a walk
# over every field, on the very same files, in one run. Builds nothing; point it at a release
# build that has the benchmarks:
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRORIZAR_BENCH=ON
#   cmake --build build/release --target bench_json_records
#   bench/compare_json_node.sh [build/release]
#
# Prints MB/s (10^6 bytes per second) of each side at 10,000 and 100,000 machines and the ratios.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
bench=$build/bench/bench_json_records
if [ ! -x "$bench" ]; then
  echo "compare_json_node: $bench is not built (see the comment at the top of this script)" >&2
  exit 2
fi
command -v node >/dev/null || { echo "compare_json_node: node is not installed" >&2; exit 2; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

"$bench" --write_vodomats="$data" >/dev/null
node "$root/bench/node/parse_vodomats.js" --seconds="${NODE_SECONDS:-3}" \
  "$data/vodomats_10000.json" "$data/vodomats_100000.json" >"$data/node.jsonl"
"$bench" --vodomats_dir="$data" --benchmark_filter='^(Decode|Write)Vodomats/' \
  --benchmark_min_time="${BENCH_MIN_TIME:-1}" --benchmark_repetitions="${BENCH_REPETITIONS:-3}" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$data/cpp.json" 2>/dev/null

node - "$data/cpp.json" "$data/node.jsonl" <<'SCRIPT'
const fs = require('fs');
const [cppFile, nodeFile] = process.argv.slice(2);
const cpp = JSON.parse(fs.readFileSync(cppFile, 'utf8'));
const node = fs.readFileSync(nodeFile, 'utf8').trim().split('\n').map((line) => JSON.parse(line));

// The median of the repetitions, in MB/s.
const cppRate = (name) => {
  const run = cpp.benchmarks.find((b) => b.run_name === name && b.aggregate_name === 'median');
  if (!run) throw new Error(`no median for ${name}`);
  return run.bytes_per_second / 1e6;
};

const pad = (text, width) => String(text).padStart(width);
console.log(`${pad('machines', 9)} ${pad('MB', 6)} ${pad('C++ decode', 11)} ${pad('Node decode', 12)}` +
            ` ${pad('C++/Node', 9)} ${pad('C++ write', 10)} ${pad('write/decode', 13)}`);
for (const count of [10000, 100000]) {
  const peer = node.find((n) => n.machines === count);
  const decode = cppRate(`DecodeVodomats/${count}`);
  const write = cppRate(`WriteVodomats/${count}`);
  console.log(`${pad(count, 9)} ${pad((peer.bytes / 1e6).toFixed(1), 6)} ${pad(decode.toFixed(0), 11)}` +
              ` ${pad(peer.mbPerSecond.toFixed(0), 12)} ${pad((decode / peer.mbPerSecond).toFixed(2) + 'x', 9)}` +
              ` ${pad(write.toFixed(0), 10)} ${pad((write / decode).toFixed(2) + 'x', 13)}`);
}
console.log(`(${cpp.context.host_name}, ${cpp.context.num_cpus} CPUs, node ${process.version})`);
SCRIPT
