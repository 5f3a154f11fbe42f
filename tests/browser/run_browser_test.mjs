// Runs one browser journey: starts the devserver on 127.0.0.1 with a fresh database and a web
// folder, opens its /app/ in Debian's Chromium emulating a phone (390 × 844 CSS pixels, three
// device pixels to one, touch, mobile) and hands the page to the journey, which drives it and
// saves screenshots. Registered in ctest with the label `browser`.
//
//   node run_browser_test.mjs --devserver PATH --web DIR --journey FILE [--shots DIR]
//                             [--server-arg ARG]...
//
// Exits 0 when the journey passed, 1 when it failed, 77 (ctest's skip) when the harness itself
// is not installed (run ./dev setup) or the web folder holds no build, 2 for a wrong command line.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, delimiter } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const kSkip = 77;

function parseArgs(argv) {
  const args = { serverArgs: [] };
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i];
    const value = argv[i + 1];
    if (value === undefined) throw new Error(`${name} needs a value`);
    ++i;
    if (name === '--devserver') args.devserver = resolve(value);
    else if (name === '--web') args.web = resolve(value);
    else if (name === '--journey') args.journey = resolve(value);
    else if (name === '--shots') args.shots = resolve(value);
    else if (name === '--server-arg') args.serverArgs.push(value);
    else throw new Error(`unknown option ${name}`);
  }
  for (const needed of ['devserver', 'web', 'journey']) {
    if (!args[needed]) throw new Error(`--${needed} is required`);
  }
  return args;
}

// The browser the machine has: a setting first, then chromium on PATH.
function findChromium() {
  if (process.env.RORIZAR_CHROMIUM) return process.env.RORIZAR_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

function startDevserver(binary, web, database, extra) {
  return new Promise((resolveStart, rejectStart) => {
    const child = spawn(
      binary,
      ['--port', '0', '--db', database, '--reset', '--fixed-code', '1234', '--web', web,
        '--web-threads', ...extra],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let output = '';
    let log = '';
    const timer = setTimeout(() => rejectStart(new Error(`the devserver did not start:\n${log}`)), 15000);
    child.stderr.on('data', (chunk) => { log += chunk; });
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /listening on 127\.0\.0\.1:(\d+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolveStart({ child, base: `http://127.0.0.1:${match[1]}`, log: () => log });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      rejectStart(new Error(`the devserver ended (${code}) before listening:\n${log}`));
    });
  });
}

async function main() {
  let args;
  try {
    args = parseArgs(process.argv.slice(2));
  } catch (error) {
    console.error(`run_browser_test: ${error.message}`);
    return 2;
  }
  // A journey of a build that was not made (no web preset on this machine yet) cannot run.
  if (!existsSync(join(args.web, 'index.html'))) {
    console.error(`run_browser_test: ${args.web} holds no web build (./dev build web makes it)`);
    return kSkip;
  }
  let chromium;
  try {
    const require = createRequire(import.meta.url);
    ({ chromium } = require('playwright-core'));
  } catch {
    console.error('run_browser_test: playwright-core is not installed in tests/browser (./dev setup installs it)');
    return kSkip;
  }
  const executablePath = findChromium();
  if (!executablePath) {
    console.error('run_browser_test: no chromium on PATH (./dev setup installs Debian\'s)');
    return kSkip;
  }

  const work = mkdtempSync(join(tmpdir(), 'rorizar-browser-'));
  const shots = args.shots || resolve('browser-shots');
  mkdirSync(shots, { recursive: true });
  let server;
  let browser;
  try {
    server = await startDevserver(args.devserver, args.web, join(work, 'devserver.sqlite'), args.serverArgs);
    browser = await chromium.launch({
      executablePath,
      headless: true,
      // The sandbox stays on for a user; as root Chromium will not start with it.
      chromiumSandbox: process.getuid?.() !== 0,
      // Without these the browser reaches for the network at start, which this machine refuses.
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 },
      deviceScaleFactor: 3,
      hasTouch: true,
      isMobile: true,
      locale: 'ru-RU',
    });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    let step = 0;
    const shot = async (name) => {
      if (!/^[A-Za-z0-9_-]+$/.test(name)) throw new Error(`a shot's name is a plain word: ${name}`);
      const path = join(shots, `${String(++step).padStart(2, '0')}-${name}.png`);
      await page.screenshot({ path });
      console.log(`shot ${path}`);
      return path;
    };
    const journey = await import(pathToFileURL(args.journey).href);
    await journey.run({
      page, context, browser, base: server.base, app: `${server.base}/app/`, shot, shots, problems,
      database: join(work, 'devserver.sqlite'),
    });
    console.log(`run_browser_test: ${args.journey} passed; screenshots in ${shots}`);
    return 0;
  } catch (error) {
    console.error(`run_browser_test: ${args.journey} failed: ${error.stack || error.message}`);
    if (server) console.error(`devserver log:\n${server.log().split('\n').slice(-30).join('\n')}`);
    return 1;
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) server.child.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  }
}

process.exitCode = await main();
