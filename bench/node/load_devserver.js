// A bounded load on a running development backend, over loopback only: signs one customer in,
// then C clients, each on its own kept-alive connection, ask for the same address one request
// after another until N requests are answered in all. Prints the requests per second and the
// latency percentiles, one JSON line.
//
//   node bench/node/load_devserver.js --port=P [--path=/api/v1/vodomats] [--clients=16]
//        [--requests=400] [--code=1234]
//
// The backend must be started with --fixed-code so the sign-in needs no SMS.

'use strict';

const http = require('http');
const crypto = require('crypto');

const HOST = '127.0.0.1';

function options() {
  const o = {port: 0, path: '/api/v1/vodomats', clients: 16, requests: 400, code: 1234};
  for (const arg of process.argv.slice(2)) {
    const [name, value] = arg.replace(/^--/, '').split('=');
    if (!(name in o)) throw new Error(`unknown option ${arg}`);
    o[name] = name === 'path' ? value : Number(value);
  }
  if (!(o.port > 0 && o.port < 65536)) throw new Error('--port=P is needed');
  if (!(o.clients >= 1 && o.requests >= o.clients)) throw new Error('--requests must be >= --clients');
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

async function main() {
  const o = options();
  const token = await signIn(o.port, o.code);
  const latencies = [];
  let next = 0;
  let bytes = 0;
  let failures = 0;
  const client = async () => {
    const agent = new http.Agent({keepAlive: true, maxSockets: 1});
    while (next < o.requests) {
      ++next;
      const start = process.hrtime.bigint();
      const reply = await request(agent, o.port, 'GET', o.path, {token});
      latencies.push(Number(process.hrtime.bigint() - start) / 1e6);
      bytes += reply.bytes;
      if (reply.status !== 200) ++failures;
    }
    agent.destroy();
  };
  const start = process.hrtime.bigint();
  await Promise.all(Array.from({length: o.clients}, client));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  latencies.sort((a, b) => a - b);
  const at = (p) => latencies[Math.min(latencies.length - 1, Math.round(p * (latencies.length - 1)))];
  console.log(JSON.stringify({
    path: o.path, clients: o.clients, requests: latencies.length, failures, seconds,
    requestsPerSecond: latencies.length / seconds, mbPerSecond: bytes / seconds / 1e6,
    p50Ms: at(0.5), p99Ms: at(0.99), maxMs: latencies[latencies.length - 1],
  }));
  if (failures > 0) process.exit(1);
}

main().catch((error) => {
  console.error(`load_devserver: ${error.message}`);
  process.exit(2);
});
