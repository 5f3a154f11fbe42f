// A bounded load on a running development backend, over loopback only: signs one customer in,
// then C clients, each on its own kept-alive connection, ask for the same address one request
// after another until N requests are answered in all. The clients are spread over W worker
// processes, so that one process reading the replies is not what limits the rate. Prints the
// requests per second and the latency percentiles, one JSON line.
//
//   node bench/node/load_devserver.js --port=P [--path=/api/v1/vodomats] [--clients=16]
//        [--requests=400] [--workers=4] [--code=1234]
//
// The backend must be started with --fixed-code so the sign-in needs no SMS.

'use strict';

const http = require('http');
const crypto = require('crypto');
const {spawn} = require('child_process');

const HOST = '127.0.0.1';

function options() {
  const o = {port: 0, path: '/api/v1/vodomats', clients: 16, requests: 400, workers: 4, code: 1234,
             token: ''};
  for (const arg of process.argv.slice(2)) {
    const [name, value] = arg.replace(/^--/, '').split('=');
    if (!(name in o)) throw new Error(`unknown option ${arg}`);
    o[name] = name === 'path' || name === 'token' ? value : Number(value);
  }
  if (!(o.port > 0 && o.port < 65536)) throw new Error('--port=P is needed');
  if (!(o.clients >= 1 && o.requests >= o.clients)) throw new Error('--requests must be >= --clients');
  if (o.workers === 0 && !o.token) throw new Error('a worker needs --token');
  return o;
}

function request(agent, port, method, path, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: HOST, port, method, path, headers, agent}, (res) => {
      let bytes = 0;
      const chunks = [];
      res.on('data', (chunk) => {
        bytes += chunk.length;
        if (body !== undefined) chunks.push(chunk);
      });
      res.on('end', () => resolve({status: res.statusCode, bytes, text: Buffer.concat(chunks).toString()}));
      res.on('error', reject);
    });
    req.on('error', reject);
    if (body !== undefined) req.end(body); else req.end();
  });
}

async function signIn(port, code) {
  const agent = new http.Agent({keepAlive: false});
  const phone = '7900' + String(Date.now() % 10000000).padStart(7, '0');
  const post = (path, payload) => request(agent, port, 'POST', path, {
    'content-type': 'application/json', 'Idempotency-Key': crypto.randomUUID(),
  }, JSON.stringify(payload));
  await post('/api/v1/register', {phone});
  const login = await post('/api/v1/login', {phone, code});
  if (login.status !== 200) throw new Error(`login answered ${login.status}: ${login.text}`);
  const token = JSON.parse(login.text).access_token;
  if (!token) throw new Error('login gave no token');
  return token;
}

// One worker: its share of the clients, printing every latency for the parent to merge.
async function work(o) {
  const latencies = [];
  let next = 0;
  let bytes = 0;
  let failures = 0;
  const client = async () => {
    const agent = new http.Agent({keepAlive: true, maxSockets: 1});
    while (next < o.requests) {
      ++next;
      const start = process.hrtime.bigint();
      const reply = await request(agent, o.port, 'GET', o.path, {token: o.token});
      latencies.push(Number(process.hrtime.bigint() - start) / 1e6);
      bytes += reply.bytes;
      if (reply.status !== 200) ++failures;
    }
    agent.destroy();
  };
  // Wall-clock instants, comparable between the processes; starting a process is not counted.
  const {performance} = require('perf_hooks');
  const startMs = performance.timeOrigin + performance.now();
  await Promise.all(Array.from({length: o.clients}, client));
  const endMs = performance.timeOrigin + performance.now();
  console.log(JSON.stringify({latencies, bytes, failures, startMs, endMs}));
}

function runWorker(o, clients, requests) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [__filename, `--port=${o.port}`, `--path=${o.path}`,
      `--clients=${clients}`, `--requests=${requests}`, `--token=${o.token}`, '--workers=0']);
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.stderr.pipe(process.stderr);
    child.on('error', reject);
    child.on('exit', (code) => code === 0 ? resolve(JSON.parse(out)) : reject(new Error(`worker exited ${code}`)));
  });
}

async function main() {
  const o = options();
  if (o.workers === 0) return work(o);
  o.token = await signIn(o.port, o.code);
  const workers = Math.min(o.workers, o.clients);
  const results = await Promise.all(Array.from({length: workers}, (_, w) => {
    const clients = Math.floor(o.clients / workers) + (w < o.clients % workers ? 1 : 0);
    const requests = Math.floor(o.requests / workers) + (w < o.requests % workers ? 1 : 0);
    return runWorker(o, clients, Math.max(requests, clients));
  }));
  const seconds = (Math.max(...results.map((r) => r.endMs)) -
                   Math.min(...results.map((r) => r.startMs))) / 1e3;
  const latencies = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const bytes = results.reduce((sum, r) => sum + r.bytes, 0);
  const failures = results.reduce((sum, r) => sum + r.failures, 0);
  const at = (p) => latencies[Math.min(latencies.length - 1, Math.round(p * (latencies.length - 1)))];
  console.log(JSON.stringify({
    path: o.path, clients: o.clients, workers, requests: latencies.length, failures, seconds,
    requestsPerSecond: latencies.length / seconds, mbPerSecond: bytes / seconds / 1e6,
    p50Ms: at(0.5), p99Ms: at(0.99), maxMs: latencies[latencies.length - 1],
  }));
  if (failures > 0) process.exit(1);
}

main().catch((error) => {
  console.error(`load_devserver: ${error.message}`);
  process.exit(2);
});
