// The customer's build loading at phone size: every file the page and the browser ask for is
// there. The tab's icon, which the browser asks for by itself, was missing: a red line in the
// console of every start that hides real failures.
import assert from 'node:assert/strict';
import { started } from './by_mirror.mjs';

export async function run({ page, app, shot }) {
  const failed = [];
  page.on('response', (response) => {
    if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`);
  });
  page.on('requestfailed', (request) => failed.push(`failed ${request.url()}`));
  // The icon's request reaches the page only as a console line.
  page.on('console', (message) => {
    if (/Failed to load resource/.test(message.text())) {
      failed.push(`${message.text()} ${message.location().url}`);
    }
  });
  for (const lang of ['ru', 'en']) {
    await page.goto(`${app}?lang=${lang}`);
    await started(page);
    await page.waitForLoadState('networkidle');
    await page.waitForTimeout(1000);
    await shot(`${lang}-loaded`);
  }
  assert.deepEqual(failed, []);
}
