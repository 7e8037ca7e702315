// Around the screen: loading and failing in words, the page's state in its address, its
// colours in a light and a dark scheme, Replay after a refusal, and the sites whose
// files the page may read (a page made by the build's own site_page.cmake).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import {
  DISK, SITE, articleOf, canvasRgb, launch, makeDisk, nativeScreenshot, openPage, pixelDifferences,
  serve, siteFile, tempDir, waitForEnd,
} from './support.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ARCHIVE_ARTICLE = articleOf(['Uit het archief van een andere site.']);

let server;
let slowBootServer;
let chromium;
let dir;
let archiveDisk;

before(async () => {
  dir = tempDir('intro-web-page-');
  archiveDisk = makeDisk(ARCHIVE_ARTICLE);
  const page = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
  fs.writeFileSync(path.join(dir, 'no-wasm-eval.html'), page.replace("script-src 'self' 'wasm-unsafe-eval'", "script-src 'self'"));
  fs.writeFileSync(path.join(dir, 'broken.js'), 'const = ;\n');
  // Two copies of the site, one with a policy an older browser cannot meet, one with a
  // script it cannot parse.
  const copies = {};
  for (const name of fs.readdirSync(SITE)) {
    for (const copy of ['no-wasm-eval', 'broken']) copies[`/${copy}/${name}`] = path.join(SITE, name);
  }
  copies['/no-wasm-eval/'] = path.join(dir, 'no-wasm-eval.html');
  copies['/broken/'] = path.join(SITE, 'index.html');
  copies[`/broken/${siteFile('intro.js')}`] = path.join(dir, 'broken.js');
  delete copies[`/broken/${siteFile('intro.js')}.gz`];
  server = await serve(SITE, copies);
  slowBootServer = await serve(SITE, copies, undefined, {}, { '/no-wasm-eval/boot.js': 1500 });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  await slowBootServer?.close();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(archiveDisk, { recursive: true, force: true });
});

// Every text the status line shows, in window.statuses.
function recordStatuses() {
  window.statuses = [];
  new MutationObserver(() => {
    const text = document.getElementById('status')?.textContent;
    if (text && text !== window.statuses.at(-1)) window.statuses.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

// What a browser lacks, and the one sentence the page says for it.
const LACKING = [
  { what: 'WebAssembly', prepare: () => { delete window.WebAssembly; }, says: /^This browser cannot run WebAssembly, which plays the title screen: / },
  { what: "'wasm-unsafe-eval'", at: 'no-wasm-eval/', says: /^This browser does not let the page compile its WebAssembly under the page's security policy \(it lacks 'wasm-unsafe-eval'\): / },
  // boot.js held back until the page's script has run and its module has failed: the
  // script waits for boot.js's word, and never says its own failure.
  {
    what: "'wasm-unsafe-eval', with boot.js late", at: 'no-wasm-eval/', slowBoot: true,
    prepare: recordStatuses, never: /could not be loaded/,
    says: /^This browser does not let the page compile its WebAssembly under the page's security policy \(it lacks 'wasm-unsafe-eval'\): /,
  },
  { what: 'a script feature', prepare: () => { delete window.ResizeObserver; }, says: /^This browser lacks ResizeObserver, which the page's script needs: / },
  { what: "the script's syntax", at: 'broken/', says: /^This browser could not run the page's script: / },
  { what: 'a web server (file://)', file: true, says: /in its folder run "python3 -m http\.server --bind 127\.0\.0\.1 8000" and open http:\/\/127\.0\.0\.1:8000\/ \.$/ },
];

for (const row of LACKING) {
  test(`without ${row.what} the page says so in one sentence`, async () => {
    const { page } = await openPage(chromium.browser);
    try {
      if (row.prepare) await page.evaluateOnNewDocument(row.prepare);
      const at = (row.slowBoot ? slowBootServer : server).url + (row.at ?? '');
      await page.goto(row.file ? `file://${path.join(SITE, 'index.html')}` : at);
      const end = await waitForEnd(page);
      assert.equal(end.state, 'error');
      assert.match(end.status, row.says);
      if (row.never) {
        const statuses = await page.evaluate(() => window.statuses);
        assert.equal(statuses.some((text) => row.never.test(text)), false, statuses.join('\n'));
      }
      assert.equal(await page.$eval('#status', (e) => e.checkVisibility()), true);
    } finally {
      await page.close();
    }
  });
}

test('without JavaScript the page says why, and shows no controls', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(server.url);
    await page.setJavaScriptEnabled(true);
    const shown = await page.evaluate(() => document.body.innerText);
    assert.match(shown, /turn JavaScript on for this site/);
    assert.doesNotMatch(shown, /Loading|Replay|Display|The screen as text|Drop an article|Link a title screen/);
    assert.equal(await page.$eval('#screen', (e) => e.checkVisibility()), false);
  } finally {
    await page.close();
  }
});

test('the page has its title, a description and a preview title for shared links', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(server.url);
    const head = await page.evaluate(() => ['title', 'description', 'og:title', 'og:description'].map((name) =>
      (name === 'title' ? document.title
        : document.querySelector(`meta[name="${name}"], meta[property="${name}"]`)?.content)));
    assert.equal(head[0], "intro: the magazine's title screen");
    assert.equal(head[2], head[0]);
    assert.match(head[1], /title screen/);
    assert.equal(head[3], head[1]);
  } finally {
    await page.setJavaScriptEnabled(true);
    await page.close();
  }
});

test('on a slow link a loading line is there from the first paint', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.setCacheEnabled(false);
    await page.emulateNetworkConditions({ download: 20000, upload: 20000, latency: 300 });
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    const early = await page.$eval('#status', (e) => ({ text: e.textContent, visible: e.checkVisibility() }));
    assert.deepEqual(early, { text: 'Loading the title screen…', visible: true });
    await page.emulateNetworkConditions(null);
    assert.equal((await waitForEnd(page)).state, 'done');
    const times = await page.evaluate(() => ({
      paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
      frame: window.introTimeline.firstFrameAt,
    }));
    assert.ok(times.paint < times.frame, `first paint ${times.paint} ms, first frame ${times.frame} ms`);
  } finally {
    await page.close();
  }
});

