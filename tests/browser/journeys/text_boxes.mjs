// The page's text against the desktop's: every text the desktop draws on every screen (written
// by the desktop_text_boxes program, named by RORIZAR_DESKTOP_TEXT_BOXES) is laid out again by
// the page's canvas code with the web fonts (through the test build's hook), and the two must
// break their lines in the same places. One row per screen: its texts, those whose lines differ,
// and the largest differences in size.
//
// Tolerance: the lines must be the same, character for character, and so must a cut. The sizes
// may differ by up to 1.5 device pixels in width (the two engines position glyphs at fractions of
// a pixel and the desktop rounds its extents outward to whole pixels) plus 0.5 % of the width
// (a text cut with an ellipsis is as wide as its box on the desktop, so its width is not
// compared), and by up to 1 device pixel per line in height (the desktop's extents are whole pixels, the
// page's line height is not). At three device pixels to a unit, that is half a layout unit: a
// line that breaks elsewhere moves a whole word, far beyond it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

const kWidthPixels = 1.5;
const kWidthShare = 0.005;
const kHeightPixelsPerLine = 1;

export async function run({ page, app }) {
  const program = process.env.RORIZAR_DESKTOP_TEXT_BOXES;
  assert.ok(program, 'RORIZAR_DESKTOP_TEXT_BOXES names the desktop_text_boxes program');
  const desktop = JSON.parse(execFileSync(program, { encoding: 'utf8', maxBuffer: 64 << 20 }));
  assert.ok(desktop.screens.length > 20, `only ${desktop.screens.length} screens were laid out`);

  await page.goto(`${app}?lang=ru`);
  await page.waitForFunction(() => window.rorizarTextBoxes
    && document.fonts.check('16px "DejaVu Sans"') && document.fonts.check('bold 16px "DejaVu Sans"'),
  null, { timeout: 30000 });
  const scale = await page.evaluate(() => window.devicePixelRatio);
  assert.equal(scale, desktop.scale, 'the page draws at another scale than the desktop laid out');

  const rows = [];
  const faults = [];
  for (const screen of desktop.screens) {
    assert.ok(screen.boxes.length > 0, `${screen.name}: no text was laid out`);
    const laid = await page.evaluate((boxes) => window.rorizarTextBoxes(boxes), screen.boxes);
    let differing = 0;
    let widthOff = 0;
    let heightOff = 0;
    screen.boxes.forEach((d, i) => {
      const b = laid[i];
      const problems = [];
      if (d.cut !== b.cut) problems.push(`cut on the desktop: ${d.cut}, in the page: ${b.cut}`);
      // A cut line holds the rest of the text on the desktop; only the lines before it compare.
      const whole = d.cut ? d.lines.length - 1 : d.lines.length;
      if (d.lines.length !== b.lines.length
          || d.lines.slice(0, whole).some((line, k) => line !== b.lines[k])) {
        problems.push(`lines ${JSON.stringify(d.lines)} on the desktop, ${JSON.stringify(b.lines)} in the page`);
      }
      // The desktop gives a cut text the whole width it was cut at; only its height compares.
      const dw = d.cut ? 0 : Math.abs(d.width - b.width);
      const dh = Math.abs(d.height - b.height);
      widthOff = Math.max(widthOff, dw);
      heightOff = Math.max(heightOff, dh);
      if (dw > kWidthPixels + kWidthShare * d.width) problems.push(`width ${d.width} on the desktop, ${b.width.toFixed(1)} in the page`);
      if (dh > kHeightPixelsPerLine * Math.max(1, d.lines.length)) problems.push(`height ${d.height} on the desktop, ${b.height.toFixed(1)} in the page`);
      if (problems.length > 0) {
        ++differing;
        faults.push(`${screen.name}: '${d.text}' (${d.w.toFixed(0)} x ${d.h.toFixed(0)} px, ${d.size} px): ${problems.join('; ')}`);
      }
    });
    rows.push({ screen: screen.name, texts: screen.boxes.length, differing,
      'width ± px': widthOff.toFixed(1), 'height ± px': heightOff.toFixed(1) });
  }
  console.table(rows);
  for (const fault of faults) console.log(fault);
  assert.equal(faults.length, 0, `${faults.length} texts are laid out differently in the page`);
}
