// The page's disks as an archive's operator meets them: the article path fetches neither
// the module's disk part nor the sample when the address names another file; a disk's
// listing carries the file's SHA-256, also where the browser has no crypto.subtle; a
// gzip-compressed image plays; a dropped image plays, and the address then no longer
// names the ?disk= the page was opened with; a refused ?disk= leaves the sample for Replay.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { DISK, SITE, launch, makeDisk, openPage, serve, siteFile, tempDir, waitForEnd } from './support.mjs';

const have = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const missing = ['mkfs.fat', 'mcopy', 'zip'].filter((t) => !have(t));
if (!siteFile('intro-disk.wasm')) missing.push('a site with its disk part (INTRO_WEB_DISKS)');
const skip = missing.length ? `missing ${missing}` : false;

let server;
let chromium;
let work;
let files;

before(async () => {
  if (skip) return;
  files = makeDisk(fs.readFileSync(path.join(DISK, 'R2.ASC')));
  work = tempDir('intro-web-disk-page-');
  const image = path.join(work, 'issue.img');
  for (const argv of [['mkfs.fat', '-C', '-n', 'KORMB7', image, '1440'],
    ['mcopy', '-i', image, path.join(files, 'R2.ASC'), path.join(files, 'MAIN.TBC'), '::/']]) {
    const done = spawnSync(argv[0], argv.slice(1), { env: { ...process.env, MTOOLS_NO_VFAT: '1' } });
    assert.equal(done.status, 0, `${argv.join(' ')}: ${done.stderr}`);
  }
  fs.writeFileSync(`${image}.gz`, zlib.gzipSync(fs.readFileSync(image), { level: 9 }));
  // A ZIP cut short: its directory is gone.
  const zip = path.join(work, 'issue.zip');
  assert.equal(spawnSync('zip', ['-q', '-X', '-j', zip, path.join(files, 'R2.ASC')]).status, 0);
  fs.writeFileSync(path.join(work, 'cut.zip'), fs.readFileSync(zip).subarray(0, 100));
  const extra = {};
  for (const name of ['issue.img', 'issue.img.gz', 'cut.zip']) extra[`/disks/${name}`] = path.join(work, name);
  extra['/mags/R2.ASC'] = path.join(files, 'R2.ASC');
  server = await serve(SITE, extra);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  for (const dir of [files, work]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const sha256 = (file) => createHash('sha256').update(fs.readFileSync(file)).digest('hex');
const disk = [`/${siteFile('intro-disk.wasm')}`, `/${siteFile('intro-disk.js')}`];

async function load(address, { noSubtle } = {}) {
  const { page, problems } = await openPage(chromium.browser);
  if (noSubtle) await page.evaluateOnNewDocument(() => Object.defineProperty(Crypto.prototype, 'subtle', { get: () => undefined }));
  const from = server.requests.length;
  await page.goto(`${server.url}${address}`);
  const end = await waitForEnd(page);
  return { page, problems, end, requests: () => server.requests.slice(from) };
}

test('what each address fetches: the disk part only for a disk, the sample only for itself', { skip }, async () => {
  for (const [address, wanted, unwanted] of [
    ['', ['/sample/R2.ASC'], disk],
    ['?article=mags/R2.ASC', ['/mags/R2.ASC'], [...disk, '/sample/R2.ASC']],
    ['?disk=disks/issue.img', ['/disks/issue.img', ...disk], ['/sample/R2.ASC']],
  ]) {
    const { page, end, problems, requests } = await load(address);
    try {
      assert.equal(end.state, 'done', `${address}: ${end.status}`);
      for (const file of wanted) assert.ok(requests().includes(file), `${address} fetches ${file}`);
      for (const file of unwanted) assert.ok(!requests().includes(file), `${address} does not fetch ${file}`);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

test("the listing gives the file's SHA-256, with or without crypto.subtle, also of an .img.gz", { skip }, async () => {
  for (const [name, noSubtle] of [['issue.img', false], ['issue.img', true], ['issue.img.gz', false]]) {
    const { page, end } = await load(`?disk=disks/${name}`, { noSubtle });
    try {
      assert.equal(end.state, 'done', end.status);
      const listing = await page.$eval('#disk-listing', (e) => e.textContent);
      assert.match(listing, new RegExp(`sha256: +${sha256(path.join(work, name))}\n`));
      assert.match(listing, /kind: +FAT12 1\.44M/);
    } finally {
      await page.close();
    }
  }
});

// After the sample, the image is larger than the module's memory has room for: the
// page's copy into it must survive the memory's growth.
test('a dropped image plays after the sample or a ?disk=, and the address then names neither', { skip }, async () => {
  for (const address of ['', '?disk=disks/issue.img']) {
    const { page, end, problems } = await load(address);
    try {
      assert.equal(end.state, 'done', end.status);
      await page.evaluate((data) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(data)], 'dropped.img'));
        document.body.dataset.state = 'dropping';
        document.getElementById('screen').dispatchEvent(
          new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, [...fs.readFileSync(path.join(work, 'issue.img'))]);
      const dropped = await waitForEnd(page);
      assert.equal(dropped.state, 'done', `${address}: ${dropped.status}`);
      assert.match(dropped.status, /^dropped\.img: /);
      assert.doesNotMatch(await page.evaluate(() => location.search), /disk=|article=/);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

test('a refused ?disk= is said, and Replay then plays the sample', { skip }, async () => {
  const { page, end } = await load('?disk=disks/cut.zip');
  try {
    assert.equal(end.state, 'error');
    assert.match(end.status, /^disks\/cut\.zip cannot be played: /);
    await page.evaluate(() => {
      document.body.dataset.state = 'replaying';
      document.getElementById('replay').click();
    });
    const replayed = await waitForEnd(page);
    assert.equal(replayed.state, 'done', replayed.status);
    assert.match(replayed.status, /^sample\/R2\.ASC: /);
  } finally {
    await page.close();
  }
});
