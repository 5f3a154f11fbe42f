// The harness itself, on the fixture page: the page and its files come from the devserver's
// /app/ with the types and policy a web build needs, at phone size, by touch.
import assert from 'node:assert/strict';

export async function run({ page, app, shot, problems }) {
  const wasm = page.waitForResponse((response) => response.url().endsWith('.wasm'));
  await page.goto(app);
  assert.equal((await wasm).headers()['content-type'], 'application/wasm');

  await page.waitForFunction(() => document.getElementById('wasm').textContent !== '…');
  assert.equal(await page.textContent('#wasm'), '5', 'the module compiled from its stream');
  await page.waitForFunction(() => document.getElementById('api').textContent !== '…');
  assert.match(await page.textContent('#api'), /^[1-9]\d* regions$/, 'the API of the same origin');
  assert.equal(await page.textContent('#screen'), '390x844@3');
  assert.equal(await page.evaluate(() => window.inlineRan), undefined, 'an inline script ran');
  assert.ok(problems.some((text) => /Content Security Policy/.test(text)), 'no report of the blocked script');

  await page.tap('#tap');
  await page.tap('#tap');
  assert.equal(await page.textContent('#taps'), '2');
  assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);

  const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
  assert.equal(manifest.start_url, '/app/');
  await shot('fixture-page');

  // The card form is the one frame the policy lets in; another origin is refused.
  const frames = await page.evaluate(async () => {
    const post = (path, body, headers = {}) => fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body),
    });
    await post('/api/v1/register', { phone: '79001234568' });
    const session = await (await post('/api/v1/login', { phone: '79001234568', code: 1234 })).json();
    const form = await (await fetch('/api/v1/user/cards/bind', { method: 'POST', headers: { Token: session.access_token } })).json();
    const load = (src) => new Promise((done) => {
      const frame = document.createElement('iframe');
      frame.src = src;
      frame.onload = () => {
        let reached;
        try { reached = frame.contentDocument !== null && frame.contentDocument.URL === src; } catch { reached = false; }
        done(reached);
      };
      document.body.appendChild(frame);
      setTimeout(() => done(false), 3000);
    });
    return { own: await load(form.formUrl), other: await load('http://127.0.0.2:9/') };
  });
  assert.equal(frames.own, true, 'the card form in a frame');
  assert.equal(frames.other, false, 'a frame of another origin');
  await shot('card-form-framed');

  const unexpected = problems.filter((text) => !/Content Security Policy|frame-src|Refused to frame/i.test(text));
  assert.deepEqual(unexpected, []);
}
