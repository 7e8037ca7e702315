// Sharp at every size: measured from the browser's own screenshot in device pixels,
// every VGA pixel row and column of the canvas covers the same whole number of device
// pixels, the largest that fits the window; the 4:3 view keeps the columns so and
// drops no row.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { SITE, canvasRgb, launch, openPage, readPng, serve, waitForEnd } from './support.mjs';

let server;
let chromium;

before(async () => {
  server = await serve(SITE);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
});

// The canvas in device pixels, from a screenshot of the page.
async function shotOfScreen(page, ratio) {
  const box = await page.$eval('#screen', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  // Layout keeps lengths in 64ths of a CSS pixel, so at 1.5x a device pixel's edge is
  // within that of the box's; the screenshot below tells whether it is drawn so.
  for (const key of Object.keys(box)) {
    const device = box[key] * ratio;
    assert.ok(Math.abs(device - Math.round(device)) < ratio / 64, `${box[key]} is not on a device pixel`);
    box[key] = Math.round(device) / ratio;
  }
  // Blinking stops in its shown phase for a visitor who asks for less motion, so the
  // screenshot and the canvas show the same phase.
  return readPng(Buffer.from(await page.screenshot({ clip: box, captureBeyondViewport: false })));
}

for (const [width, height, ratio, scale] of [
  [1280, 800, 1, 1], [1366, 768, 1, 1], [375, 667, 2, 1], [1600, 1000, 1, 2], [1280, 800, 1.5, 2],
  // The page's text keeps to a column of 1440 CSS pixels; the screen does not.
  [1920, 1200, 2, 5],
  // A 1920x1080 window at 1.25 has room for 3 (2160x1200 device pixels); a 1920x1080
  // screen at 1.25 (a 1536x864 window) for 2.
  [1920, 1080, 1.25, 3], [1536, 864, 1.25, 2],
]) {
  test(`${width}x${height} at ${ratio}x: each VGA pixel is ${scale}x${scale} device pixels`, async () => {
    const { page } = await openPage(chromium.browser);
    try {
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await page.goto(server.url);
      assert.equal((await waitForEnd(page)).state, 'done');
      const source = await canvasRgb(page);
      const shot = await shotOfScreen(page, ratio);
      assert.deepEqual([shot.width, shot.height], [720 * scale, 400 * scale]);
      let wrong = 0;
      let first = '';
      for (let y = 0; y < shot.height; y += 1) {
        for (let x = 0; x < shot.width; x += 1) {
          const s = (Math.floor(y / scale) * 720 + Math.floor(x / scale)) * 3;
          const d = (y * shot.width + x) * 3;
          if (shot.rgb[d] !== source[s] || shot.rgb[d + 1] !== source[s + 1] || shot.rgb[d + 2] !== source[s + 2]) {
            wrong += 1;
            if (!first) first = `(${x}, ${y})`;
          }
        }
      }
      assert.equal(wrong, 0, `${wrong} device pixels differ from their VGA pixel, the first at ${first}`);
    } finally {
      await page.close();
    }
  });
}

test('as on a 4:3 monitor: 400 lines at 540 lines of height, columns sharp, no row dropped', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.setViewport({ width: 1600, height: 1200, deviceScaleFactor: 1 });
    await page.goto(`${server.url}?aspect=4:3`);
    assert.equal((await waitForEnd(page)).state, 'done');
    assert.equal(await page.$eval('#aspect', (e) => e.checked), true);
    const shot = await shotOfScreen(page, 1);
    const scale = 2;
    assert.deepEqual([shot.width, shot.height], [720 * scale, 540 * scale]);
    // Columns: each group of `scale` device columns is one colour in every device row.
    let smeared = 0;
    for (let y = 0; y < shot.height; y += 1) {
      for (let x = 0; x < shot.width; x += 1) {
        const d = (y * shot.width + x) * 3;
        const g = (y * shot.width + x - (x % scale)) * 3;
        if (shot.rgb[d] !== shot.rgb[g] || shot.rgb[d + 1] !== shot.rgb[g + 1] || shot.rgb[d + 2] !== shot.rgb[g + 2]) smeared += 1;
      }
    }
    assert.equal(smeared, 0);
    // Rows: a one-pixel line of every VGA row shows up. The box characters of the
    // sample's window frame have their lines in single rows: each source row that differs
    // from the rows beside it leaves a device row of its own between theirs.
    // The canvas holds the picture scaled by whole numbers, each VGA row `repeat` rows.
    const backing = await canvasRgb(page);
    const [backingWidth, backingHeight] = await page.$eval('#screen', (e) => [e.width, e.height]);
    assert.equal(backingWidth, 720 * scale);
    const repeat = backingHeight / 400;
    assert.ok(Number.isInteger(repeat) && repeat * 400 >= 540 * scale, `${backingHeight} rows`);
    const source = Buffer.alloc(720 * 400 * 3);
    for (let y = 0; y < 400; y += 1) {
      for (let x = 0; x < 720; x += 1) {
        backing.copy(source, (y * 720 + x) * 3, (y * repeat * backingWidth + x * scale) * 3,
          (y * repeat * backingWidth + x * scale) * 3 + 3);
      }
    }
    const rowOf = (rgb, width, y) => rgb.subarray(y * width * 3, (y + 1) * width * 3);
    let lost = 0;
    for (let y = 1; y < 399; y += 1) {
      const row = rowOf(source, 720, y);
      if (row.equals(rowOf(source, 720, y - 1)) || row.equals(rowOf(source, 720, y + 1))) continue;
      // Somewhere around y * 1.35 * scale a device row is closer to this row than to
      // either neighbour.
      const centre = Math.round((y + 0.5) * 1.35 * scale);
      let seen = false;
      for (let Y = centre - 2; Y <= centre + 2 && !seen; Y += 1) {
        const device = rowOf(shot.rgb, shot.width, Y);
        const distance = (other) => {
          let sum = 0;
          for (let x = 0; x < 720; x += 1) {
            for (let c = 0; c < 3; c += 1) sum += Math.abs(device[x * scale * 3 + c] - other[x * 3 + c]);
          }
          return sum;
        };
        const here = distance(row);
        seen = here < distance(rowOf(source, 720, y - 1)) && here < distance(rowOf(source, 720, y + 1));
      }
      if (!seen) lost += 1;
    }
    assert.equal(lost, 0, `${lost} VGA rows have no device row of their own`);
  } finally {
    await page.close();
  }
});
