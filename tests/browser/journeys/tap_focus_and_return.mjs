// Two things a phone's browser asks of the page, in Chromium at phone size:
// - a tap on a text field focuses the field's <input> within the tap's own event (a phone raises
//   its keyboard only for a focus given inside the gesture, never for one from a later animation
//   frame), whether the tap lands on the canvas or a screen reader activates the mirror's element;
// - the page coming back to the front (hidden, then visible) is reported to the client once per
//   return, as the desktop window's return is;
// - the mirror's elements follow the canvas when the window changes size (a phone turned), so a
//   screen reader still shows a field where it is drawn.
import assert from 'node:assert/strict';
import { started, texts } from './by_mirror.mjs';

// What had the focus when the page's listeners, registered after the client's, saw the events.
async function watchFocus(page) {
  await page.evaluate(() => {
    window.focusSeen = [];
    const note = (event) => window.focusSeen.push(
      `${event.type}:${document.activeElement ? document.activeElement.id : ''}`);
    const canvas = document.getElementById('client');
    canvas.addEventListener('pointerup', note);
    canvas.addEventListener('touchend', note);
    // The mirror's own listener runs on its element, before the event bubbles up to here.
    document.getElementById('client-a11y').addEventListener('click', note);
  });
}

async function seen(page) {
  return page.evaluate(() => window.focusSeen.splice(0));
}

// The browser says the page was hidden or shown, as when the customer leaves for another app.
async function setVisibility(page, state) {
  await page.evaluate((s) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => s });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => s === 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

// Where the phone field's mirror element lies, as fractions of the canvas.
async function fieldOnCanvas(page, name) {
  return page.evaluate((n) => {
    const canvas = document.getElementById('client').getBoundingClientRect();
    const field = [...document.querySelectorAll('#client-a11y > *')]
      .find((e) => e.getAttribute('aria-label') === n).getBoundingClientRect();
    return { x: (field.left - canvas.left) / canvas.width, y: (field.top - canvas.top) / canvas.height,
      w: field.width / canvas.width, h: field.height / canvas.height, canvasWidth: canvas.width };
  }, name);
}

async function returnsLogged(page) {
  // Frames run between the events and the look at the log.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const log = await page.evaluate(() => window.rorizarLog());
  return log.split('\n').filter((line) => line.includes('The page is shown again')).length;
}

export async function run({ page, app, shot }) {
  const t = texts.ru;
  await page.goto(`${app}?lang=ru`);
  await started(page);
  await watchFocus(page);

  // A tap on the canvas over the phone field.
  const phone = page.getByRole('textbox', { name: t.phone, exact: true });
  await phone.waitFor({ state: 'attached' });
  const box = await phone.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  const afterTap = await seen(page);
  assert.ok(afterTap.includes('pointerup:client-field'),
    `the field's <input> was not focused within the tap's pointerup: ${afterTap.join(', ')}`);
  assert.ok(afterTap.includes('touchend:client-field'), afterTap.join(', '));
  assert.equal(await page.locator('#client-field').getAttribute('inputmode'), 'tel');
  await shot('tapped-phone-field');

  // A tap elsewhere puts the keyboard away, in the same event too.
  await page.touchscreen.tap(195, 60);
  const away = await seen(page);
  assert.ok(away.includes('pointerup:'),
    `the <input> kept the focus after a tap beside the field: ${away.join(', ')}`);

  // The same field activated through the screen reader's mirror.
  await page.getByRole('textbox', { name: t.phone, exact: true }).dispatchEvent('click');
  const afterMirror = await seen(page);
  assert.ok(afterMirror.includes('click:client-field'),
    `the mirror's activation did not focus the <input> within its click: ${afterMirror.join(', ')}`);

  // Coming back to the front: once per return, however the browser says it.
  assert.equal(await returnsLogged(page), 0);
  await setVisibility(page, 'visible');
  assert.equal(await returnsLogged(page), 0, 'a page that was never hidden did not return');
  await setVisibility(page, 'hidden');
  assert.equal(await returnsLogged(page), 0, 'hiding is not a return');
  await setVisibility(page, 'visible');
  await setVisibility(page, 'visible');
  assert.equal(await returnsLogged(page), 1, 'one return was not reported once');
  await setVisibility(page, 'hidden');
  await setVisibility(page, 'visible');
  assert.equal(await returnsLogged(page), 2);

  // The window turned: the canvas shrinks to the new height, and the mirror goes with it.
  const upright = await fieldOnCanvas(page, t.phone);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction((w) => document.getElementById('client').getBoundingClientRect().width < w,
    upright.canvasWidth);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const turned = await fieldOnCanvas(page, t.phone);
  for (const side of ['x', 'y', 'w', 'h']) {
    assert.ok(Math.abs(turned[side] - upright[side]) < 0.01,
      `the mirror's field stayed where the canvas was (${side}: ${upright[side]} upright, ${turned[side]} turned)`);
  }
  await shot('turned');
}