test('the address follows the display kind, the aspect and the article, keeping the rest', async () => {
  const { page } = await openPage(chromium.browser);
  const query = async () => Object.fromEntries(new URL(page.url()).searchParams);
  try {
    await page.goto(`${server.url}?article=sample/R2.ASC&display=ega&keep=1`);
    assert.equal((await waitForEnd(page)).state, 'done');
    await page.select('#display', 'hercules');
    await page.waitForFunction(() => document.body.dataset.state === 'playing');
    assert.deepEqual(await query(), { article: 'sample/R2.ASC', display: 'hercules', keep: '1' });
    await page.click('#aspect');
    assert.deepEqual(await query(), { article: 'sample/R2.ASC', display: 'hercules', keep: '1', aspect: '4:3' });
    // As typed: ':' and '/' need no escape in a query.
    assert.match(new URL(page.url()).search, /article=sample\/R2\.ASC&.*aspect=4:3/);
    // A file of the visitor's own cannot be in an address.
    const picker = await page.$('#article-file');
    await picker.uploadFile(path.join(DISK, 'R2.ASC'));
    await page.waitForFunction(() => !location.search.includes('article='));
    assert.deepEqual(await query(), { display: 'hercules', keep: '1', aspect: '4:3' });
    // The address shared opens the same view.
    await page.goto(`${server.url}?display=mda&aspect=4:3`);
    assert.equal((await waitForEnd(page)).state, 'done');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('display').value,
      document.getElementById('aspect').checked]), ['mda', true]);
  } finally {
    await page.close();
  }
});

for (const [scheme, background, colorScheme] of [['dark', 'rgb(32, 32, 32)', 'dark light'],
  ['light', 'rgb(244, 244, 240)', 'light']]) {
  test(`in a ${scheme} colour scheme the page and its form controls are ${scheme}`, async () => {
    const { page } = await openPage(chromium.browser);
    try {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await page.goto(server.url);
      await waitForEnd(page);
      const style = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
        getComputedStyle(document.getElementById('display')).colorScheme]);
      assert.deepEqual(style, [background, colorScheme]);
    } finally {
      await page.close();
    }
  });
}

