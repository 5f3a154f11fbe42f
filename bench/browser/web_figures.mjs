// The web client's figures in Chromium at phone size, run by tests/browser/run_browser_test.mjs
// (see web_figures.sh): the first frame with the CPU slowed four times (a mid-range phone), and
// decoding 100,000 machines in the client's WASM module against JSON.parse and a walk of every
// field in the same page, in turns, with the module's memory afterwards.
import { readFileSync } from 'node:fs';

const runs = Number(process.env.FIGURE_RUNS || 7);

function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => v.toFixed(1);
  return `min ${f(sorted[0])} / median ${f(sorted[Math.floor(sorted.length / 2)])} / max ${f(sorted[sorted.length - 1])}`;
}

async function firstFrame(context, app) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  const drawn = new Promise((resolve) => page.on('console', (m) => {
    const match = /First frame drawn (\d+) ms/.exec(m.text());
    if (match) resolve(Number(match[1]));
  }));
  await page.goto(`${app}?lang=ru`);
  const ms = await drawn;
  await page.close();
  return ms;
}

// The gaps between animation frames while `work` runs: the longest, in ms, and the five longest
// with the step of `work` each came in (`mark(name)` names the steps as they start).
async function longestFrame(page, work) {
  await page.evaluate(() => {
    window.frameGaps = [];
    window.frameStep = 'start';
    let last = performance.now();
    const tick = (now) => {
      window.frameGaps.push([now - last, window.frameStep]);
      last = now;
      if (window.frameGaps !== null) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await work((name) => page.evaluate((step) => { window.frameStep = step; }, name));
  return page.evaluate(() => {
    const gaps = window.frameGaps.slice(1);
    window.frameGaps = null;
    const longest = [...gaps].sort((a, b) => b[0] - a[0]).slice(0, 5);
    return { longest: longest[0][0], top: longest.map(([ms, step]) => `${ms.toFixed(0)} ms (${step})`) };
  });
}

async function press(page, role, name) {
  const control = page.getByRole(role, { name, exact: true });
  await control.waitFor({ state: 'attached', timeout: 60000 });
  await control.dispatchEvent('click');
}

// Signed in with the devserver's machines (started with --machines 100000): the longest frame
// while the list arrives and is decoded.
async function bigList(page, app) {
  await page.goto(`${app}?lang=ru`);
  await page.waitForFunction(() => document.querySelector('#client-a11y > *') !== null, null, { timeout: 60000 });
  const phone = page.getByRole('textbox', { name: 'Номер телефона', exact: true });
  const box = await phone.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await page.locator('#client-field:focus').waitFor();
  await page.keyboard.type('79161234599');
  await press(page, 'button', 'Получить СМС');
  await press(page, 'textbox', 'Код');
  await page.locator('#client-field:focus').waitFor();
  const refresh = await longestFrame(page, async (mark) => {
    await mark('the code typed');
    await page.keyboard.type('1234');
    await mark('the agreement');
    await press(page, 'checkbox', 'Я принимаю условия пользовательского соглашения');
    await press(page, 'button', 'Продолжить');
    await mark('the home screen');
    await press(page, 'button', 'Адреса');
    await mark('the list opened');
    await page.waitForFunction(() => [...document.querySelectorAll('#client-a11y button')]
      .filter((e) => e.getAttribute('aria-label') === 'Оплатить').length > 0, null, { timeout: 120000 });
    await mark('the list shown');
    await page.waitForTimeout(3000);
  });
  console.log(`figure: longest frame from the code to the machine list (100,000 fetched and decoded): ${refresh.longest.toFixed(0)} ms`);
  console.log(`figure: the longest frames: ${refresh.top.join(', ')}`);
  const heap = await page.evaluate(() => Module._emscripten_get_heap_size());
  console.log(`figure: the client's WASM memory after the refresh (it never shrinks: its peak): ${(heap / 1048576).toFixed(0)} MiB`);
  // Then the map with all of them, dragged by one finger: the client's own time per frame (the
  // display list and the canvas calls it makes; the browser rasterises afterwards) and the
  // longest gap between frames.
  await press(page, 'button', 'Карта');
  await page.waitForTimeout(3000);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
  });
  await page.evaluate(() => {
    const frame = Module._rorizar_frame;
    window.clientFrameMs = [];
    Module._rorizar_frame = (w, h) => {
      const t = performance.now();
      frame(w, h);
      if (window.clientFrameMs) window.clientFrameMs.push(performance.now() - t);
    };
  });
  if (process.env.FIGURE_SHOT) await page.screenshot({ path: process.env.FIGURE_SHOT.replace(/\.png$/, '-before.png') });
  const drag = await longestFrame(page, async (mark) => {
    await mark('the drag');
    // Out and back, so that the city's markers stay on the screen.
    for (let pass = 0; pass < 4; ++pass) {
      const way = pass % 2 === 0 ? 1 : -1;
      const [x0, y0] = way > 0 ? [120, 650] : [270, 470];
      await touch('touchStart', x0, y0);
      for (let step = 1; step <= 30; ++step) await touch('touchMove', x0 + way * step * 5, y0 - way * step * 6);
      await touch('touchEnd');
      await page.waitForTimeout(300);
    }
  });
  const frameMs = await page.evaluate(() => {
    const all = window.clientFrameMs;
    window.clientFrameMs = null;
    return all;
  });
  // What was dragged, to look at.
  if (process.env.FIGURE_SHOT) await page.screenshot({ path: process.env.FIGURE_SHOT });
  console.log(`figure: map drag, 100,000 machines: the client's frame ${spread(frameMs)} ms over ${frameMs.length} frames; longest gap ${drag.longest.toFixed(0)} ms`);
}

export async function run({ page, context, app }) {
  if (process.env.FIGURE_BIG_LIST) {
    await bigList(page, app);
    return;
  }
  const frames = [];
  for (let i = 0; i < runs; ++i) frames.push(await firstFrame(context, app));
  console.log(`figure: first frame, CPU 4x slower, loopback, no cache: ${spread(frames)} ms`);

  const file = process.env.RORIZAR_VODOMATS;
  if (!file) {
    console.log('figure: decoding skipped (RORIZAR_VODOMATS names the 100,000-machine file)');
    return;
  }
  const text = readFileSync(file, 'utf8');
  const walkSource = readFileSync(new URL('../node/vodomats_walk.js', import.meta.url), 'utf8')
    .replace(/^if \(typeof module.*$/m, '');
  await page.goto(`${app}?lang=ru`);
  await page.waitForFunction(() => window.Module && Module._rorizar_bench_decode_machines);
  // The same walk as Node's peer (bench/node/vodomats_walk.js), given to the page as a script of
  // the harness's own (the page's policy allows no eval).
  await page.evaluate(`${walkSource}\nwindow.peerWalk = walk;`);
  const result = await page.evaluate(({ text, runs }) => {
    const walk = window.peerWalk;
    // The reply's bytes sit in the module's memory, as fetch hands them over.
    const size = Module.lengthBytesUTF8(text) + 1;
    const ptr = Module._malloc(size);
    const copyStart = performance.now();
    Module.stringToUTF8(text, ptr, size);
    const copyMs = performance.now() - copyStart;
    const wasm = [];
    const js = [];
    let count = 0;
    for (let i = 0; i < runs + 1; ++i) {
      let t = performance.now();
      const decoded = Module._rorizar_bench_decode_machines(ptr, size - 1);
      const w = performance.now() - t;
      t = performance.now();
      const walked = walk(JSON.parse(text));
      const j = performance.now() - t;
      if (decoded !== walked.count) throw new Error(`decoded ${decoded}, parsed ${walked.count}`);
      count = decoded;
      if (i > 0) {  // the first pair warms both up
        wasm.push(w);
        js.push(j);
      }
    }
    Module._free(ptr);
    return { count, bytes: size - 1, copyMs, wasm, js, heap: Module._emscripten_get_heap_size() };
  }, { text, runs });
  const ratios = result.js.map((j, i) => j / result.wasm[i]);
  console.log(`figure: ${result.count} machines, ${(result.bytes / 1e6).toFixed(1)} MB of JSON`);
  console.log(`figure: WASM decode ${spread(result.wasm)} ms; JSON.parse + walk ${spread(result.js)} ms`);
  console.log(`figure: JSON.parse+walk time / WASM time: ${spread(ratios.map((r) => r * 1))} (x)`);
  console.log(`figure: copying the text into the module: ${result.copyMs.toFixed(1)} ms`);
  console.log(`figure: WASM memory after decoding (its peak): ${(result.heap / 1048576).toFixed(0)} MiB`);
}
