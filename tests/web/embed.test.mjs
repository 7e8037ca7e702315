// The embed view in a frame of another site (another loopback origin): a still with Play
// that asks for nothing more until pressed, then the screen alone filling the frame with
// no scrollbars, sharp in the README's frame, and its overlay's replay, full screen and
// link to the full page. The site's server allows the framing by its frame-ancestors
// header.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { FRAME_ANCESTORS, SITE, launch, openPage, readPng, serve, siteFile, tempDir } from './support.mjs';

let site;
let host;
let chromium;
let hostPage = '';
let posterDir;

before(async () => {
  chromium = await launch();
  // The poster, a PNG the browser itself encodes: one-pixel stripes, which any smoothing
  // would blur.
  posterDir = tempDir('intro-embed-poster-');
  const maker = await chromium.browser.newPage();
  const png = await maker.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 720;
    canvas.height = 400;
    const context = canvas.getContext('2d');
    context.fillStyle = '#0000aa';
    context.fillRect(0, 0, 720, 400);
    context.fillStyle = '#ffff55';
    for (let x = 0; x < 720; x += 2) context.fillRect(x, 100, 1, 200);
    return canvas.toDataURL('image/png').split(',')[1];
  });
  await maker.close();
  fs.writeFileSync(path.join(posterDir, 'still.png'), Buffer.from(png, 'base64'));
  site = await serve(SITE, { '/posters/still.png': path.join(posterDir, 'still.png') });
  // The archive's page: nothing but the frame, as the README's snippet writes it.
  host = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(hostPage);
  });
  await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));
});

after(async () => {
  await chromium?.close();
  await site?.close();
  await new Promise((resolve) => host?.close(resolve));
  if (posterDir) fs.rmSync(posterDir, { recursive: true, force: true });
});

const iframe = (query, width, height) => `<iframe src="${site.url}?embed=1${query}" ` +
  `width="${width}" height="${height}" style="border:0" allow="fullscreen; clipboard-write" ` +
  'title="The magazine\'s title screen"></iframe>';

const waitForState = (frame, state) =>
  frame.waitForFunction((s) => document.body.dataset.state === s, { timeout: 20000 }, state);

// The embed in a frame, played with its Play button, at `state`.
async function framed(page, width, height, query = '', state = 'done', viewport = {}) {
  hostPage = `<!DOCTYPE html><body style="margin:0">${iframe(query, width, height)}</body>`;
  await page.setViewport({ width: 1000, height: 700, ...viewport });
  await page.goto(`http://127.0.0.1:${host.address().port}/`);
  const frame = await (await page.waitForSelector('iframe')).contentFrame();
  await waitForState(frame, 'still');
  await frame.click('#embed-play');
  await waitForState(frame, state);
  return frame;
}

// The files of the module and the article asked for since `from`, by the names the build
// gave them (the site serves them under names with their content's hash).
const logical = () => new Map(['intro.wasm', 'font.psf'].map((name) => [`/${siteFile(name)}`, `/${name}`]));
const moduleRequests = (from) => {
  const names = logical();
  return site.requests.slice(from).map((p) => names.get(p) ?? p).filter((p) => /intro\.wasm|font\.psf|R2\.ASC/.test(p));
};