test('after a refused article Replay and the display menu play the sample', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?article=${encodeURIComponent('http://example.invalid/R2.ASC')}`);
    assert.equal((await waitForEnd(page)).state, 'error');
    await page.click('#replay');
    await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 20000 });
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'sample/R2.ASC: the title screen is complete.');
    assert.equal(new URL(page.url()).searchParams.has('article'), false);
    await page.select('#display', 'cga');
    await page.waitForFunction(() => document.body.dataset.state === 'done' &&
      window.introTimeline.runs.length === 2, { timeout: 20000 });
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('after the module failed to load, Replay loads it again and plays', async () => {
  const module = siteFile('intro.wasm');
  const missing = { [`/${module}`]: path.join(dir, 'none.wasm') };
  const flaky = await serve(SITE, missing);
  const { page } = await openPage(chromium.browser);
  try {
    await page.setCacheEnabled(false);
    await page.goto(`${flaky.url}?display=mda`);
    const end = await waitForEnd(page);
    assert.equal(end.status, `The intro could not be loaded: ${module}: the server answered 404`);
    delete missing[`/${module}`];
    await page.click('#replay');
    await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 20000 });
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'sample/R2.ASC: the title screen is complete.');
    assert.equal(await page.$eval('#display', (e) => e.value), 'mda');
  } finally {
    await page.close();
    await flaky.close();
  }
});

test('every file of the site is shipped gzip-compressed beside it, as it is', () => {
  const files = (function list(at) {
    return fs.readdirSync(at, { withFileTypes: true }).flatMap((e) =>
      (e.isDirectory() ? list(path.join(at, e.name)) : [path.join(at, e.name)]));
  })(SITE).filter((f) => !f.endsWith('.gz'));
  assert.ok(files.length >= 10, `only ${files.length} files`);
  for (const file of files) {
    assert.ok(zlib.gunzipSync(fs.readFileSync(`${file}.gz`)).equals(fs.readFileSync(file)), `${file}.gz is not ${file}`);
  }
});

// A page made as the build makes it, with `origins` as INTRO_WEB_SITE_ORIGINS, naming the
// site's files as the build named them.
function pageFor(origins) {
  const name = `index-${origins.length}.html`;
  const done = spawnSync(process.env.CMAKE || 'cmake', [`-DORIGINS=${origins.join(';')}`,
    `-DIN=${path.join(SOURCE, 'web/page/index.html')}`, `-DOUT=${path.join(dir, 'made', name)}`, '-P',
    path.join(SOURCE, 'web/site_page.cmake')], { encoding: 'utf8' });
  assert.equal(done.status, 0, done.stderr);
  const named = spawnSync(process.execPath, [path.join(SOURCE, 'web/site_files.cjs'),
    process.env.INTRO_ACORN_DIR || '/usr/share/nodejs', path.join(dir, 'made'), dir, '--names', SITE,
    '--pages', name], { encoding: 'utf8' });
  assert.equal(named.status, 0, named.stderr);
  return path.join(dir, name);
}

test('an article on a listed site plays; one on any other is refused before a request', async () => {
  // The archive's file server lets the page read its files (CORS); the other does too.
  const cors = { 'Access-Control-Allow-Origin': '*' };
  const archive = await serve(archiveDisk, {}, cors);
  const other = await serve(archiveDisk, {}, cors);
  const listedPage = pageFor([archive.origin.toUpperCase()]);
  const site = await serve(SITE, { '/': listedPage, '/index.html': listedPage });
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(`${site.url}?article=${encodeURIComponent(`${archive.url}R2.ASC`)}`);
    assert.equal((await waitForEnd(page)).state, 'done');
    const native = nativeScreenshot(archiveDisk, 'vga');
    const differences = pixelDifferences(await canvasRgb(page), native.rgb);
    assert.equal(differences.count, 0, `pixels differ at ${differences.first.join(' ')}`);
    assert.deepEqual(archive.requests, ['/R2.ASC']);
    const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(policy, new RegExp(`connect-src 'self' ${archive.origin};`));
    // An embed's poster may come from the listed sites too.
    assert.match(policy, new RegExp(`img-src 'self' ${archive.origin};`));

    for (const elsewhere of [`${other.url}R2.ASC`, `${archive.url.replace('http:', 'https:')}R2.ASC`]) {
      await page.goto(`${site.url}?article=${encodeURIComponent(elsewhere)}`);
      const end = await waitForEnd(page);
      assert.equal(end.state, 'error');
      assert.equal(end.status, `The article must be a file on this site or on ${archive.origin}; "${elsewhere}" is not.`);
    }
    assert.deepEqual(other.requests, []);
    assert.deepEqual(archive.requests, ['/R2.ASC']);
    assert.deepEqual(problems, []);

    // The page as built by default reads from its own site only.
    await page.goto(`${server.url}?article=${encodeURIComponent(`${archive.url}R2.ASC`)}`);
    assert.equal((await waitForEnd(page)).state, 'error');
    assert.deepEqual(archive.requests, ['/R2.ASC']);
  } finally {
    await page.close();
    await site.close();
    await archive.close();
    await other.close();
  }
});
