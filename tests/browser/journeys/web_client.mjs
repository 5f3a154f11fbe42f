// The web client itself, at phone size, by touch, in Russian and in English: sign-in with the
// phone and the SMS code typed through the page's own <input> (with the phone's keyboard hints),
// the agreement, home, and a reload that keeps the session. The accessibility mirror is the
// journey's way to find and press controls, so every step also checks that a screen reader can.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';

const texts = {
  ru: { getSms: 'Получить СМС', code: 'Код', accept: 'Я принимаю условия пользовательского соглашения',
    next: 'Продолжить', home: 'Главная', phone: 'Номер телефона', profile: 'Профиль',
    addCard: '+ Добавить карту', close: 'Закрыть' },
  en: { getSms: 'Get SMS', code: 'Code', accept: 'I accept the terms of the user agreement',
    next: 'Continue', home: 'Home', phone: 'Phone number', profile: 'Profile',
    addCard: '+ Add a card', close: 'Close' },
};

async function started(page) {
  await page.waitForFunction(() => document.querySelector('#client-a11y > *') !== null,
    null, { timeout: 30000 });
}

// The names the mirror holds now, by role.
async function mirror(page) {
  return page.$$eval('#client-a11y > *', (all) => all.map((e) => ({
    role: e.getAttribute('role') || (e.tagName === 'BUTTON' ? 'button' : 'text'),
    name: e.getAttribute('aria-label') || e.textContent,
  })));
}

async function press(page, role, name) {
  const control = page.getByRole(role, { name, exact: true });
  await control.waitFor({ state: 'attached', timeout: 15000 });
  await control.dispatchEvent('click');
}

async function signIn(page, app, lang, shot) {
  const t = texts[lang];
  await page.goto(`${app}?lang=${lang}`);
  await started(page);
  await shot(`${lang}-phone-entry`);

  // A tap on the canvas field brings the page's <input> with the phone keyboard.
  const phone = page.getByRole('textbox', { name: t.phone, exact: true });
  await phone.waitFor({ state: 'attached' });
  const box = await phone.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  const field = page.locator('#client-field:focus');
  await field.waitFor({ timeout: 5000 });
  assert.equal(await field.getAttribute('inputmode'), 'tel');
  await page.keyboard.type('79161234567');
  await page.waitForFunction(() => document.querySelector('#client-field').value === '79161234567');
  await shot(`${lang}-phone-typed`);
  await press(page, 'button', t.getSms);

  // The code field: numeric keyboard, offered the SMS code by the phone.
  await press(page, 'textbox', t.code);
  await field.waitFor({ timeout: 5000 });
  assert.equal(await field.getAttribute('inputmode'), 'numeric');
  assert.equal(await field.getAttribute('autocomplete'), 'one-time-code');
  await page.keyboard.type('1234');
  await shot(`${lang}-code-typed`);
}

async function journey(page, app, lang, shot) {
  const t = texts[lang];
  await signIn(page, app, lang, shot);
  await page.getByRole('checkbox', { name: t.accept }).waitFor({ state: 'attached', timeout: 15000 });
  await shot(`${lang}-agreement`);
  await press(page, 'checkbox', t.accept);
  await page.waitForFunction((name) => [...document.querySelectorAll('#client-a11y [role=checkbox]')]
    .some((e) => e.getAttribute('aria-label') === name && e.getAttribute('aria-checked') === 'true'), t.accept);
  await press(page, 'button', t.next);
  await page.getByText(t.home, { exact: true }).first().waitFor({ state: 'attached', timeout: 15000 });
  await shot(`${lang}-home`);

  // The session survives a reload: it is kept sealed in IndexedDB.
  await page.reload();
  await started(page);
  await page.getByText(t.home, { exact: true }).first().waitFor({ state: 'attached', timeout: 15000 });
  const names = await mirror(page);
  assert.ok(!names.some((n) => n.name === t.getSms), 'signed out after a reload');
  await shot(`${lang}-home-after-reload`);

  // A card bound on the service's form page, framed over the client.
  await press(page, 'button', t.profile);
  await press(page, 'button', t.addCard);
  const frameElement = page.locator('iframe.client-page');
  await frameElement.waitFor({ state: 'visible', timeout: 20000 });
  const form = page.frameLocator('iframe.client-page');
  await form.locator('#number').waitFor({ timeout: 30000 });
  await form.locator('#number').fill('4111 1111 1111 1111');
  await form.locator('#expiry').fill('12/39');
  await form.locator('#cvc').fill('123');
  await shot(`${lang}-card-form`);
  await form.locator('form').evaluate((f) => f.submit());
  await form.getByRole('heading', { name: 'Карта привязана' }).waitFor({ timeout: 30000 });
  await shot(`${lang}-card-bound`);
  await press(page, 'button', t.close);
  await frameElement.waitFor({ state: 'hidden', timeout: 10000 });
  await page.getByText('•••• 1111', { exact: true }).first().waitFor({ state: 'attached', timeout: 30000 });
  await shot(`${lang}-profile-with-card`);
}

export async function run({ page, context, app, shot }) {
  await journey(page, app, 'ru', shot);
  const folder = dirname(await shot('ru-done'));
  // English in a browser profile of its own: nothing of the Russian session is shared.
  const english = await context.browser().newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
    locale: 'en-GB',
  });
  try {
    const page2 = await english.newPage();
    let step = 0;
    const shot2 = (name) => page2.screenshot({
      path: join(folder, `en-${String(++step).padStart(2, '0')}-${name}.png`) });
    await journey(page2, app, 'en', shot2);
  } finally {
    await english.close();
  }
}
