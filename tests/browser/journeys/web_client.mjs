// The web client itself, at phone size, by touch, in Russian and in English: sign-in with the
// phone and the SMS code typed through the page's own <input> (with the phone's keyboard hints),
// the agreement, home, and a reload that keeps the session. The accessibility mirror is the
// journey's way to find and press controls, so every step also checks that a screen reader can.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const photo = resolve(dirname(fileURLToPath(import.meta.url)), '../../../fuzz/corpus/picture_decode/progressive.jpg');

export const texts = {
  ru: { getSms: 'Получить СМС', code: 'Код', accept: 'Я принимаю условия пользовательского соглашения',
    next: 'Продолжить', home: 'Главная', phone: 'Номер телефона', profile: 'Профиль',
    addCard: '+ Добавить карту', close: 'Закрыть', addresses: 'Адреса',
    search: 'Адрес или номер водомата', find: 'Найти', pay: 'Оплатить', buy: 'Купить',
    phoneNumber: '79161234567', name: 'Имя', person: 'Анна Петрова', feedback: 'Обратная связь',
    message: 'Ваше сообщение', attach: 'Прикрепить фото', send: 'Отправить',
    sent: 'Спасибо! Ваше сообщение отправлено', logout: 'Выйти' },
  en: { getSms: 'Get SMS', code: 'Code', accept: 'I accept the terms of the user agreement',
    next: 'Continue', home: 'Home', phone: 'Phone number', profile: 'Profile',
    addCard: '+ Add a card', close: 'Close', addresses: 'Addresses',
    search: 'Address or machine number', find: 'Search', pay: 'Pay', buy: 'Buy',
    phoneNumber: '79161234568', name: 'Name', person: 'Anna Petrova', feedback: 'Feedback',
    message: 'Your message', attach: 'Attach a photo', send: 'Send',
    sent: 'Thank you! Your message has been sent', logout: 'Log out' },
};