// A frame smaller than the picture gets it scaled down to fill one side; a larger one
// gets the largest whole multiple that fits, centred.
for (const [width, height, expected] of [
  [720, 400, [0, 0, 720, 400]],
  [640, 400, [0, 22.2, 640, 355.6]],
  [320, 200, [0, 11.1, 320, 177.8]],
  [800, 450, [40, 25, 720, 400]],
  [1500, 820, [30, 10, 1440, 800]],
]) {
  test(`a ${width}x${height} frame shows the screen alone, filling it, without scrollbars`, async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      const frame = await framed(page, width, height);
      const shown = await frame.evaluate(() => {
        const root = document.documentElement;
        const box = document.getElementById('screen').getBoundingClientRect();
        const visible = (id) => document.getElementById(id).checkVisibility();
        return {
          scroll: [root.scrollWidth, root.scrollHeight, root.clientWidth, root.clientHeight],
          box: [box.left, box.top, box.width, box.height],
          controls: visible('controls'),
          overlay: visible('overlay'),
          violations: window.cspViolations || [],
        };
      });
      const [scrollWidth, scrollHeight, clientWidth, clientHeight] = shown.scroll;
      assert.deepEqual([clientWidth, clientHeight], [width, height]);
      assert.ok(scrollWidth <= clientWidth && scrollHeight <= clientHeight, `scrolls: ${shown.scroll}`);
      shown.box.forEach((value, i) => assert.ok(Math.abs(value - expected[i]) <= 1,
        `the screen is at ${shown.box}, not ${expected}`));
      assert.equal(shown.controls, false);
      assert.equal(shown.overlay, true);
      assert.deepEqual(shown.violations, []);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}

test("the overlay replays, goes full screen and links the full page", async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    const frame = await framed(page, 640, 400, '&display=cga');
    const runs = await frame.evaluate(() => window.introTimeline.runs.length);
    await frame.hover('#screen');
    await frame.click('#embed-replay');
    await frame.waitForFunction((n) => window.introTimeline.runs.length > n, {}, runs);

    const link = await frame.$eval('#full-page', (a) => ({ href: a.href, target: a.target, rel: a.rel }));
    assert.equal(link.href, `${site.url}?display=cga`);
    assert.equal(link.target, '_blank');
    assert.equal(link.rel, 'noopener');

    await frame.click('#fullscreen');
    await frame.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    // Full screen is the whole 1000x700 window here: the screen grows to 720x400.
    await frame.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 720);
    await frame.click('#fullscreen');
    await frame.waitForFunction(() => document.fullscreenElement === null);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a refusal in the frame is said over the screen', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    const frame = await framed(page, 320, 200, '&display=vga2', 'error');
    const status = await frame.$eval('#status', (e) => {
      const box = e.getBoundingClientRect();
      return { text: e.textContent, visible: e.checkVisibility(), inside: box.bottom <= innerHeight && box.top >= 0 };
    });
    assert.match(status.text, /^Unknown display kind "vga2"/);
    assert.equal(status.visible, true);
    assert.equal(status.inside, true);
  } finally {
    await page.close();
  }
});

test('the site says who may frame it', async () => {
  const response = await fetch(`${site.url}?embed=1`);
  assert.equal(response.headers.get('content-security-policy'), FRAME_ANCESTORS);
});

