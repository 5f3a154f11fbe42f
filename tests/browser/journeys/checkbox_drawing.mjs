// A check box drawn by the page: its box fills the square the layout gives it, over the white
// backing the layout puts there. The page once drew a smaller box of its own size, so the backing
// showed beside it as a white square offset from the grey outline.
import assert from 'node:assert/strict';
import { texts, signIn } from './by_mirror.mjs';

// Where the grey outline crosses the box's middle row, in CSS pixels from the box's left.
async function outlineAcross(page, box) {
  return page.evaluate((b) => {
    const canvas = document.getElementById('client');
    const k = canvas.width / canvas.getBoundingClientRect().width;
    const row = Math.round((b.y + b.height / 2) * k);
    const from = Math.round((b.x - 4) * k);
    const width = Math.round((b.width + 8) * k);
    const px = canvas.getContext('2d').getImageData(from, row, width, 1).data;
    const grey = [];
    for (let i = 0; i < width; i++) {
      const [r, g, bl] = [px[i * 4], px[i * 4 + 1], px[i * 4 + 2]];
      // The outline's grey (176, 186, 200), not the white inside nor the page behind.
      if (Math.abs(r - 176) < 30 && Math.abs(g - 186) < 30 && Math.abs(bl - 200) < 30 && bl > r) {
        grey.push((from + i) / k - b.x);
      }
    }
    return grey.length ? { first: grey[0], last: grey[grey.length - 1] } : null;
  }, box);
}

export async function run({ page, app, shot }) {
  await signIn(page, app, 'ru', shot);
  const box = page.getByRole('checkbox', { name: texts.ru.accept, exact: true });
  await box.waitFor({ state: 'attached', timeout: 15000 });
  await page.waitForTimeout(500);
  const rect = await box.boundingBox();
  await shot('ru-agreement-box');
  const outline = await outlineAcross(page, rect);
  assert.ok(outline, 'the box has a grey outline');
  // Both sides of the outline lie at the edges of the square the layout gives the box.
  assert.ok(outline.first < 3, `the outline starts ${outline.first} px in`);
  assert.ok(outline.last > rect.height - 3, `the outline ends at ${outline.last} of ${rect.height}`);
}
