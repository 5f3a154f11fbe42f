// Until the devserver serves the web build itself: the devserver on a free loopback port, and in
// front of it one loopback origin that serves the build under /app/ and passes every other path
// to the devserver, so that the page and the API share an origin as they will.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ttf': 'font/ttf', '.json': 'application/json',
};

export async function startRunner({ site, devserver, fixedCode = '1234' }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rorizar-web-'));
  const server = spawn(devserver, ['--port', '0', '--db', path.join(dir, 'devserver.sqlite'),
    '--reset', '--fixed-code', fixedCode], { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = fs.createWriteStream(path.join(dir, 'devserver.log'));
  server.stderr.pipe(log);
  const apiPort = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', (code) => reject(new Error(`the devserver ended (${code})`)));
  });
  const root = path.resolve(site);
  const frontPort = () => front.address().port;
  const front = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/app' || url.pathname.startsWith('/app/')) {
      const name = decodeURIComponent(url.pathname.slice(5)) || 'index.html';
      const file = path.resolve(root, name);
      if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache' });
      fs.createReadStream(file).pipe(res);
      return;
    }
    const upstream = http.request({ host: '127.0.0.1', port: apiPort, method: req.method,
      path: req.url, headers: req.headers }, (reply) => {
      const type = String(reply.headers['content-type'] || '');
      if (!type.includes('json')) {
        res.writeHead(reply.statusCode, reply.headers);
        reply.pipe(res);
        return;
      }
      // The devserver names its pictures by its own address; the page reaches them through this
      // origin, as it will once the devserver serves the page itself.
      const chunks = [];
      reply.on('data', (c) => chunks.push(c));
      reply.on('end', () => {
        const body = Buffer.from(Buffer.concat(chunks).toString('utf8')
          .split(`127.0.0.1:${apiPort}`).join(`127.0.0.1:${frontPort()}`), 'utf8');
        const headers = { ...reply.headers, 'content-length': String(body.length) };
        res.writeHead(reply.statusCode, headers);
        res.end(body);
      });
    });
    upstream.on('error', () => { res.writeHead(502); res.end(); });
    req.pipe(upstream);
  });
  await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${front.address().port}`;
  return {
    origin, apiPort, dir, database: path.join(dir, 'devserver.sqlite'),
    async stop() {
      front.close();
      server.kill('SIGTERM');
      await new Promise((resolve) => server.once('exit', resolve));
    },
  };
}
