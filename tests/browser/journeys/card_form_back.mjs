// The browser's Back over the framed card form, as a customer on a phone presses it. The form's
// own submissions are steps of the browser's history: Back once walked back through them inside
// the frame (to a form whose one-time address was spent, a broken page) instead of closing it,
// and after the page was closed the same steps made the next Backs do nothing at all.
import assert from 'node:assert/strict';
import { texts, signIn, press } from './by_mirror.mjs';

const t = texts.ru;

// Whether the mirror shows, outside any covered part, an element with exactly this text.
async function shows(page, text) {
  return page.$$eval('#client-a11y > *', (all, wanted) => all.some((e) => !e.inert
    && (e.getAttribute('aria-label') || e.textContent) === wanted), text);
}

async function until(page, what, check, timeout = 15000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await check()) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`${what} within ${timeout} ms`);
}

async function openForm(page) {
  await press(page, 'button', t.addCard);
  const form = page.frameLocator('iframe.client-page');
  await form.locator('#number').waitFor({ timeout: 15000 });
  return form;
}

// A card typed as the form's customer does it, submitted by its own button.
async function submit(form, expiry) {
  await form.locator('#number').fill('4111 1111 1111 1111');
  await form.locator('#expiry').fill(expiry);
  await form.locator('#cvc').fill('123');
  await form.locator('button[type=submit], input[type=submit]').first().click();
}

const frameShown = (page) => page.evaluate(() => {
  const frame = document.querySelector('iframe.client-page');
  return frame !== null && frame.style.display !== 'none';
});

export async function run({ page, app, shot }) {
  await signIn(page, app, 'ru', shot);
  await press(page, 'checkbox', t.accept);
  await press(page, 'button', t.next);
  await until(page, 'the home screen', () => shows(page, 'Ваши бонусы'));
  await press(page, 'button', t.profile);
  await until(page, 'the profile', () => shows(page, 'Мои карты'));

  // A wrong expiry, then the card: two submissions of the form's own.
  let form = await openForm(page);
  await submit(form, '1239');
  await form.getByText('Проверьте срок действия карты', { exact: false }).waitFor({ timeout: 15000 });
  await submit(form, '12/39');
  await form.getByText('Карта привязана', { exact: true }).waitFor({ timeout: 15000 });
  await shot('card-bound');

  // Back closes the page, as the client's back key does, and shows the bound card.
  await page.evaluate(() => history.back());
  await until(page, 'the page closed by Back', async () => !(await frameShown(page))
    && (await shows(page, '•••• 1111')));
  await shot('back-closed-the-page');
  // The next Back is the client's at once: the profile goes back to the home screen.
  await page.evaluate(() => history.back());
  await until(page, 'the home screen after the second Back', () => shows(page, 'Ваши бонусы'),
    5000);

  // The page closed by its own button after a submission leaves no dead Back behind either.
  await press(page, 'button', t.profile);
  await until(page, 'the profile again', () => shows(page, 'Мои карты'));
  form = await openForm(page);
  await submit(form, '1239');
  await form.getByText('Проверьте срок действия карты', { exact: false }).waitFor({ timeout: 15000 });
  await press(page, 'button', t.close);
  await until(page, 'the page closed by its button', async () => !(await frameShown(page)));
  await page.evaluate(() => history.back());
  await until(page, 'the home screen after one Back', () => shows(page, 'Ваши бонусы'), 5000);
  await shot('one-back-after-closing');
  // The client is still the page shown: Back never left it.
  assert.match(page.url(), /\/app\/\?lang=ru$/);
}
