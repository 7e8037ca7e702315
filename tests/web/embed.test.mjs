// The embed view in a frame of another site (another loopback origin): the screen alone
// filling the frame with no scrollbars, and its overlay's replay, full screen and link to
// the full page. The site's server allows the framing by its frame-ancestors header.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { FRAME_ANCESTORS, SITE, launch, openPage, serve } from './support.mjs';

let site;
let host;
let chromium;
let hostPage = '';

before(async () => {
  site = await serve(SITE);
  // The archive's page: nothing but the frame, as the README's snippet writes it.
  host = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(hostPage);
  });
  await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await site?.close();
  await new Promise((resolve) => host?.close(resolve));
});

async function framed(page, width, height, query = '', state = 'done') {
  hostPage = `<!DOCTYPE html><body style="margin:0"><iframe src="${site.url}?embed=1${query}" ` +
    `width="${width}" height="${height}" style="border:0" allow="fullscreen; clipboard-write" ` +
    'title="The magazine\'s title screen"></iframe></body>';
  await page.setViewport({ width: 1000, height: 700 });
  await page.goto(`http://127.0.0.1:${host.address().port}/`);
  const frame = await (await page.waitForSelector('iframe')).contentFrame();
  await frame.waitForFunction((s) => document.body.dataset.state === s, { timeout: 20000 }, state);
  return frame;
}

// A frame smaller than the picture gets it scaled down to fill one side; a larger one
// gets the largest whole multiple that fits, centred.
for (const [width, height, expected] of [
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
