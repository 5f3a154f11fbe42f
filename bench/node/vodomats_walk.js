// The walk both JSON.parse peers take over a parsed machine list (Node's in parse_vodomats.js, the
// browser's in bench/browser/web_figures.mjs): every field of every machine is read and checked.
'use strict';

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

if (typeof module !== 'undefined') module.exports = { walk };