test('a page of 30 embeds asks for their stills alone; Play loads one, sharp', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    const from = site.requests.length;
    hostPage = '<!DOCTYPE html><body style="margin:0">' +
      Array.from({ length: 30 }, () => iframe('&poster=/posters/still.png', 720, 400)).join('\n') + '</body>';
    await page.setViewport({ width: 1500, height: 900 });
    await page.goto(`http://127.0.0.1:${host.address().port}/`);
    const frames = await Promise.all((await page.$$('iframe')).map((handle) => handle.contentFrame()));
    for (const frame of frames) {
      await waitForState(frame, 'still');
      await frame.waitForFunction(() => document.getElementById('poster').complete);
    }
    const first = frames[0];
    assert.deepEqual(await first.evaluate(() => {
      const still = document.getElementById('poster');
      const box = still.getBoundingClientRect();
      return [still.naturalWidth, box.width, box.height, document.getElementById('screen').checkVisibility(),
        document.getElementById('embed-play').checkVisibility(), document.getElementById('overlay').hidden];
    }), [720, 720, 400, false, true, true]);
    assert.deepEqual(moduleRequests(from), []);

    // The third frame, the first of the second row, in sight.
    await frames[2].click('#embed-play');
    await waitForState(frames[2], 'done');
    assert.deepEqual(moduleRequests(from).sort(), ['/font.psf', '/intro.wasm', '/sample/R2.ASC']);
    assert.equal(await frames[2].$eval('#poster', (e) => e.checkVisibility()), false);
    assert.equal(await frames[3].evaluate(() => document.body.dataset.state), 'still');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// The README's frame at each density: the canvas covers a whole multiple of 720x400
// device pixels, the largest that fits, and so does the still, drawn as sharp as it.
for (const [ratio, scale] of [[1, 1], [1.25, 1], [2, 2]]) {
  test(`in a 720x400 frame at ${ratio}x each pixel of the screen is ${scale}x${scale} device pixels`, async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      const device = (id) => (frame) => frame.$eval(id, (e, r) => {
        const box = e.getBoundingClientRect();
        return [box.width * r, box.height * r, /pixelated|crisp-edges/.test(getComputedStyle(e).imageRendering)];
      }, ratio);
      hostPage = `<!DOCTYPE html><body style="margin:0">${iframe('&poster=/posters/still.png', 720, 400)}</body>`;
      await page.setViewport({ width: 1000, height: 700, deviceScaleFactor: ratio });
      await page.goto(`http://127.0.0.1:${host.address().port}/`);
      const frame = await (await page.waitForSelector('iframe')).contentFrame();
      await waitForState(frame, 'still');
      await frame.waitForFunction(() => document.getElementById('poster').complete);
      assert.deepEqual(await device('#poster')(frame), [720 * scale, 400 * scale, true]);
      // The still's stripes, one pixel each, are whole device pixels: two colours only.
      const box = await frame.$eval('#poster', (e) => {
        const r = e.getBoundingClientRect();
        // A row of the stripes above the Play button.
        return { x: r.left, y: r.top + r.height * 0.3, width: r.width, height: 1 / devicePixelRatio };
      });
      const shot = readPng(Buffer.from(await page.screenshot({ clip: box })));
      const colours = new Set();
      for (let i = 0; i < shot.rgb.length; i += 3) colours.add(shot.rgb.readUIntBE(i, 3));
      assert.deepEqual([...colours].sort((a, b) => a - b), [0x0000aa, 0xffff55]);
      await frame.click('#embed-play');
      await waitForState(frame, 'done');
      assert.deepEqual(await device('#screen')(frame), [720 * scale, 400 * scale, true]);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}

test('on touch a tap shows the overlay and presses nothing; the next tap replays', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    const frame = await framed(page, 720, 400, '', 'done', { hasTouch: true });
    const runs = await frame.evaluate(() => window.introTimeline.runs.length);
    // Play was clicked with the mouse, which hovers the screen and shows the overlay.
    await page.mouse.move(990, 690);
    await frame.waitForFunction(() => getComputedStyle(document.getElementById('overlay')).opacity === '0');
    const button = await frame.$eval('#embed-replay', (e) => {
      const box = e.getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    });
    await page.touchscreen.tap(...button);
    await frame.waitForFunction(() => getComputedStyle(document.getElementById('overlay')).opacity === '1');
    assert.equal(await frame.evaluate(() => window.introTimeline.runs.length), runs);
    await page.touchscreen.tap(...button);
    await frame.waitForFunction((n) => window.introTimeline.runs.length > n, {}, runs);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a poster from elsewhere is refused in words, over a plain box with Play', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    hostPage = `<!DOCTYPE html><body style="margin:0">${iframe(
      `&poster=${encodeURIComponent('http://example.invalid/still.png')}`, 720, 400)}</body>`;
    await page.goto(`http://127.0.0.1:${host.address().port}/`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await waitForState(frame, 'still');
    assert.deepEqual(await frame.evaluate(() => [document.getElementById('status').textContent,
      document.getElementById('poster').checkVisibility(), document.getElementById('screen').checkVisibility(),
      document.getElementById('embed-play').checkVisibility()]),
    ['The poster must be a file on this site; "http://example.invalid/still.png" is not.', false, true, true]);
  } finally {
    await page.close();
  }
});

test("a file dropped on a still's plain box plays it, the module loaded once", async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    const from = site.requests.length;
    hostPage = `<!DOCTYPE html><body style="margin:0">${iframe('', 720, 400)}</body>`;
    await page.goto(`http://127.0.0.1:${host.address().port}/`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await waitForState(frame, 'still');
    await frame.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new TextEncoder().encode('Gesleept artikel\r\n')], 'dropped.asc'));
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await waitForState(frame, 'done');
    assert.match(await frame.$eval('#screen-text', (e) => e.textContent), /Gesleept artikel/);
    assert.deepEqual(moduleRequests(from).filter((p) => p === '/intro.wasm'), ['/intro.wasm']);
    assert.equal(await frame.$eval('#embed-play', (e) => e.checkVisibility()), false);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
