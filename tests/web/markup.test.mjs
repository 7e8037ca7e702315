// Bytes of an article never become markup: an article full of tags, event handlers and
// character references, and a file named like one, leave the page's elements as they
// were, run no script, and show up as text only; the page cannot write markup at all.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { HOSTILE_ARTICLE, SITE, launch, openPage, serve, tempDir, waitForEnd } from './support.mjs';

const HOSTILE_NAME = '<img src=x onerror=window.pwned=9>&#60;b&#62;.asc';

let server;
let chromium;
let dir;

before(async () => {
  dir = tempDir('intro-web-markup-');
  fs.writeFileSync(path.join(dir, 'R2.ASC'), HOSTILE_ARTICLE);
  fs.writeFileSync(path.join(dir, HOSTILE_NAME), HOSTILE_ARTICLE);
  server = await serve(SITE, { '/hostile/R2.ASC': path.join(dir, 'R2.ASC') });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Every element of the page by tag, id and child count, and whether a script of the
// article ran.
const pageShape = (page) => page.evaluate(() => ({
  elements: Array.from(document.querySelectorAll('*'), (e) => `${e.tagName}#${e.id}`)
    .filter((e) => !e.startsWith('TD#') && !e.startsWith('TR#')),
  pwned: window.pwned,
  statusChildren: document.getElementById('status').childElementCount,
  violations: window.cspViolations || [],
}));

test('the hostile article and a hostile file name change no element and run nothing', async () => {
  const { page, problems } = await openPage(chromium.browser);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  try {
    await page.goto(server.url);
    assert.equal((await waitForEnd(page)).state, 'done');
    const plain = await pageShape(page);

    await page.goto(`${server.url}?article=/hostile/R2.ASC`);
    assert.equal((await waitForEnd(page)).state, 'done');
    assert.deepEqual(await pageShape(page), plain);

    const runs = await page.evaluate(() => window.introTimeline.runs.length);
    await (await page.$('#article-file')).uploadFile(path.join(dir, HOSTILE_NAME));
    await page.waitForFunction((n) => window.introTimeline.runs.length > n, {}, runs);
    const end = await waitForEnd(page);
    assert.equal(end.status, `${HOSTILE_NAME}: the title screen is complete.`);
    assert.deepEqual(await pageShape(page), plain);
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.url)), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a refused address is shown as text', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    const article = 'http://example.invalid/<script>window.pwned=1</script>';
    await page.goto(`${server.url}?article=${encodeURIComponent(article)}`);
    const end = await waitForEnd(page);
    assert.equal(end.status, `The article must be a file on this site; "${article}" is not.`);
    const shape = await pageShape(page);
    assert.equal(shape.pwned, undefined);
    assert.equal(shape.statusChildren, 0);
  } finally {
    await page.close();
  }
});

test('the page refuses to write markup from script at all', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    const refused = await page.evaluate(() => {
      try {
        document.getElementById('status').innerHTML = '<b>markup</b>';
        return false;
      } catch (error) {
        return error instanceof TypeError;
      }
    });
    assert.equal(refused, true, 'Trusted Types let innerHTML through');
  } finally {
    await page.close();
  }
});
