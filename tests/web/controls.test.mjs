// What a visitor does: pick an article file, drop one on the screen, choose the display
// kind, link with ?article= and ?display=; and the hand-over block shown at the end.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  SITE, articleOf, canvasRgb, launch, makeDisk, nativeScreenshot, openPage, pixelDifferences,
  serve, waitForEnd,
} from './support.mjs';

const OWN_ARTICLE = articleOf(['Een eigen artikel,', '', 'gekozen met de bestandskiezer.',
  '\xc9\xcd\xcd\xbb \xb0\xb1\xb2\xdb']);
// The block of a VGA, as docs/hand-over.md gives it.
const VGA_BLOCK = '80 02 E0 01 00 00 40 41 02 00 01 00 43 00 00 00 00 00';

let server;
let chromium;
let disk;

before(async () => {
  disk = makeDisk(OWN_ARTICLE);
  server = await serve(SITE);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  fs.rmSync(disk, { recursive: true, force: true });
});

async function assertCanvasIsNative(page, kind) {
  const native = nativeScreenshot(disk, kind);
  assert.equal(native.status, 0, native.stderr);
  const differences = pixelDifferences(await canvasRgb(page), native.rgb);
  assert.equal(differences.count, 0, `pixels differ at ${differences.first.join(' ')}`);
}

async function runsSoFar(page) {
  return page.evaluate(() => window.introTimeline.runs.length);
}

async function nextRunEnd(page, runs) {
  await page.waitForFunction((n) => window.introTimeline.runs.length > n, {}, runs);
  return waitForEnd(page);
}

test('the file picker plays the chosen article, and the display kind replays it', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    let runs = await runsSoFar(page);
    const picker = await page.$('#article-file');
    await picker.uploadFile(path.join(disk, 'R2.ASC'));
    const end = await nextRunEnd(page, runs);
    assert.equal(end.state, 'done');
    assert.match(end.status, /^R2\.ASC: /);
    await assertCanvasIsNative(page, 'vga');

    runs = await runsSoFar(page);
    await page.select('#display', 'hercules');
    assert.equal((await nextRunEnd(page, runs)).state, 'done');
    await assertCanvasIsNative(page, 'hercules');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a file dropped on the screen is played', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    const runs = await runsSoFar(page);
    await page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.asc'));
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [...OWN_ARTICLE]);
    const end = await nextRunEnd(page, runs);
    assert.equal(end.state, 'done');
    assert.match(end.status, /^dropped\.asc: /);
    await assertCanvasIsNative(page, 'vga');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a file larger than any article is refused unread', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    const runs = await runsSoFar(page);
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(16 * 1024 * 1024 + 1)], 'huge.asc'));
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => document.body.dataset.state === 'error');
    assert.equal(await page.$eval('#status', (e) => e.textContent),
      'huge.asc is 16777217 bytes, larger than any article; it was not read.');
    assert.equal(await runsSoFar(page), runs);
  } finally {
    await page.close();
  }
});

test('the hand-over block is shown decoded at the end', async () => {
  for (const kind of ['vga', 'mda']) {
    const { page } = await openPage(chromium.browser);
    try {
      await page.goto(`${server.url}?display=${kind}`);
      assert.equal((await waitForEnd(page)).state, 'done');
      const shown = await page.evaluate(() => ({
        hidden: document.getElementById('handover').hidden,
        bytes: document.getElementById('block-bytes').textContent,
        rows: Array.from(document.querySelectorAll('#block-fields tr'),
          (tr) => Array.from(tr.cells, (td) => td.textContent)),
      }));
      assert.equal(shown.hidden, false);
      if (kind === 'vga') assert.equal(shown.bytes, VGA_BLOCK);
      const bytes = Buffer.from(shown.bytes.split(' ').map((b) => parseInt(b, 16)));
      assert.equal(bytes.length, 18);
      const decoded = [bytes.readInt16LE(0), bytes.readInt16LE(2), bytes.readFloatLE(4),
        bytes.readInt16LE(8), bytes.readInt16LE(10), bytes.readInt16LE(12), bytes.readFloatLE(14)];
      assert.deepEqual(shown.rows.map((r) => r[2]), ['pixelWidth', 'pixelHeight', 'graphicsMode',
        'displayBits', 'handOverFlag', 'handOverCode', 'startValue']);
      assert.deepEqual(shown.rows.map((r) => Number(r[1])), decoded);
      assert.deepEqual(shown.rows.map((r) => Number(r[0])), [0, 2, 4, 8, 10, 12, 14]);
      assert.equal(decoded[3], kind === 'mda' ? 3 : 2);
    } finally {
      await page.close();
    }
  }
});

test('an article on another site is refused before anything is fetched', async () => {
  for (const article of ['http://example.invalid/R2.ASC', '//example.invalid/R2.ASC',
    'data:text/plain,hello', 'javascript:alert(1)']) {
    const { page } = await openPage(chromium.browser);
    const elsewhere = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(server.url)) elsewhere.push(request.url());
    });
    try {
      await page.goto(`${server.url}?article=${encodeURIComponent(article)}`);
      const end = await waitForEnd(page);
      assert.equal(end.state, 'error');
      assert.equal(end.status, `The article must be a file on this site; "${article}" is not.`);
      assert.deepEqual(elsewhere, []);
      assert.equal(await page.evaluate(() => window.introTimeline.runs.length), 0);
    } finally {
      await page.close();
    }
  }
});

test('an unknown display kind is refused with the kinds there are, until one is chosen', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?display=vga2`);
    const end = await waitForEnd(page);
    assert.equal(end.state, 'error');
    assert.match(end.status, /^Unknown display kind "vga2": use vga, mcga, ega, ega-mono, cga, hercules or mda\.$/);
    // Choosing a kind then plays the article of the address.
    await page.select('#display', 'ega');
    await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 20000 });
  } finally {
    await page.close();
  }
});
