// The frames of the 100,000-machine refresh in Chromium at phone size, driven over a bare DevTools
// pipe that enables no Network domain. Playwright enables it for every page, and Chromium then
// decodes and keeps the text of every reply for DevTools: 80-90 ms of the page's thread at the end
// of a 22 MB reply, which no customer's browser spends. Reports, over several runs, the client's
// own longest frame (its C++ and the canvas and DOM calls it makes) and the longest gap between
// animation frames, from the code typed to the machine list shown.
//
//   node bench/browser/refresh_frames.mjs DEVSERVER WEB_DIR [RUNS]
//
// FRAMES_TRACE=FILE writes the last run's performance trace (the page's threads, with the V8
// sampling profiler) to FILE, to look at where a long frame goes.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [devserver, web, runsText] = process.argv.slice(2);
if (!devserver || !web) {
  console.error('usage: refresh_frames.mjs DEVSERVER WEB_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsText || 5);
const work = mkdtempSync(join(tmpdir(), 'rorizar-frames-'));

function listening(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`the devserver did not start: ${text}`)), 20000);
    const look = (chunk) => {
      text += chunk;
      const match = /listening on 127\.0\.0\.1:(\d+)/.exec(text);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
  });
}

// DevTools over the pipe Chromium opens on descriptors 3 (commands) and 4 (answers), one JSON
// message per NUL-terminated chunk.
function devtools(profile) {
  const browser = spawn(process.env.RORIZAR_CHROMIUM || 'chromium', [
    '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`, '--disable-gpu',
    '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), 'about:blank'],
  { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  const waiting = new Map();
  const events = [];
  let traced = null;
  let next = 0;
  let pending = '';
  browser.stdio[4].on('data', (chunk) => {
    pending += chunk.toString('utf8');
    let end;
    while ((end = pending.indexOf('\0')) >= 0) {
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      if (message.method === 'Tracing.dataCollected') events.push(...message.params.value);
      if (message.method === 'Tracing.tracingComplete' && traced) traced();
      const asked = waiting.get(message.id);
      if (!asked) continue;
      waiting.delete(message.id);
      if (message.error) asked.reject(new Error(JSON.stringify(message.error)));
      else asked.resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = ++next;
    waiting.set(id, { resolve, reject });
    browser.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
  });
  const traceEnd = () => new Promise((resolve) => {
    traced = resolve;
    send('Tracing.end');
  });
  return { browser, send, events, traceEnd };
}

async function oneRun(app, profile, tracePath) {
  const { browser, send, events, traceEnd } = devtools(profile);
  try {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const page = (method, params) => send(method, params, sessionId);
    await page('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await page('Emulation.setTouchEmulationEnabled', { enabled: true });
    await page('Page.navigate', { url: `${app}?lang=ru` });
    const evaluate = async (expression) => (await page('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true })).result.value;
    const until = async (expression, ms = 60000) => {
      for (const end = Date.now() + ms; Date.now() < end;) {
        if (await evaluate(expression)) return;
        await new Promise((r) => setTimeout(r, 100));
      }
      throw new Error(`never came: ${expression}`);
    };
    // The controls through the accessibility mirror, as a screen reader reaches them.
    const control = (name) => `[...document.querySelectorAll('#client-a11y > *')]
      .find((e) => e.getAttribute('aria-label') === ${JSON.stringify(name)})`;
    const press = async (name) => {
      await until(`!!${control(name)}`);
      await evaluate(`${control(name)}.click()`);
    };
    const type = async (text) => {
      await until(`document.activeElement && document.activeElement.id === 'client-field'`);
      await evaluate(`(() => { const i = document.getElementById('client-field');
        i.value = ${JSON.stringify(text)}; i.dispatchEvent(new Event('input')); })()`);
    };
    await until(`document.querySelector('#client-a11y > *') !== null`);
    await press('Номер телефона');
    await type('79161234599');
    await press('Получить СМС');
    await press('Код');
    await evaluate(`window.watch = (() => {
      const frame = Module._rorizar_frame;
      const client = [];
      const gaps = [];
      Module._rorizar_frame = (w, h) => {
        const t = performance.now();
        frame(w, h);
        client.push(performance.now() - t);
      };
      let last = performance.now();
      const tick = (now) => { gaps.push(now - last); last = now; requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      return { client, gaps };
    })()`);
    if (tracePath) {
      await send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: { includedCategories: [
        'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink', 'toplevel',
        'v8.execute', 'disabled-by-default-v8.cpu_profiler'] } });
    }
    await type('1234');
    await press('Я принимаю условия пользовательского соглашения');
    await press('Продолжить');
    await press('Адреса');
    await until(`[...document.querySelectorAll('#client-a11y button')]
      .some((e) => e.getAttribute('aria-label') === 'Оплатить')`, 120000);
    await new Promise((r) => setTimeout(r, 3000));
    if (tracePath) {
      await traceEnd();
      writeFileSync(tracePath, JSON.stringify(events));
    }
    return await evaluate(`({ client: Math.max(...window.watch.client),
      gap: Math.max(...window.watch.gaps.slice(1)) })`);
  } finally {
    const ended = new Promise((resolve) => browser.once('exit', resolve));
    browser.kill('SIGTERM');
    await ended;
  }
}

function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => v.toFixed(1);
  return `min ${f(sorted[0])} / median ${f(sorted[Math.floor(sorted.length / 2)])} / max ${f(sorted[sorted.length - 1])}`;
}

const server = spawn(devserver, ['--port', '0', '--db', join(work, 'devserver.sqlite'), '--reset',
  '--fixed-code', '1234', '--web', web, '--web-threads', '--machines', '100000'],
{ stdio: ['ignore', 'pipe', 'pipe'] });
try {
  const port = await listening(server);
  const app = `http://127.0.0.1:${port}/app/`;
  const client = [];
  const gaps = [];
  for (let run = 0; run < runs; ++run) {
    const last = run === runs - 1;
    const figures = await oneRun(app, join(work, `profile-${run}`),
      last ? process.env.FRAMES_TRACE : undefined);
    client.push(figures.client);
    gaps.push(figures.gap);
  }
  console.log(`figure: the 100,000-machine refresh without DevTools' network agent, ${runs} runs: the client's longest frame ${spread(client)} ms; the longest gap between frames ${spread(gaps)} ms`);
} finally {
  server.kill('SIGTERM');
  // The browser's helpers may still be writing into its profile for a moment.
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
