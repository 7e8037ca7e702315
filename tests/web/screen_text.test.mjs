// The screen as text: its 25 rows in the accessibility tree, "copy text" on the
// clipboard, and the downloads, each equal to the native --screenshot of the same run
// (.txt and .ans byte for byte, .png pixel for pixel).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  DISK, SITE, articleOf, launch, makeDisk, nativeScreenshotFile, openPage, pixelDifferences, readPngRgb,
  serve, tempDir, waitForEnd,
} from './support.mjs';

const OWN_ARTICLE = articleOf(['Een eigen artikel met \x82\x89n \xe9\xe9n teken,', '',
  '\xc9\xcd\xcd\xbb \xb0\xb1\xb2\xdb', '<b>geen opmaak</b> & zo']);

let server;
let chromium;
const disks = {};

before(async () => {
  disks.sample = makeDisk(fs.readFileSync(path.join(DISK, 'R2.ASC')));
  disks.own = makeDisk(OWN_ARTICLE);
  server = await serve(SITE, { '/own/R2.ASC': path.join(disks.own, 'R2.ASC') });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  for (const dir of Object.values(disks)) fs.rmSync(dir, { recursive: true, force: true });
});

function names(node, into = []) {
  if (node.name) into.push(node.name);
  for (const child of node.children || []) names(child, into);
  return into;
}

test("the accessibility tree holds the article's words and the screen as an image", async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    assert.equal((await waitForEnd(page)).state, 'done');
    const tree = await page.accessibility.snapshot();
    const text = names(tree).join('\n');
    for (const words of ['Beste leden en lezers,', 'aan iedereen die kopij instuurde', 'De redactie']) {
      assert.ok(text.includes(words), `"${words}" is not in the accessibility tree`);
    }
    const image = (function find(node) {
      if (node.role === 'image' || node.role === 'img') return node;
      for (const child of node.children || []) {
        const found = find(child);
        if (found) return found;
      }
      return null;
    })(tree);
    assert.match(image?.name ?? '', /title screen/);
    assert.equal(await page.$eval('#screen-text', (e) => e.lang), 'nl');
    // The screen's border and the windows' frames are not read out glyph by glyph.
    assert.doesNotMatch(text, /[│█║═╔╗╚╝]/);
  } finally {
    await page.close();
  }
});

test("an article's own box glyphs stay in the text; only the frames around it go", async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?article=own/R2.ASC`);
    assert.equal((await waitForEnd(page)).state, 'done');
    const text = await page.$eval('#screen-text', (e) => e.textContent);
    assert.match(text, /╔══╗ ░▒▓█/);
    assert.match(text, /Een eigen artikel/);
    assert.doesNotMatch(text, /║/);
  } finally {
    await page.close();
  }
});

for (const [query, shown] of [['', /as a VGA shows its text mode;/], ['display=cga', /as a CGA shows/],
  ['display=ega-mono&aspect=4:3', /as an EGA on a monochrome monitor shows its text mode in the proportions of a 4:3 monitor/],
  ['display=hercules', /as a Hercules card shows/]]) {
  test(`the screen's label names the display shown (${query || 'the default'})`, async () => {
    const { page } = await openPage(chromium.browser);
    try {
      await page.goto(`${server.url}?${query}`);
      assert.equal((await waitForEnd(page)).state, 'done');
      assert.match(await page.$eval('#screen', (e) => e.getAttribute('aria-label')), shown);
    } finally {
      await page.close();
    }
  });
}

test('"copy text" puts the 25 rows on the clipboard, as the .txt screenshot', async () => {
  const context = chromium.browser.defaultBrowserContext();
  await context.overridePermissions(server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?article=own/R2.ASC`);
    assert.equal((await waitForEnd(page)).state, 'done');
    await page.click('#copy-text');
    await page.waitForFunction(() => /clipboard/.test(document.getElementById('status').textContent));
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, nativeScreenshotFile(disks.own, 'vga', 'txt').toString('utf8'));
    assert.equal(copied.split('\n').length, 26);
  } finally {
    await page.close();
    await context.clearPermissionOverrides();
  }
});

async function downloadAll(page, dir) {
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
  const files = {};
  for (const ending of ['txt', 'ans', 'png']) {
    const done = new Promise((resolve) => {
      const listener = (event) => {
        if (event.state === 'completed') {
          session.off('Browser.downloadProgress', listener);
          resolve();
        }
      };
      session.on('Browser.downloadProgress', listener);
    });
    await page.click(`.download[value="${ending}"]`);
    await done;
    const name = fs.readdirSync(dir).find((f) => f.endsWith(`.${ending}`));
    files[ending] = fs.readFileSync(path.join(dir, name));
  }
  return files;
}

for (const [kind, disk, query] of [['vga', 'sample', ''], ['mda', 'own', 'article=own/R2.ASC&'],
  ['cga', 'own', 'article=own/R2.ASC&']]) {
  test(`the downloads of the ${disk} article on ${kind} equal its native screenshots`, async () => {
    const { page, problems } = await openPage(chromium.browser);
    const dir = tempDir('intro-web-downloads-');
    try {
      await page.goto(`${server.url}?${query}display=${kind}`);
      assert.equal((await waitForEnd(page)).state, 'done');
      const files = await downloadAll(page, dir);
      for (const ending of ['txt', 'ans']) {
        assert.ok(files[ending].equals(nativeScreenshotFile(disks[disk], kind, ending)),
          `the .${ending} differs from the native one`);
      }
      const differences = pixelDifferences(readPngRgb(files.png),
        readPngRgb(nativeScreenshotFile(disks[disk], kind, 'png')));
      assert.equal(differences.count, 0, `.png pixels differ at ${differences.first.join(' ')}`);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
