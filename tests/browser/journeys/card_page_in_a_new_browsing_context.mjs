// A card form of another origin, which refuses to be framed, opens in a browsing context of its
// own that cannot reach back into the client; the customer comes back by the service's return
// address on the client's origin, and the client hears that as the page starting and finishing
// its load. A message on the return channel that names any other address is not taken.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { texts, signIn, press } from './by_mirror.mjs';

// The provider's form on a second loopback origin; its submit sends the customer to `back`.
function startProvider(back) {
  const server = createServer((request, response) => {
    if (request.url === '/form' && request.method === 'GET') {
      response.writeHead(200, {
        'Content-Type': 'text/html; charset=utf-8',
        'X-Frame-Options': 'DENY',
        'Content-Security-Policy': "frame-ancestors 'none'",
      });
      response.end('<!doctype html><meta charset="utf-8"><title>Провайдер</title>'
        + '<form method="post" action="/done"><button id="bind" type="submit">Привязать</button></form>');
      return;
    }
    if (request.url === '/done' && request.method === 'POST') {
      response.writeHead(303, { Location: back });
      response.end();
      return;
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolveListen) => {
    server.listen(0, '127.0.0.1', () => resolveListen(server));
  });
}

const log = (page) => page.evaluate(() => window.rorizarLog());

export async function run({ page, context, app, shot }) {
  const t = texts.ru;
  const back = new URL('return.html?binding=done', app).href;
  // The log keeps no query: it may carry the provider's keys.
  const backLogged = `${new URL('return.html', app).href}?…`;
  const provider = await startProvider(back);
  const providerBase = `http://127.0.0.1:${provider.address().port}`;
  try {
    await signIn(page, app, 'ru', shot);
    await press(page, 'checkbox', t.accept);
    await press(page, 'button', t.next);
    await page.getByText(t.home, { exact: true }).first().waitFor({ state: 'attached', timeout: 15000 });
    // The customer's build has no way in for a script: neither the page's hook nor the module's.
    assert.deepEqual(await page.evaluate(() => [typeof window.rorizarScript,
      typeof Module._rorizar_script_start]), ['undefined', 'undefined']);

    // The service names the provider's form instead of its own.
    await page.route('**/api/v1/user/cards/bind', async (route) => {
      const response = await route.fetch();
      const reply = await response.json();
      await route.fulfill({ response, json: { ...reply, formUrl: `${providerBase}/form` } });
    });
    await press(page, 'button', t.profile);
    const opened = context.waitForEvent('page', { timeout: 30000 });
    await press(page, 'button', t.addCard);
    const popup = await opened;
    await popup.waitForLoadState();
    assert.equal(new URL(popup.url()).origin, providerBase, 'the form opens in its own context');
    assert.equal(await popup.evaluate(() => window.opener), null, 'the form can reach the client');
    const frameSource = await page.locator('iframe.client-page').getAttribute('src');
    assert.ok(!frameSource || !frameSource.startsWith(providerBase), `framed: ${frameSource}`);
    await popup.screenshot({ path: (await shot('ru-profile-while-the-form-is-open')).replace(/\.png$/, '-form.png') });

    // Only the return address, on the client's own origin, counts as coming back.
    const forged = [
      { returned: `${providerBase}/app/return.html` },
      { returned: new URL('index.html', app).href },
      { returned: 'javascript:alert(1)' },
      { returned: 42 },
      'return.html',
      { returned: `${back}#${'x'.repeat(5000)}` },
    ];
    await page.evaluate((messages) => {
      const channel = new BroadcastChannel('rorizar-page-return');
      for (const message of messages) channel.postMessage(message);
      channel.close();
    }, forged);
    await page.waitForTimeout(1000);
    const before = await log(page);
    assert.match(before, new RegExp(`CallOnStarted\\[${providerBase}/form\\]`));
    assert.doesNotMatch(before, /CallOnLoaded\[/, 'a forged return was taken');

    const closed = popup.waitForEvent('close', { timeout: 30000 });
    await popup.locator('#bind').click();
    await closed;
    await page.waitForFunction((line) => window.rorizarLog().includes(line),
      `CallOnLoaded[${backLogged}]`, { timeout: 15000 }).catch(async (error) => {
      throw new Error(`${error.message}\nthe client's log:\n${await log(page)}`);
    });
    const after = await log(page);
    assert.ok(after.includes(`CallOnStarted[${backLogged}]`), after);
    assert.equal(after.split('CallOnLoaded[').length - 1, 1, 'one load heard for one return');
    await shot('ru-back-from-the-form');
    await press(page, 'button', t.close);
    await page.locator('iframe.client-page').waitFor({ state: 'hidden', timeout: 10000 });
    await shot('ru-profile-after-the-form');
  } finally {
    provider.close();
  }
}