export async function started(page) {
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

// The customer's orders as the devserver keeps them.
function ordersOf(database, phone) {
  const rows = execFileSync('sqlite3', ['-separator', '|', database,
    `SELECT o.pay_status, o.water_status, o.volume, o.card_binding_id FROM orders o
     JOIN customers c ON c.id = o.customer_id WHERE c.phone = '${phone.replace(/[^0-9]/g, '')}'`],
  { encoding: 'utf8' });
  return rows.split('\n').filter((line) => line !== '');
}

async function journey(page, app, lang, shot, database) {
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

  // The city's machines on the map, with its tiles and group markers, then in the list.
  await press(page, 'button', t.addresses);
  await press(page, 'button', lang === 'en' ? 'Map' : 'Карта');
  await page.waitForTimeout(3000);
  await shot(`${lang}-map`);
  // Two fingers spread apart zoom the map in.
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, spread) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [{ x: 195 - spread, y: 560, id: 1 }, { x: 195 + spread, y: 560, id: 2 }],
  });
  await touch('touchStart', 40);
  for (let spread = 40; spread <= 170; spread += 10) await touch('touchMove', spread);
  await touch('touchEnd', 0);
  await page.waitForTimeout(2000);
  await shot(`${lang}-map-pinched`);
  // Support can read the recent log lines; what they hold is masked.
  const logged = await page.evaluate(() => window.rorizarLog());
  assert.match(logged, /First frame drawn/);
  assert.doesNotMatch(logged, new RegExp(t.phoneNumber.slice(1)), 'a phone number in the log');
  await press(page, 'button', lang === 'en' ? 'List' : 'Список');
  // A machine found by its number in the city's list, and 5 litres paid with the card.
  await press(page, 'textbox', t.search);
  await page.locator('#client-field:focus').waitFor({ timeout: 5000 });
  await page.keyboard.type('5003');
  await press(page, 'button', t.find);
  await page.getByRole('button', { name: t.pay, exact: true }).first()
    .waitFor({ state: 'attached', timeout: 30000 });
  await shot(`${lang}-machine-found`);
  await page.getByRole('button', { name: t.pay, exact: true }).first().dispatchEvent('click');
  await press(page, 'button', lang === 'en' ? '5 l' : '5 л');
  await shot(`${lang}-payment`);
  // Every button of the payment screen has a name a screen reader can say.
  const unnamed = (await mirror(page)).filter((n) => n.role === 'button' && !n.name.trim());
  assert.deepEqual(unnamed, [], 'buttons without a name on the payment screen');
  await press(page, 'button', t.buy);
  await page.getByText(t.home, { exact: true }).first().waitFor({ state: 'attached', timeout: 90000 });
  await page.waitForFunction((name) => [...document.querySelectorAll('#client-a11y > *')]
    .some((e) => e.textContent === name), t.home, { timeout: 90000 });
  await shot(`${lang}-after-purchase`);
  if (database) {
    const orders = ordersOf(database, t.phoneNumber);
    assert.equal(orders.length, 1, `one order and one charge: ${orders.join('; ')}`);
    console.log(`${lang}: the order in the devserver: ${orders[0]}`);
  }
  // Home's history holds the order; the specials hold the service's articles.
  await press(page, 'button', lang === 'en' ? 'Purchase history' : 'История покупок');
  // The service's status words, in the session's language.
  const statuses = lang === 'en' ? /Paid by card|The machine has completed the order/
    : /Оплачен картой|Водомат выполнил заказ/;
  await page.getByText(statuses).first()
    .waitFor({ state: 'attached', timeout: 30000 });
  await shot(`${lang}-history`);
  await press(page, 'button', lang === 'en' ? 'Specials' : 'Акции');
  await page.getByText('Бонусы за каждый литр', { exact: true }).first()
    .waitFor({ state: 'attached', timeout: 30000 });
  await shot(`${lang}-specials`);

  // The profile edited, and read back from the service after a reload.
  await press(page, 'button', t.profile);
  await press(page, 'textbox', t.name);
  await page.locator('#client-field:focus').waitFor({ timeout: 5000 });
  await page.keyboard.type(t.person);
  await page.keyboard.press('Enter');
  await page.waitForTimeout(1500);
  await page.reload();
  await started(page);
  await press(page, 'button', t.profile);
  await page.waitForFunction(({ name, person }) => [...document.querySelectorAll('#client-a11y [role=textbox]')]
    .some((e) => e.getAttribute('aria-valuetext') === person), { name: t.name, person: t.person },
  { timeout: 30000 });
  await shot(`${lang}-profile-read-back`);

  // Feedback with a photo from the phone's gallery.
  await press(page, 'button', t.feedback);
  await press(page, 'textbox', t.message);
  await page.locator('#client-field:focus').waitFor({ timeout: 5000 });
  await page.keyboard.type(lang === 'en' ? 'The machine at 5003 works well' : 'Водомат 5003 работает хорошо');
  const chooser = page.waitForEvent('filechooser');
  await press(page, 'button', t.attach);
  await (await chooser).setFiles(photo);
  await page.waitForTimeout(1000);
  await shot(`${lang}-feedback-with-photo`);
  await press(page, 'button', t.send);
  await page.getByText(t.sent, { exact: true }).first().waitFor({ state: 'attached', timeout: 30000 });
  await shot(`${lang}-feedback-sent`);
  if (database) {
    const rows = execFileSync('sqlite3', [database, `SELECT length(f.picture) > 0 FROM feedback f
      JOIN customers c ON c.id = f.customer_id WHERE c.phone = '${t.phoneNumber}'`], { encoding: 'utf8' });
    assert.equal(rows.trim(), '1', 'one feedback with its photo');
  }

  // Logout takes the customer back to the phone entry.
  await press(page, 'button', t.profile);
  await press(page, 'button', t.logout);
  await page.getByRole('textbox', { name: t.phone, exact: true }).waitFor({ state: 'attached', timeout: 30000 });
  await shot(`${lang}-signed-out`);
}

export async function run({ page, context, app, shot, database }) {
  await journey(page, app, 'ru', shot, database);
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
    await journey(page2, app, 'en', shot2, database);
  } finally {
    await english.close();
  }
}
