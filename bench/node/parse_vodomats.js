// The peer of bench_json_records' DecodeVodomats: JSON.parse of the same file, then a walk that
// reads every field of every machine, as the C++ side fills every field of its records.
//
//   node bench/node/parse_vodomats.js FILE... [--seconds=S]
//
// Prints one JSON line per file: {"file", "bytes", "machines", "iterations", "seconds", "mbPerSecond"}
// where a megabyte is 10^6 bytes.

'use strict';

const fs = require('fs');

function walk(list) {
  // Every field is read and checked for its type, so that nothing parsed goes untouched.
  let checksum = 0;
  const machines = list.vodomats;
  if (!Array.isArray(machines)) throw new Error('vodomats is not an array');
  for (let i = 0; i < machines.length; ++i) {
    const m = machines[i];
    if (typeof m.map_lat !== 'number' || typeof m.map_lon !== 'number') throw new Error('coordinates');
    checksum += m.map_lat + m.map_lon;
    if (typeof m.address !== 'string') throw new Error('address');
    checksum += m.address.length;
    const region = m.region;
    if (typeof region !== 'object' || region === null) throw new Error('region');
    if (!Number.isInteger(region.tid) || typeof region.name !== 'string') throw new Error('region fields');
    checksum += region.tid + region.name.length;
    if (typeof m.id !== 'string') throw new Error('id');
    checksum += m.id.length;
    if (!Number.isInteger(m.externalNumber) || !Number.isInteger(m.distance)) throw new Error('integers');
    checksum += m.externalNumber + m.distance;
    if (typeof m.waterCost !== 'number') throw new Error('waterCost');
    checksum += m.waterCost;
  }
  return {count: machines.length, checksum};
}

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
