// The pages intro-gallery writes, in Chromium: the grid's thumbnails load, the search box
// keeps only the disk whose article has the word typed, Play starts the web edition on
// that disk's article in place of the poster, and a disk's name made of markup stays text
// under the pages' policy.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { DISK, SITE, launch, openPage, serve, siteFile, tempDir } from './support.mjs';

const GALLERY = process.env.INTRO_GALLERY;
const MARKUP = '<img src=x onerror=alert(1)>';
// Each disk's article with a word only it has.
const DISKS = { nr1: 'Zeppelinwoord', nr2: 'Okapiwoord', [MARKUP]: 'Quaggawoord' };

let work;
let server;
let chromium;

before(async () => {
  work = tempDir('intro-gallery-web-');
  const shelf = path.join(work, 'shelf');
  const article = fs.readFileSync(path.join(DISK, 'R2.ASC'), 'latin1');
  for (const [name, word] of Object.entries(DISKS)) {
    const disk = path.join(shelf, name);
    fs.mkdirSync(disk, { recursive: true });
    fs.writeFileSync(path.join(disk, 'R2.ASC'), article.replace('lezers,', `${word},`), 'latin1');
    fs.copyFileSync(path.join(DISK, 'MAIN.TBC'), path.join(disk, 'MAIN.TBC'));
  }
  const made = spawnSync(GALLERY, ['--site', SITE, '-o', 'out', 'shelf'], { cwd: work });
  assert.equal(made.status, 0, made.stderr.toString());
  server = await serve(path.join(work, 'out'));
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// What of the player a page has asked for since `from`: its page, scripts and module.
const playerRequests = (from) => server.requests.slice(from).filter((p) => p.startsWith('/player/'));

const manifest = () => JSON.parse(fs.readFileSync(path.join(work, 'out', 'manifest.json'), 'utf8'));

test('the grid shows every thumbnail and each disk by its name, markup as text', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    const from = server.requests.length;
    await page.goto(server.url);
    await page.waitForFunction(() => !document.getElementById('search').disabled);
    assert.deepEqual(playerRequests(from), [], 'the index loads nothing of the player');
    const grid = await page.evaluate(() => Array.from(document.querySelectorAll('#grid li'), (li) => {
      const img = li.querySelector('img');
      return { name: li.querySelector('.name').textContent, loaded: img.complete && img.naturalWidth,
        height: img.naturalHeight };
    }));
    assert.deepEqual(grid.map((g) => g.name), Object.keys(DISKS).sort());
    for (const g of grid) {
      assert.equal(g.loaded, 180, g.name);
      assert.equal(g.height, 100, g.name);
    }
    // The name was not taken for an element.
    assert.equal(await page.evaluate(() => document.querySelectorAll('img[src="x"]').length), 0);
    assert.deepEqual(problems, []);
    assert.equal(await page.evaluate(() => window.cspViolations ?? []).then((v) => v.length), 0);
  } finally {
    await page.close();
  }
});

test('the search keeps the disks whose screen has every word typed', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await page.waitForFunction(() => !document.getElementById('search').disabled);
    const shown = () => page.evaluate(() => Array.from(document.querySelectorAll('#grid li'))
      .filter((li) => !li.hidden).map((li) => li.querySelector('.name').textContent));
    await page.type('#search', 'okapi');
    assert.deepEqual(await shown(), ['nr2']);
    assert.equal(await page.$eval('#search-status', (e) => e.textContent), '1 of 3 disks');
    await page.$eval('#search', (e) => { e.value = ''; });
    await page.type('#search', 'BESTE leden');
    assert.deepEqual(await shown(), Object.keys(DISKS).sort());
    await page.type('#search', ' quagga');
    assert.deepEqual(await shown(), [MARKUP]);
    await page.type('#search', ' zeppelinwoord');
    assert.deepEqual(await shown(), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test("Play starts the player on the disk's own article in place of the poster", async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    const record = manifest().find((r) => r.source === 'shelf/nr1');
    const from = server.requests.length;
    await page.goto(server.url + record.files.page);
    assert.equal(await page.$eval('#poster', (img) => img.complete && img.naturalWidth), 720);
    assert.equal(await page.$('iframe'), null, 'no player before Play');
    assert.deepEqual(playerRequests(from), [], 'nothing of the player is loaded before Play');
    // Its own title, description and preview picture for a link shared elsewhere.
    assert.deepEqual(await page.evaluate(() => [document.title,
      document.querySelector('meta[property="og:title"]').content,
      document.querySelector('meta[name="description"]').content,
      new URL(document.querySelector('meta[property="og:image"]').content, location.href).href,
      document.getElementById('poster').src]).then(([title, og, description, image, poster]) =>
      [title, og, description, image === poster]),
    ['nr1 (played)', 'nr1 (played)', 'The title screen of the disk nr1, played.', true]);
    assert.match(await page.$eval('#screen-text', (e) => e.textContent), /Zeppelinwoord/);
    assert.equal(await page.$eval('#screen-text', (e) => e.lang), 'nl');
    await page.click('#play');
    const frame = await (await page.waitForSelector('iframe#player')).contentFrame();
    await frame.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 20000 });
    assert.ok(playerRequests(from).includes(`/player/${siteFile('intro.wasm')}`));
    assert.match(await frame.$eval('#screen-text', (e) => e.textContent), /Zeppelinwoord/);
    assert.equal(await page.$('#poster'), null);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
