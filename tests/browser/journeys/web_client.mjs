// The web client itself, at phone size, by touch, in Russian and in English, played by the
// client's own scripts (tests/browser/scripts) inside the page: the scripted build fetches each
// from its own origin and plays it a step per animation frame, typing through the page's
// <input> over the focused field. The journey does only what a script cannot: it serves the
// scripts, reloads the page, fills the framed card form (whose content policy runs no script
// text), pinches, hands the file chooser its photo, reads the devserver's database and keeps the
// two languages' sessions apart. Every shot of a script is a PNG of the canvas, saved here.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mirror } from './by_mirror.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const scripts = resolve(here, '../scripts');
const photo = resolve(here, '../../../fuzz/corpus/picture_decode/progressive.jpg');

// Each language signs in a customer of its own, so that each has exactly one order.
const phones = { ru: '79161234567', en: '79161234568' };

// The scripts, as the client's origin serves them to the page: only names of the scripts
// folder, with the language's phone number filled in.
async function serveScripts(context, lang) {
  await context.route('**/app/scripts/*', (route) => {
    const name = new URL(route.request().url()).pathname.split('/').pop();
    if (!/^[a-z_]+\.script$/.test(name)) return route.fulfill({ status: 404, body: '' });
    let text;
    try {
      text = readFileSync(join(scripts, name), 'utf8');
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
    return route.fulfill({ status: 200, contentType: 'text/plain; charset=utf-8',
      body: text.replaceAll('{PHONE}', phones[lang]) });
  });
}

async function hookReady(page) {
  await page.waitForFunction(() => typeof window.rorizarScript === 'object', null,
    { timeout: 30000 });
}

// Plays one script in the page and saves its shots; a failure names the script's line.
function player(page, folder, lang) {
  let step = 0;
  return async (name) => {
    const started = Date.now();
    const result = await page.evaluate((address) => window.rorizarScript.run(address),
      `scripts/${name}.script`);
    for (const { name: shotName, png } of result.shots) {
      const bytes = Buffer.from(png, 'base64');
      // A PNG and not an empty canvas: a picture of a screen is some kilobytes.
      assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${shotName} is no PNG`);
      assert.ok(bytes.length > 5000, `${shotName} holds ${bytes.length} bytes`);
      const path = join(folder, `${lang}-${String(++step).padStart(2, '0')}-${shotName}`);
      writeFileSync(path, bytes);
      console.log(`shot ${path}`);
    }
    console.log(`${lang}: ${name} ${result.outcome} in ${Date.now() - started} ms`);
    assert.equal(result.outcome, 'passed', `${name}: ${result.message}\n${result.report}`);
  };
}

// The customer's orders as the devserver keeps them.
function ordersOf(database, phone) {
  const rows = execFileSync('sqlite3', ['-separator', '|', database,
    `SELECT o.pay_status, o.water_status, o.volume, o.card_binding_id FROM orders o
     JOIN customers c ON c.id = o.customer_id WHERE c.phone = '${phone.replace(/[^0-9]/g, '')}'`],
  { encoding: 'utf8' });
  return rows.split('\n').filter((line) => line !== '');
}

async function journey(page, app, lang, folder, database) {
  const play = player(page, folder, lang);
  const pageShot = async (name) => {
    const path = join(folder, `${lang}-page-${name}.png`);
    await page.screenshot({ path });
    console.log(`shot ${path}`);
  };
  await page.goto(`${app}?lang=${lang}`);
  await hookReady(page);

  // The phone and the code are typed into the page's <input>, with the phone's keyboard hints.
  await play('sign_in_phone');
  const field = page.locator('#client-field');
  assert.equal(await field.getAttribute('inputmode'), 'tel');
  assert.equal(await field.inputValue(), phones[lang]);
  await play('sign_in_code');
  assert.equal(await field.getAttribute('inputmode'), 'numeric');
  assert.equal(await field.getAttribute('autocomplete'), 'one-time-code');
  await play('sign_in_end');

  // The session survives a reload: it is kept sealed in IndexedDB.
  await page.reload();
  await hookReady(page);
  await play('home_after_reload');

  // A card bound on the service's form page, framed over the client.
  await play('card_form');
  const form = page.frameLocator('iframe.client-page');
  await form.locator('#number').fill('4111 1111 1111 1111');
  await form.locator('#expiry').fill('12/39');
  await form.locator('#cvc').fill('123');
  await pageShot('card-form-filled');
  await form.locator('form').evaluate((f) => f.submit());
  await play('card_bound');

  // The map, chosen at once, with its tiles and group markers; two fingers spread zoom it in.
  // The machine list is held back a second, so that the map is chosen while it is on its way,
  // as on a slow network: the customer must stay on the map when it arrives.
  const slowList = async (route) => {
    await new Promise((done) => { setTimeout(done, 1000); });
    await route.continue();
  };
  await page.route('**/api/v1/vodomats', slowList);
  await play('map');
  await page.unroute('**/api/v1/vodomats', slowList);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, spread) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [{ x: 195 - spread, y: 560, id: 1 }, { x: 195 + spread, y: 560, id: 2 }],
  });
  await touch('touchStart', 40);
  for (let spread = 40; spread <= 170; spread += 10) await touch('touchMove', spread);
  await touch('touchEnd', 0);
  await page.waitForTimeout(1500);
  await pageShot('map-pinched');
  // Support can read the recent log lines; what they hold is masked.
  const logged = await page.evaluate(() => window.rorizarLog());
  assert.match(logged, /First frame drawn/);
  assert.doesNotMatch(logged, new RegExp(phones[lang].slice(1)), 'a phone number in the log');

  await play('payment');
  // Every button of the payment screen has a name a screen reader can say.
  const buttons = (await mirror(page)).filter((n) => n.role === 'button');
  assert.ok(buttons.length >= 4, `the payment screen's buttons in the mirror: ${buttons.length}`);
  assert.deepEqual(buttons.filter((n) => !n.name.trim()), [], 'buttons without a name');

  await play('purchase');
  if (database) {
    const orders = ordersOf(database, phones[lang]);
    assert.equal(orders.length, 1, `one order and one charge: ${orders.join('; ')}`);
    const [pay, water, volume, card] = orders[0].split('|');
    assert.equal(volume, '5');
    assert.notEqual(card, '', 'paid with the bound card');
    console.log(`${lang}: the order in the devserver: ${pay} ${water}`);
  }

  await play('history_specials_profile');
  // The profile is read back from the service after a reload.
  await page.reload();
  await hookReady(page);
  const chooser = page.waitForEvent('filechooser', { timeout: 60000 });
  await play('feedback');
  await (await chooser).setFiles(photo);
  await play('feedback_send');
  if (database) {
    const rows = execFileSync('sqlite3', [database, `SELECT length(f.picture) > 0 FROM feedback f
      JOIN customers c ON c.id = f.customer_id WHERE c.phone = '${phones[lang]}'`], { encoding: 'utf8' });
    assert.equal(rows.trim(), '1', 'one feedback with its photo');
  }
}

// The hook takes a script only from the client's own origin, and one at a time.
async function hookRefusesOtherOrigins(page) {
  const refused = await page.evaluate(() => window.rorizarScript
    .run('http://127.0.0.2:9/scripts/map.script').then(() => 'ran', (e) => e.message));
  assert.match(refused, /own origin/);
}

export async function run({ browser, context, page, app, shots, database }) {
  const started = Date.now();
  await serveScripts(context, 'ru');
  await journey(page, app, 'ru', shots, database);
  await hookRefusesOtherOrigins(page);
  // English in a browser profile of its own: nothing of the Russian session is shared.
  const english = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
    locale: 'en-GB',
  });
  try {
    await serveScripts(english, 'en');
    await journey(await english.newPage(), app, 'en', shots, database);
  } finally {
    await english.close();
  }
  console.log(`the journey took ${Date.now() - started} ms in both languages`);
}
