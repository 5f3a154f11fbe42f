// The web client driven as a screen reader user would: through the accessibility mirror, with
// the phone's own <input> for typing. Shared by the journeys that run on the customer's build,
// which has no script hook.
import assert from 'node:assert/strict';

export const texts = {
  ru: { getSms: 'Получить СМС', code: 'Код', accept: 'Я принимаю условия пользовательского соглашения',
    next: 'Продолжить', home: 'Главная', phone: 'Номер телефона', profile: 'Профиль',
    addCard: '+ Добавить карту', close: 'Закрыть', phoneNumber: '79161234567' },
  en: { getSms: 'Get SMS', code: 'Code', accept: 'I accept the terms of the user agreement',
    next: 'Continue', home: 'Home', phone: 'Phone number', profile: 'Profile',
    addCard: '+ Add a card', close: 'Close', phoneNumber: '79161234568' },
};

export async function started(page) {
  await page.waitForFunction(() => document.querySelector('#client-a11y > *') !== null,
    null, { timeout: 30000 });
}

// The names the mirror holds now, by role.
export async function mirror(page) {
  return page.$$eval('#client-a11y > *', (all) => all.map((e) => ({
    role: e.getAttribute('role') || (e.tagName === 'BUTTON' ? 'button' : 'text'),
    name: e.getAttribute('aria-label') || e.textContent,
  })));
}

export async function press(page, role, name) {
  const control = page.getByRole(role, { name, exact: true });
  await control.waitFor({ state: 'attached', timeout: 15000 });
  await control.dispatchEvent('click');
}

export async function signIn(page, app, lang, shot) {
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
  await page.keyboard.type(t.phoneNumber);
  await page.waitForFunction((n) => document.querySelector('#client-field').value === n, t.phoneNumber);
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
