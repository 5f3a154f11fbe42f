// Opens the browser client through the local runner at phone size, taps and types a sign-in, and
// saves a screenshot of every step into OUT.   node first_look.mjs SITE DEVSERVER OUT [en|ru]
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startRunner } from './local_runner.mjs';

const [site, devserver, out, lang = 'ru'] = process.argv.slice(2);
fs.mkdirSync(out, { recursive: true });
const runner = await startRunner({ site, devserver });
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'] });
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    isMobile: true, hasTouch: true, locale: lang === 'en' ? 'en-GB' : 'ru-RU' });
  const page = await context.newPage();
  page.on('console', (m) => console.log('page:', m.text()));
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.goto(`${runner.origin}/app/?lang=${lang}`);
  await page.waitForFunction(() => window.Module && Module._rorizar_frame, null, { timeout: 20000 });
  await page.waitForTimeout(1000);
  let step = 0;
  const shot = async (name) => page.screenshot({ path: path.join(out, `${String(++step).padStart(2, '0')}-${name}.png`) });
  await shot('start');
  await page.touchscreen.tap(195, 205);
  // The phone's keyboard comes with the field's own <input>.
  await page.waitForSelector('#client-field:focus', { timeout: 5000 });
  console.log('phone field:', await page.$eval('#client-field', (e) => `${e.type} ${e.inputMode} ${e.autocomplete}`));
  await page.keyboard.type('79161234567');
  await page.waitForTimeout(300);
  await shot('phone');
  await page.touchscreen.tap(195, 380);
  await page.waitForTimeout(1500);
  await shot('code-screen');
  await page.touchscreen.tap(195, 268);
  await page.waitForSelector('#client-field:focus', { timeout: 5000 });
  console.log('code field:', await page.$eval('#client-field', (e) => `${e.type} ${e.inputMode} ${e.autocomplete}`));
  await page.keyboard.type('1234');
  await page.waitForTimeout(2500);
  await shot('after-code');
  // A reload keeps the session: the sealed record in IndexedDB is opened again.
  await page.reload();
  await page.waitForFunction(() => window.Module && Module._rorizar_frame, null, { timeout: 20000 });
  await page.waitForTimeout(2500);
  await shot('after-reload');
} finally {
  await browser.close();
  await runner.stop();
}
