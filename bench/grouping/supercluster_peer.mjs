// The point-clustering peer: loads FILE's points ([[lon, lat], ...]) into a clusterer with the
// grouping's own parameters (30 pixels of a 256-pixel tile, zooms 3 to 20) RUNS times, after one
// unmeasured load, and prints one JSON line of milliseconds.
//
//   node supercluster_peer.mjs FILE RUNS
import { readFileSync } from 'node:fs';
import Supercluster from 'supercluster';

const [file, runsText] = process.argv.slice(2);
const runs = Math.max(1, Number(runsText ?? 5));
const features = JSON.parse(readFileSync(file, 'utf8')).map(([lon, lat]) => ({
  type: 'Feature',
  properties: null,
  geometry: { type: 'Point', coordinates: [lon, lat] },
}));

const options = { radius: 30, extent: 256, minZoom: 3, maxZoom: 20 };
const load = () => new Supercluster(options).load(features);
const clusters = load().getClusters([-180, -85, 180, 85], 3).length;
const ms = [];
for (let r = 0; r < runs; r++) {
  const start = process.hrtime.bigint();
  load();
  ms.push(Number(process.hrtime.bigint() - start) / 1e6);
}
console.log(JSON.stringify({ points: features.length, clustersAtZoom3: clusters, ms }));
