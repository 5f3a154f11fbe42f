// The peer of bench_json_records' DecodeVodomats: JSON.parse of the same file, then a walk that
// reads every field of every machine, as the C++ side fills every field of its records.
//
//   node bench/node/parse_vodomats.js FILE... [--seconds=S]
//
// Prints one JSON line per file: {"file", "bytes", "machines", "iterations", "seconds", "mbPerSecond"}
// where a megabyte is 10^6 bytes.

'use strict';

const fs = require('fs');
const { walk } = require('./vodomats_walk.js');

function measure(file, seconds) {
  // Read as the service's reply would arrive: bytes decoded as UTF-8 before parsing, outside the
  // timing, as the C++ side holds the text in memory too.
  const text = fs.readFileSync(file, 'utf8');
  const bytes = Buffer.byteLength(text, 'utf8');
  let machines = 0;
  for (let i = 0; i < 3; ++i) machines = walk(JSON.parse(text)).count;  // warm-up

  let iterations = 0;
  let sink = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (iterations < 5 || elapsed < seconds) {
    sink += walk(JSON.parse(text)).checksum;
    ++iterations;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  }
  if (Number.isNaN(sink)) throw new Error('checksum');
  return {
    file, bytes, machines, iterations, seconds: elapsed,
    mbPerSecond: (bytes * iterations) / elapsed / 1e6,
  };
}

function main() {
  let seconds = 2;
  const files = [];
  for (const arg of process.argv.slice(2)) {
    if (arg.startsWith('--seconds=')) seconds = Number(arg.slice('--seconds='.length));
    else files.push(arg);
  }
  if (files.length === 0) {
    console.error('usage: node parse_vodomats.js FILE... [--seconds=S]');
    process.exit(2);
  }
  for (const file of files) console.log(JSON.stringify(measure(file, seconds)));
}

main();
